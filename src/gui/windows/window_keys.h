#pragma once

#include <functional>
#include <vector>

class QPushButton;
class QWidget;

namespace vistrel {

// What a window tells about its keyboard: its focus order, its default and
// cancel buttons. The rest follows the desktop's rules, the same for the
// child windows of the main window and for dialogs:
// - when the window is shown, or comes back to the front, the focus goes to
//   the control that last had it there while the window showed, or, when
//   that one is hidden now, to the one shown in its place, else to the first
//   control of the focus order that can take it;
// - Enter and Space press a focused command button;
// - Enter elsewhere does what the window declares for the control, else
//   presses the default button (a multi-line text box keeps Enter); the
//   default button is drawn as such;
// - Escape presses the cancel button, and does nothing without one;
// - Tab and Shift+Tab go round the window's own controls and never leave it.
// A window without a minimise box is shown again at once when a window
// manager minimises it all the same, and so is the window it belongs to.
// That a modal window gives the keyboard back when it closes is the
// application's own (prepareApplication).
//
// What Enter does in a control, or anywhere in a part of the window (the
// window itself included), in place of the default button. It acts whatever
// the modifiers, as a key-down handler of its own would; a focused command
// button and a multi-line text box still keep Enter.
struct EnterAction {
    QWidget* within;
    std::function<void()> action;
};

// What a window declares, named where it is given:
//   declareKeys(*this, {.focusOrder = {txtPath, OKButton}, .defaultButton = OKButton});
struct WindowKeys {
    std::vector<QWidget*> focusOrder{};
    QPushButton* defaultButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // What Escape does in a window without a cancel button; nothing when empty.
    std::function<void()> escape{};
    // Of these, the first entry whose control is or holds the focused one acts.
    std::vector<EnterAction> enter{};
    // Controls that take turns in one place, one shown at a time.
    std::vector<std::vector<QWidget*>> sharedPlaces{};
};

// Gives `window` its keyboard, or replaces what it had; call it once the
// window's controls exist.
void declareKeys(QWidget& window, WindowKeys keys);

// Focus to the window's own control, as when it is shown: the last one
// focused there, else the first of its focus order that can take it.
void focusWindow(QWidget& window);

}  // namespace vistrel
