#include "idlewatch/http/http_response.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace tevrin {

void ResponseParser::reset()
{
    inBody_ = false;
    seenStatusLine_ = false;
    line_.clear();
    lineBytes_ = 0;
    lineStartsWithCR_ = false;
    headerBytes_ = 0;
    headerOverflow_ = false;
    bodyOverflow_ = false;
    statusLine_.clear();
    headers_.clear();
    body_ = QByteArray();
}

unsigned ResponseParser::feed(const char* data, qsizetype size)
{
    unsigned raised = NoOverflow;
    while (size > 0 && !inBody_) {
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const qsizetype lineLength = newline ? newline - data : size;
        const qsizetype consumed = newline ? lineLength + 1 : size;

        headerBytes_ += consumed;
        if (!headerOverflow_ && headerBytes_ > limit_) {
            headerOverflow_ = true;
            raised |= HeaderOverflow;
            line_.clear();
        }
        if (lineBytes_ == 0 && lineLength > 0 && data[0] == '\r')
            lineStartsWithCR_ = true;
        lineBytes_ += lineLength;
        if (!headerOverflow_)
            line_.append(data, lineLength);

        data += consumed;
        size -= consumed;
        if (newline) {
            const bool blank = lineBytes_ == 0 || (lineBytes_ == 1 && lineStartsWithCR_);
            if (blank && seenStatusLine_)
                inBody_ = true;
            else
                endLine();
            line_.clear();
            lineBytes_ = 0;
            lineStartsWithCR_ = false;
        }
    }
    if (size > 0)
        raised |= appendBody(data, size);
    return raised;
}

void ResponseParser::finish()
{
    if (!inBody_ && lineBytes_ > 0)
        endLine();
    line_.clear();
    lineBytes_ = 0;
    lineStartsWithCR_ = false;
}

void ResponseParser::endLine()
{
    // A view and moves, no copies: a line may be megabytes long.
    QByteArrayView line(line_);
    if (line.endsWith('\r'))
        line.chop(1);
    QString text = decodeText(line.data(), line.size());
    if (!seenStatusLine_) {
        seenStatusLine_ = true;
        statusLine_ = std::move(text);
        return;
    }
    if (headerOverflow_)
        return;
    if (headers_.isEmpty())
        headers_ = std::move(text);
    else
        headers_ += text;
    headers_ += QLatin1String("\r\n");
}

unsigned ResponseParser::appendBody(const char* data, qsizetype size)
{
    const qsizetype room = limit_ - body_.size();
    const qsizetype kept = std::min(size, room);
    if (kept > 0) {
        // Grow geometrically ourselves, so a large page costs a few
        // reallocations rather than one per chunk.
        const qsizetype needed = body_.size() + kept;
        if (needed > body_.capacity())
            body_.reserve(std::min(limit_, std::max(needed, body_.capacity() * 2)));
        body_.append(data, kept);
    }
    if (kept < size && !bodyOverflow_) {
        bodyOverflow_ = true;
        return BodyOverflow;
    }
    return NoOverflow;
}

bool ResponseParser::statusOk() const
{
    return statusDescription().startsWith(QLatin1Char('2'));
}

QString ResponseParser::statusDescription() const
{
    const qsizetype blank = statusLine_.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : statusLine_.mid(blank + 1);
}

QString ResponseParser::decodeText(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(data, size));
    if (utf8.hasError())
        return QString::fromLatin1(data, size);
    return text;
}

} // namespace tevrin
