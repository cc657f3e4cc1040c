#pragma once

#include <QWidget>

namespace vistrel {

// Window layouts are measured in twips: 15 to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace vistrel
