#pragma once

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

// The status log's lines: newest on top. Keeps at most MaxLines lines,
// dropping the oldest, and copies every line to the "tevrin.log" logging
// category. A line shows at most MaxLineChars characters, its copy
// MaxCopyLineChars; of a text only the first MaxReadChars characters are
// looked at. It has no layout until a StatusLog shows it, and so costs no
// font work before.
class LogDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10'000;
    static constexpr qsizetype MaxLineChars = 400;
    static constexpr qsizetype MaxCopyLineChars = 16 * 1024;
    static constexpr qsizetype MaxReadChars = 4 * MaxCopyLineChars;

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
    bool empty_ = true;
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
