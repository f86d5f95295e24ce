#include "shell/qt/status_log.h"

#include "qt/qt_utf8.h"

#include <QAbstractTextDocumentLayout>
#include <QLoggingCategory>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <string>

Q_LOGGING_CATEGORY(tevrinLog, "tevrin.log", QtInfoMsg)

namespace tevrin {

PlainTextView::PlainTextView(QWidget* parent) : PlainTextView(nullptr, parent) {}

PlainTextView::PlainTextView(QTextDocument* shown, QWidget* parent) : QPlainTextEdit(parent)
{
    // First, for what follows is set on the document shown; a document of
    // its own would have taken the control's font and screen as well.
    if (shown) {
        setDocument(shown);
        shown->setDefaultFont(font());
        shown->documentLayout()->setPaintDevice(viewport());
    }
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

LogDocument::LogDocument(QObject* parent) : QTextDocument(parent)
{
    setUndoRedoEnabled(false);
}

LogDocument* LogDocument::readyForView()
{
    // Not before: a layout lays out a lone first line as it is written, in
    // the application's font, and that loads a face nobody sees.
    if (!laidOut_)
        setDocumentLayout(new QPlainTextDocumentLayout(this));
    laidOut_ = true;
    return this;
}

void LogDocument::clearLog()
{
    clear();
    model_.clear();
}

void LogDocument::logLine(const QString& text)
{
    const bool copying = tevrinLog().isInfoEnabled();
    // However long the text, only the part the lines read crosses into UTF-8,
    // once. Direction marks stay: the timestamp has its locale's (ar_EG's
    // date); text from outside has its marks written as codes where it comes
    // in (outsideLine).
    QStringView read = QStringView(text).left(MaxReadChars);
    if (read.size() < text.size() && !read.isEmpty() && read.back().isHighSurrogate())
        read.chop(1);
    const std::string utf8 = read.toUtf8().toStdString();
    std::string copied;
    const LogLines::Change change = model_.add(utf8, copying ? &copied : nullptr);
    if (copying)
        qCInfo(tevrinLog).noquote() << toQString(copied);

    // Two small changes, not one edit block: a block spanning top and bottom
    // would make the layout redo the whole document on every line.
    QTextCursor cursor(this);
    cursor.insertText(toQString(change.inserted));
    // Past the cap the oldest lines, at the bottom, go; the last character
    // is the document's own closing separator.
    const int kept = static_cast<int>(change.keptChars);
    if (characterCount() - 1 > kept) {
        QTextCursor tail(this);
        tail.setPosition(kept);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }
    emit lineLogged();
}

QStringList LogDocument::lines() const
{
    QStringList out;
    if (model_.lineCount() == 0)
        return out;
    for (QTextBlock b = begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

StatusLog::StatusLog(QWidget* parent) : StatusLog(new LogDocument, parent)
{
    // Its own lines go with it.
    lines_->setParent(this);
}

StatusLog::StatusLog(LogDocument* lines, QWidget* parent)
    : PlainTextView(lines->readyForView(), parent), lines_(lines)
{
    connect(lines_, &LogDocument::lineLogged, this, &StatusLog::followNewLine);
}

void StatusLog::followNewLine()
{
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

} // namespace tevrin
