#pragma once

#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QString>

// "tevrin.log": the status log's lines, copied to standard error.
Q_DECLARE_LOGGING_CATEGORY(tevrinLog)

namespace tevrin {

// A read-only plain-text control with no scroll bars whose lines wrap; used
// for the status log and the page view.
class PlainTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);
};

// The status log: newest line on top. Keeps at most MaxLines lines, dropping
// the oldest, and copies every line to the "tevrin.log" logging category.
class StatusLog : public PlainTextView {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10'000;

    explicit StatusLog(QWidget* parent = nullptr);

    // Inserts text above all older lines; a text with line breaks takes as
    // many lines, in their own order.
    void logLine(const QString& text);
    void clearLog();
    // The lines, newest first.
    QStringList lines() const;

private:
    bool empty_ = true;
};

} // namespace tevrin
