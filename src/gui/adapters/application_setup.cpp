#include "gui/adapters/application_setup.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>
#include <QTranslator>
#include <QWidget>

#include <vector>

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

// Without a window manager nothing gives the keyboard back to the window a
// modal window was opened over: once it closes, keys would go nowhere and
// the menu's shortcuts do nothing until a click. One watcher for the whole
// program hands it back, for message boxes and standard dialogs too.
class ModalReturns : public QObject {
public:
    explicit ModalReturns(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate) {
            returning_.clear();
            return false;
        }
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !w->isModal())
            return false;
        QPointer<QWidget> owner;
        std::erase_if(openedOver_, [w, &owner](const Opened& o) {
            if (o.modal == w)
                owner = o.owner;
            return !o.modal || o.modal == w;
        });
        if (type == QEvent::Show) {
            // Shown right after another closed, the keyboard may still be
            // on its way back to that one's owner.
            QWidget* over = QApplication::activeWindow();
            if (!over || over == w)
                over = returning_;
            if (over && over != w)
                openedOver_.push_back({w, over});
        } else {
            giveBack(owner);
        }
        return false;
    }

private:
    void giveBack(QWidget* owner) {
        if (!owner || !owner->isVisible())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != owner)
            return;  // another modal window holds the keyboard
        returning_ = owner;
        owner->activateWindow();
    }

    struct Opened {
        QPointer<QWidget> modal;
        QPointer<QWidget> owner;
    };
    std::vector<Opened> openedOver_;
    QPointer<QWidget> returning_;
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
    new ModalReturns(app);
}

}  // namespace vistrel
