#include "app/status_log.h"

#include "base/shown_text.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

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
    // Each line bounded, so that no line costs the layout more than a short
    // one, and the copy keeps more of it for whoever reads the terminal.
    const bool copying = tevrinLog().isInfoEnabled();
    QString shown;
    QString copied;
    // However long the text, only its first part is read.
    LineReader lines(QStringView(text).left(MaxReadChars));
    while (!lines.atEnd()) {
        const QStringView line = lines.next();
        shown += oneLine(elided(line, MaxLineChars));
        if (copying)
            copied += oneLine(elided(line, MaxCopyLineChars));
        if (!lines.atEnd()) {
            shown += QLatin1Char('\n');
            copied += QLatin1Char('\n');
        }
    }
    if (copying)
        qCInfo(tevrinLog).noquote() << copied;

    // Two small changes, not one edit block: a block spanning top and bottom
    // would make the layout redo the whole document on every line.
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    if (empty_) {
        cursor.insertText(shown);
        empty_ = false;
    } else {
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(shown + QLatin1Char('\n'));
    }
    // Past the cap the oldest lines, at the bottom, go.
    const int excess = doc->blockCount() - MaxLines;
    if (excess > 0) {
        QTextCursor tail(doc->findBlockByNumber(MaxLines - 1));
        tail.movePosition(QTextCursor::EndOfBlock);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }
    releaseHiddenLayouts();

    // The newest line stays in sight.
    verticalScrollBar()->setValue(0);
}

// A laid-out line keeps its shaped glyphs, some forty bytes a character,
// for as long as it lives; only the lines in sight need them, and the layout
// builds them again for a line that comes back into sight. Every line takes
// at least one row, so a line whose number is the rows in sight is below them.
void StatusLog::releaseHiddenLayouts()
{
    const int rowsInSight = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
    for (QTextBlock block = document()->findBlockByNumber(rowsInSight); block.isValid();
         block = block.next()) {
        QTextLayout* layout = block.layout();
        // Below the first released line all are released already.
        if (layout->lineCount() == 0)
            break;
        layout->beginLayout();
        layout->endLayout();
    }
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
