#include "app/status_log.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

Q_LOGGING_CATEGORY(tevrinLog, "tevrin.log", QtInfoMsg)

namespace tevrin {

PlainTextView::PlainTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(false);
    // Selectable with the mouse, but never reached with Tab.
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
}

StatusLog::StatusLog(QWidget* parent) : PlainTextView(parent) {}

void StatusLog::clearLog()
{
    clear();
    empty_ = true;
}

void StatusLog::logLine(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qCInfo(tevrinLog).noquote() << normalized;

    // Two small changes, not one edit block: a block spanning top and bottom
    // would make the layout redo the whole document on every line.
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    if (empty_) {
        cursor.insertText(normalized);
        empty_ = false;
    } else {
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(normalized + QLatin1Char('\n'));
    }
    // Past the cap the oldest lines, at the bottom, go.
    const int excess = doc->blockCount() - MaxLines;
    if (excess > 0) {
        QTextCursor tail(doc->findBlockByNumber(MaxLines - 1));
        tail.movePosition(QTextCursor::EndOfBlock);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }

    // The newest line stays in sight.
    verticalScrollBar()->setValue(0);
}

QStringList StatusLog::lines() const
{
    QStringList out;
    const QTextDocument* doc = document();
    if (empty_)
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

} // namespace tevrin
