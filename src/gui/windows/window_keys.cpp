#include "gui/windows/window_keys.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace vistrel {

namespace {

const char* const kKeysName = "vistrel-window-keys";

// A text box of several lines types its own line breaks.
bool keepsEnter(const QWidget* w) {
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    return false;
}

bool usable(const QPushButton* b, const QWidget& window) {
    return b && b->isEnabled() && b->isVisibleTo(&window);
}

class Keyboard : public QObject {
public:
    explicit Keyboard(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QString::fromLatin1(kKeysName));
        // A window hidden while it holds the focus has Qt pass the focus on
        // to its next control; the user never chose that one, and coming
        // back must not land there.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && window_.isVisible() && window_.isAncestorOf(now))
                last_ = now;
        });
    }

    void declare(WindowKeys keys) {
        const std::vector<QWidget*>& focusOrder = keys.focusOrder;
        order_.assign(focusOrder.begin(), focusOrder.end());
        default_ = keys.defaultButton;
        cancel_ = keys.cancelButton;
        escape_ = std::move(keys.escape);
        enter_.clear();
        for (EnterAction& e : keys.enter)
            enter_.push_back({e.within, std::move(e.action)});
        places_.clear();
        for (const std::vector<QWidget*>& place : keys.sharedPlaces)
            places_.emplace_back(place.begin(), place.end());
        // Qt's own chain follows the same order, for whatever walks it.
        for (std::size_t i = 1; i < focusOrder.size(); ++i)
            QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
        // Only the declared default is a default; no button makes itself one
        // by taking the focus.
        for (QPushButton* b : window_.findChildren<QPushButton*>()) {
            b->setAutoDefault(false);
            b->setDefault(b == keys.defaultButton);
        }
        window_.installEventFilter(this);
        for (QWidget* w : window_.findChildren<QWidget*>())
            w->installEventFilter(this);
    }

    void focusNow() {
        QWidget* target = canTakeFocus(last_) ? last_.data() : shownInPlaceOf(last_);
        if (!target) {
            auto first = std::find_if(order_.begin(), order_.end(),
                                      [this](const QPointer<QWidget>& w) { return canTakeFocus(w); });
            if (first != order_.end())
                target = *first;
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == &window_ && !event->spontaneous())
                focusNow();
            return false;
        case QEvent::WindowActivate:
            // Back in front, after a dialog closed for one: Qt puts the focus
            // back first, and it may have found none of this window's.
            if (watched == &window_)
                QTimer::singleShot(0, this, [this] { focusIfInFront(); });
            return false;
        case QEvent::WindowStateChange:
            // Some window managers offer a minimise box whatever a window
            // asks for, and minimise the window it belongs to along with it:
            // a window without one never stays minimised.
            if (watched == &window_ && window_.isWindow() &&
                !window_.windowFlags().testFlag(Qt::WindowMinimizeButtonHint) && window_.isMinimized())
                QTimer::singleShot(0, this, [this] { restore(); });
            return false;
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    bool canTakeFocus(const QWidget* w) const {
        return w && w->isEnabled() && w->isVisibleTo(&window_) && (w->focusPolicy() & Qt::TabFocus);
    }

    // While the window was away, the control left there may have been
    // hidden for another in its place: the user meant that place.
    QWidget* shownInPlaceOf(const QWidget* w) const {
        if (!w)
            return nullptr;
        for (const std::vector<QPointer<QWidget>>& place : places_) {
            if (std::find(place.begin(), place.end(), w) == place.end())
                continue;
            for (const QPointer<QWidget>& other : place)
                if (canTakeFocus(other))
                    return other;
        }
        return nullptr;
    }

    void restore() {
        if (!window_.isMinimized())
            return;
        QWidget* owner = window_.parentWidget() ? window_.parentWidget()->window() : nullptr;
        if (owner && owner->isMinimized())
            owner->showNormal();
        window_.showNormal();
        window_.raise();
        window_.activateWindow();
    }

    void focusIfInFront() {
        if (!window_.isVisible() || !window_.isActiveWindow())
            return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_.parentWidget()))
            if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
                return;
        QWidget* f = QApplication::focusWidget();
        if (!f || !window_.isAncestorOf(f))
            focusNow();
    }

    // The control the key is for: the focused one, or the control a key was
    // sent to straight.
    QWidget* target(QObject* watched) const {
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* f = QApplication::focusWidget();
        if (f && window_.isAncestorOf(f) && (w == f || (w && w->isAncestorOf(f))))
            return f;
        return w == &window_ ? nullptr : w;
    }

    // The declared control that `w` is or lies in.
    int indexOf(const QWidget* w) const {
        for (std::size_t i = 0; i < order_.size(); ++i)
            if (order_[i] && (order_[i] == w || order_[i]->isAncestorOf(w)))
                return static_cast<int>(i);
        return -1;
    }

    void step(QWidget* from, bool forward) {
        const int n = static_cast<int>(order_.size());
        const int start = indexOf(from);
        for (int k = 1; k <= n; ++k) {
            int i = start < 0 ? (forward ? k - 1 : n - k) : start + (forward ? k : -k);
            i = ((i % n) + n) % n;
            if (canTakeFocus(order_[static_cast<std::size_t>(i)])) {
                order_[static_cast<std::size_t>(i)]->setFocus(forward ? Qt::TabFocusReason
                                                                       : Qt::BacktabFocusReason);
                return;
            }
        }
    }

    bool keyPress(QObject* watched, QKeyEvent* e) {
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        const bool command = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        QWidget* focused = target(watched);
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (command)
                return false;
            step(focused, e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QPushButton*>(focused)) {
                if (command)
                    return false;
                if (usable(button, window_))
                    button->click();
                return true;
            }
            if (keepsEnter(focused))
                return false;
            if (std::function<void()> action = enterActionFor(focused)) {  // a copy: it may unload the window
                action();
                return true;
            }
            if (command || !usable(default_, window_))
                return false;
            default_->click();
            return true;
        case Qt::Key_Escape:
            if (usable(cancel_, window_)) {
                cancel_->click();
            } else if (escape_) {
                auto escape = escape_;  // a copy: it may unload the window
                escape();
            }
            return true;
        default:
            return false;
        }
    }

    std::function<void()> enterActionFor(const QWidget* focused) const {
        for (const Enter& e : enter_)
            if (e.within && (e.within == &window_ || e.within == focused ||
                             (focused && e.within->isAncestorOf(focused))))
                return e.action;
        return {};
    }

    struct Enter {
        QPointer<QWidget> within;
        std::function<void()> action;
    };

    QWidget& window_;
    std::vector<QPointer<QWidget>> order_;
    std::vector<Enter> enter_;
    std::vector<std::vector<QPointer<QWidget>>> places_;
    QPointer<QPushButton> default_;
    QPointer<QPushButton> cancel_;
    std::function<void()> escape_;
    QPointer<QWidget> last_;
};

Keyboard* keyboardOf(QWidget& window) {
    return static_cast<Keyboard*>(
        window.findChild<QObject*>(QString::fromLatin1(kKeysName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void declareKeys(QWidget& window, WindowKeys keys) {
    Keyboard* k = keyboardOf(window);
    if (!k)
        k = new Keyboard(window);
    k->declare(std::move(keys));
}

void focusWindow(QWidget& window) {
    if (Keyboard* k = keyboardOf(window))
        k->focusNow();
}

}  // namespace vistrel
