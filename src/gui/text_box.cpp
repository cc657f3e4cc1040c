#include "gui/text_box.h"

#include <QFocusEvent>
#include <QScrollBar>

#include "gui/look.h"

namespace vistrel {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!programChange_ && onUserChange)
            onUserChange();
    });
}

std::string TextBox::text() const {
    // The raw text keeps no-break spaces, which the plain text turns into
    // blanks; lines and paragraphs both end in a line feed.
    QString t = document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return ss(t);
}

void TextBox::setTextByProgram(const std::string& text) {
    programChange_ = true;
    setPlainText(qs(text));
    programChange_ = false;
}

void TextBox::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !isVisible())
        return;
    if (auto handler = onLostFocus)  // a copy: the handler may unload the window
        handler();
}

}  // namespace vistrel
