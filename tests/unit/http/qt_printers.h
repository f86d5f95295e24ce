#pragma once

#include "core/http/byte_buffer.h"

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

// The client's body as Qt's bytes, for comparing with what a test served.
inline QByteArray bytesOf(const tevrin::ByteBuffer& buffer)
{
    return QByteArray(buffer.data(), buffer.size());
}
