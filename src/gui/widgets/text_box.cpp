#include "gui/widgets/text_box.h"

#include <vector>

#include <QFocusEvent>
#include <QScrollBar>
#include <QTextBlock>

#include "gui/look/fonts_and_controls.h"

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

namespace {

// The box lays out each block whole, in time that grows faster than its
// length: one line of a few hundred thousand characters without a blank
// kept the window busy for seconds, one of megabytes for minutes. A longer
// line is shown as blocks of at most this many characters (cut after a
// blank where one is near), each marked as going on with the line before
// it, and text() joins them again.
constexpr int kLongestBlock = 1000;
constexpr int kBlankSought = 100;
constexpr int kGoesOnWithLine = 1;  // a block's user state

bool endsBlock(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

}  // namespace

std::string TextBox::text() const {
    // The raw text of the blocks keeps no-break spaces, which the plain
    // text turns into blanks; lines and paragraphs both end in a line feed.
    QString t;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin() && b.userState() != kGoesOnWithLine)
            t += QLatin1Char('\n');
        t += b.text();
    }
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return ss(t);
}

void TextBox::setTextByProgram(const std::string& text) {
    const QString all = qs(text);
    QString shown;
    shown.reserve(all.size() + all.size() / kLongestBlock + 1);
    std::vector<int> goOn;  // numbers of the blocks that go on with a line
    int block = 0;
    qsizetype from = 0;       // what is not yet in `shown`
    qsizetype lineStart = 0;  // the block being counted: a cut stays inside it
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (endsBlock(all[i])) {
            ++block;
            lineStart = i + 1;
        } else if (i + 1 - lineStart >= kLongestBlock) {
            qsizetype cut = i + 1;
            for (qsizetype j = i; j > i - kBlankSought && j > lineStart; --j)
                if (all[j] == QLatin1Char(' ')) {
                    cut = j + 1;
                    break;
                }
            if (all[cut - 1].isHighSurrogate())
                --cut;
            shown += QStringView(all).mid(from, cut - from);
            shown += QLatin1Char('\n');
            from = cut;
            lineStart = cut;
            goOn.push_back(++block);
        }
    }
    shown += QStringView(all).mid(from);

    programChange_ = true;
    setPlainText(shown);
    auto next = goOn.begin();
    for (QTextBlock b = document()->begin(); b.isValid() && next != goOn.end(); b = b.next())
        if (b.blockNumber() == *next) {
            b.setUserState(kGoesOnWithLine);
            ++next;
        }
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
