#pragma once

#include "core/form/log_lines.h"

#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

// "tevrin.log": the status log's lines, copied to standard error.
Q_DECLARE_LOGGING_CATEGORY(tevrinLog)

namespace tevrin {

// A read-only plain-text control with no scroll bars whose lines wrap; used
// for the status log and the page view.
class PlainTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);

protected:
    // Shows shown in place of a document of its own.
    PlainTextView(QTextDocument* shown, QWidget* parent);
};

// The status log's lines as the core's LogLines bounds them: newest on top,
// at most MaxLines (the oldest go), every line copied to the "tevrin.log"
// logging category. It has no layout until a StatusLog shows it, and so costs
// no font work before.
class LogDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr int MaxLines = static_cast<int>(LogLines::MaxLines);
    static constexpr qsizetype MaxLineChars = LogLines::MaxLineChars;
    static constexpr qsizetype MaxCopyLineChars = LogLines::MaxCopyLineChars;
    static constexpr qsizetype MaxReadChars = LogLines::MaxReadChars;

    explicit LogDocument(QObject* parent = nullptr);

    // Inserts text above all older lines; a text with line breaks takes as
    // many lines, in their own order. Other control characters show as
    // symbols within their line.
    void logLine(const QString& text);
    void clearLog();
    // The lines, newest first.
    QStringList lines() const;
    // Given the plain-text layout a view needs, once; returns itself.
    LogDocument* readyForView();

signals:
    void lineLogged();

private:
    // A block is a line, and its separator one character.
    LogLines model_{"\n"};
    bool laidOut_ = false;
};

// The status log's control: shows a LogDocument, of its own or one given.
class StatusLog : public PlainTextView {
    Q_OBJECT
public:
    static constexpr int MaxLines = LogDocument::MaxLines;
    static constexpr qsizetype MaxLineChars = LogDocument::MaxLineChars;
    static constexpr qsizetype MaxCopyLineChars = LogDocument::MaxCopyLineChars;
    static constexpr qsizetype MaxReadChars = LogDocument::MaxReadChars;

    explicit StatusLog(QWidget* parent = nullptr);
    // Shows lines, which the caller keeps, and which outlive this control.
    StatusLog(LogDocument* lines, QWidget* parent);

    void logLine(const QString& text) { lines_->logLine(text); }
    void clearLog() { lines_->clearLog(); }
    QStringList lines() const { return lines_->lines(); }

private:
    void followNewLine();
    void releaseHiddenLayouts();

    LogDocument* lines_;
};

} // namespace tevrin
