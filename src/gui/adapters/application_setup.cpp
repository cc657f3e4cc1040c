#include "gui/adapters/application_setup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

#include "core/app_context.h"

namespace vistrel {

namespace {

// The platform's style, but dialog buttons carry their text only.
class NoButtonPicturesStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The texts of the standard dialogs and buttons that the system's Swedish
// Qt translation lacks (it predates them).
class SwedishGaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text {
            const char* context;
            const char* source;
            const char* swedish;
        };
        static const Text texts[] = {
            {"QFileDialog", "Look in:", "Leta i:"},
            {"QFileDialog", "&Choose", "&Välj"},
            {"QFileDialog", "Choose", "Välj"},
            {"QPlatformTheme", "OK", "OK"},
            {"QPlatformTheme", "Cancel", "Avbryt"},
            {"QPlatformTheme", "&Yes", "&Ja"},
            {"QPlatformTheme", "&No", "&Nej"},
            {"QPlatformTheme", "Yes", "Ja"},
            {"QPlatformTheme", "No", "Nej"},
            {"QPlatformTheme", "Close", "Stäng"},
            {"QPlatformTheme", "Open", "Öppna"},
            {"QPlatformTheme", "Save", "Spara"},
            {"QPlatformTheme", "Apply", "Verkställ"},
            {"QPlatformTheme", "Help", "Hjälp"},
        };
        for (const Text& t : texts) {
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.swedish);
        }
        return {};
    }
};

}  // namespace

bool installSwedishQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const bool loaded = translator->load(QLocale(QLocale::Swedish, QLocale::Sweden),
                                         QStringLiteral("qt"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QApplication::installTranslator(translator);
    else
        delete translator;
    // Installed last, so it is asked first.
    QApplication::installTranslator(new SwedishGaps(&app));
    return loaded;
}

void prepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    QApplication::setStyle(new NoButtonPicturesStyle);
    installSwedishQtTexts(app);
}

}  // namespace vistrel
