#pragma once

#include <functional>
#include <string>

#include <QPlainTextEdit>

namespace vistrel {

// A multi-line text box: words wrap, a vertical scroll bar, Tab moves on.
// Its text has a line feed between lines (Enter and Shift+Enter both start
// one) and every other character as typed, or as the program gave it.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    std::string text() const;
    // The program's own change: onUserChange does not hear of it.
    void setTextByProgram(const std::string& text);

    // The user changed the text.
    std::function<void()> onUserChange;
    // The focus went to another control of the program. Leaving for another
    // application, for the box's own menu, or because the box is going out
    // of sight does not count.
    std::function<void()> onLostFocus;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs the user's edit, after which the blocks it made begin lines.
    void makingLines(const std::function<void()>& edit);

    bool programChange_ = false;
    bool holdsCharacters_ = false;  // some character of the text is held by a stand-in
};

}  // namespace vistrel
