/*
 * Checks that each picture listed in kPictures loads from the resources at exactly the width and
 * height given there. For a picture marked see-through, it also checks that the image has an alpha
 * channel and that both top corners are fully transparent.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "qt_app.h"

namespace {

// The windows place controls on these pictures by pixel, and the grids show
// the icons on highlighted rows, so size and a see-through background matter.
struct Picture {
    const char* name;
    int width;
    int height;
    bool seeThrough;  // corners fully transparent
};

const Picture kPictures[] = {
    {":/search_bg.png", 794, 548, false},
    {":/patient_bg_small.png", 794, 548, false},
    {":/patient_bg_large.png", 990, 690, false},
    {":/notes_bg.png", 794, 548, false},
    {":/warning_sign.png", 64, 56, true},
    {":/warning_small.png", 16, 14, true},
    {":/grid/ticked.png", 13, 13, true},
    {":/grid/unticked.png", 13, 13, true},
    {":/grid/warning.png", 13, 13, true},
    {":/grid/note_alt.png", 13, 13, true},
    {":/grid/history_alt.png", 13, 13, true},
    {":/grid/note.png", 13, 13, true},
    {":/grid/history.png", 13, 13, true},
    {":/notes/warning.png", 12, 13, true},
    {":/notes/note.png", 12, 13, true},
    {":/notes/history.png", 12, 13, true},
};

TEST(Pictures, LoadAtTheSizeTheWindowsLayOut) {
    vistrel::test::qtApp();
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        QImage image(QString::fromLatin1(p.name));
        // ASSERT ends the whole test, not just this picture, so a picture that fails to load also
        // skips the checks of every picture listed after it.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), p.width);
        EXPECT_EQ(image.height(), p.height);
        // A picture with an opaque background needs only the size checks.
        if (!p.seeThrough)
            continue;
        ASSERT_TRUE(image.hasAlphaChannel());
        // Only the two top corners are read; for a 13 by 13 grid icon these are (0,0) and (12,0).
        for (QPoint corner : {QPoint(0, 0), QPoint(p.width - 1, 0)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
}

}  // namespace
