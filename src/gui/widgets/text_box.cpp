#include "gui/widgets/text_box.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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
// it, and text() joins them again. The mark is a property of the block's
// format: where an edit joins two blocks the first one's format stays, as
// the line it begins does, and an undo puts formats back as they were.
constexpr int kLongestBlock = 1000;
constexpr int kBlankSought = 100;
constexpr int kGoesOnWithLine = QTextFormat::UserProperty + 1;

// The document ends a block at a carriage return, a paragraph separator and
// its own frame marks wherever they stand in a text it is given. Such a
// character of the note is shown by a stand-in whose format holds it, so
// that the note comes back as it was.
constexpr int kHeldCharacter = QTextFormat::UserProperty + 2;

bool goesOnWithLine(const QTextBlock& b) {
    return b.isValid() && b.blockFormat().boolProperty(kGoesOnWithLine);
}

bool endsBlockInDocument(QChar c) {
    return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

QChar standInFor(QChar c) {
    // The line ends show as a line break; the frame marks, which are no
    // characters at all, as the replacement character.
    return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ? QChar(QChar::LineSeparator)
                                                                    : QChar(QChar::ReplacementCharacter);
}

}  // namespace

std::string TextBox::text() const {
    // The raw text of the blocks keeps no-break spaces, which the plain text
    // turns into blanks; a line break inside a block is a character of the
    // note, since the user's own line breaks are new blocks.
    QString t;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin() && !goesOnWithLine(b))
            t += QLatin1Char('\n');
        if (!holdsCharacters_) {
            t += b.text();
            continue;
        }
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QVariant held = f.charFormat().property(kHeldCharacter);
            if (!held.isValid()) {
                t += f.text();
                continue;
            }
            // Text typed beside a stand-in takes its format: only the
            // stand-in itself is the held character.
            const QChar c(static_cast<char16_t>(held.toInt()));
            QString piece = f.text();
            piece.replace(standInFor(c), c);
            t += piece;
        }
    }
    return ss(t);
}

void TextBox::setTextByProgram(const std::string& text) {
    const QString all = qs(text);
    QString shown;
    shown.reserve(all.size() + all.size() / kLongestBlock + 1);
    std::vector<qsizetype> goOn;                    // where in `shown` a block goes on with a line
    std::vector<std::pair<qsizetype, QChar>> held;  // a stand-in's place in `shown`, what it holds
    qsizetype from = 0;       // what is not yet in `shown`
    qsizetype lineStart = 0;  // the block being counted: a cut stays inside it
    const auto take = [&](qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (endsBlockInDocument(all[i])) {
                shown += QStringView(all).mid(from, i - from);
                held.emplace_back(shown.size(), all[i]);
                shown += standInFor(all[i]);
                from = i + 1;
            }
        shown += QStringView(all).mid(from, to - from);
        from = to;
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('\n')) {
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
            take(cut);
            shown += QLatin1Char('\n');
            goOn.push_back(shown.size());
            lineStart = cut;
        }
    }
    take(all.size());

    programChange_ = true;
    // The box gives the whole new text the format the cursor has, which may
    // be a stand-in's.
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(shown);
    holdsCharacters_ = !held.empty();
    if (!goOn.empty() || holdsCharacters_) {
        // Not a step the user could undo.
        document()->setUndoRedoEnabled(false);
        QTextCursor c(document());
        c.beginEditBlock();  // the layout hears of it once
        QTextBlockFormat piece;
        piece.setProperty(kGoesOnWithLine, true);
        for (qsizetype at : goOn) {
            c.setPosition(static_cast<int>(at));
            c.setBlockFormat(piece);
        }
        for (const auto& [at, character] : held) {
            c.setPosition(static_cast<int>(at));
            c.setPosition(static_cast<int>(at) + 1, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setProperty(kHeldCharacter, static_cast<int>(character.unicode()));
            c.mergeCharFormat(f);
        }
        c.endEditBlock();
        document()->setUndoRedoEnabled(true);
    }
    programChange_ = false;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        // Shift+Enter too makes a new line: a line break inside a block is
        // a character the note holds as it stands.
        QKeyEvent enter(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
        makingLines([&] { QPlainTextEdit::keyPressEvent(&enter); });
        event->setAccepted(enter.isAccepted());
        return;
    }
    // Where a long line is cut into pieces, Delete and Backspace reach over
    // the cut to the line's next or previous character, as in one line.
    const bool forward = event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord);
    const bool backward = (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) ||
                          event->matches(QKeySequence::DeleteStartOfWord);
    QTextCursor c = textCursor();
    if (c.hasSelection() || !(forward || backward)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    bool moved = false;
    while (forward && c.atBlockEnd() && goesOnWithLine(c.block().next())) {
        c.setPosition(c.block().next().position());
        moved = true;
    }
    while (backward && c.atBlockStart() && goesOnWithLine(c.block())) {
        c.setPosition(c.block().position() - 1);
        moved = true;
    }
    if (moved)
        setTextCursor(c);
    const QTextBlock first = forward ? c.block() : c.block().previous();
    if (!(forward ? c.atBlockEnd() : c.atBlockStart()) || !first.isValid() || !first.next().isValid()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The key joins two blocks: the first one stays with its mark, also
    // where the document would keep the second one's (an empty first block).
    const bool firstGoesOn = goesOnWithLine(first);
    QTextCursor step = textCursor();
    step.beginEditBlock();
    QPlainTextEdit::keyPressEvent(event);
    QTextCursor joined = textCursor();
    if (goesOnWithLine(joined.block()) != firstGoesOn) {
        QTextBlockFormat f;
        f.setProperty(kGoesOnWithLine, firstGoesOn);
        joined.mergeBlockFormat(f);
    }
    step.endEditBlock();
}

void TextBox::makingLines(const std::function<void()>& edit) {
    // A new block takes the format of the one it was split from; one the
    // user makes begins a line of its own. Made in the same step, an undo
    // takes both back. (A paste gives its own blocks a plain format.)
    QTextCursor step = textCursor();
    step.beginEditBlock();
    const int from = std::min(step.position(), step.anchor());
    edit();
    const int to = textCursor().position();
    QTextBlock b = document()->findBlock(from);
    for (b = b.next(); b.isValid() && b.position() <= to; b = b.next()) {
        if (!goesOnWithLine(b))
            continue;
        QTextCursor c(b);
        QTextBlockFormat line;
        line.setProperty(kGoesOnWithLine, false);
        c.mergeBlockFormat(line);
    }
    step.endEditBlock();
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
