#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt's strings in GoogleTest.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    if (bytes.size() > 200)
        *os << bytes.size() << " bytes starting "
            << bytes.left(200).toPercentEncoding(" :/<>\r\n").constData();
    else
        *os << '"' << bytes.toPercentEncoding(" :/<>").constData() << '"';
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list.at(i).toStdString() << '"';
    *os << ']';
}
