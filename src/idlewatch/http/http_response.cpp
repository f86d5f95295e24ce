#include "idlewatch/http/http_response.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace tevrin {

namespace {

// Spare room a body's buffer may keep beyond what its page needs: enough
// that pages of about the same size share one buffer, no more.
constexpr qsizetype SpareBodyRoom = 1024 * 1024;

bool keepsTooMuch(qsizetype capacity, qsizetype needed)
{
    return capacity - needed > std::max(needed, SpareBodyRoom);
}

// Past this, a header block's buffers are sized once for all it may still
// bring: growing them would copy megabytes within one read. Only what
// arrives touches their pages.
constexpr qsizetype LargeHeader = 1024 * 1024;

// How a reply's first bytes begin: "HTTP/<digit>.<digit> <three digits>",
// then a blank or the line's end. `ended`: the line (or the reply) ends after
// them.
enum class StatusStart { Yes, No, NotYet };

constexpr char StatusPattern[] = "HTTP/0.0 000"; // '0': any digit
constexpr qsizetype StatusPatternSize = sizeof(StatusPattern) - 1;

StatusStart statusStart(QByteArrayView head, bool ended)
{
    const qsizetype compared = std::min(head.size(), StatusPatternSize);
    for (qsizetype i = 0; i < compared; ++i) {
        const char expected = StatusPattern[i];
        const char c = head[i];
        if (expected == '0' ? (c < '0' || c > '9') : c != expected)
            return StatusStart::No;
    }
    if (head.size() <= StatusPatternSize) {
        if (!ended)
            return StatusStart::NotYet;
        return head.size() == StatusPatternSize ? StatusStart::Yes : StatusStart::No;
    }
    const char after = head[StatusPatternSize];
    return after == ' ' || after == '\r' ? StatusStart::Yes : StatusStart::No;
}

int statusCodeOf(QByteArrayView head)
{
    const qsizetype at = StatusPatternSize - 3;
    return (head[at] - '0') * 100 + (head[at + 1] - '0') * 10 + (head[at + 2] - '0');
}

} // namespace

void ResponseParser::reset()
{
    inBody_ = false;
    seenStatusLine_ = false;
    statusStartSeen_ = false;
    statusCode_ = 0;
    bodyLength_ = 0;
    nextLine();
    headerBytes_ = 0;
    headerOverflow_ = false;
    bodyOverflow_ = false;
    contentLength_ = -1;
    statusLine_.clear();
    headers_.clear();
    // Unless another copy shares it, the buffer stays: a fresh one would have
    // every page of it faulted in anew, which costs more than receiving.
    body_.resize(0);
}

unsigned ResponseParser::feed(const char* data, qsizetype size)
{
    unsigned raised = NoOverflow;
    while (size > 0 && !inBody_) {
        if (!statusStartSeen_ && !checkStatusStart(data, size, &raised))
            break;
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const qsizetype lineLength = newline ? newline - data : size;
        const qsizetype consumed = newline ? lineLength + 1 : size;

        headerBytes_ += consumed;
        if (!headerOverflow_ && headerBytes_ > limit_) {
            headerOverflow_ = true;
            raised |= HeaderOverflow;
            // Nothing of the line is kept, not even what was decoded of it.
            if (lineDecoded_ > 0)
                lineText().truncate(lineTextStart_);
            line_.clear();
            lineDecoded_ = 0;
            lineUtf8_ = true;
        }
        if (lineBytes_ == 0 && lineLength > 0 && data[0] == '\r')
            lineStartsWithCR_ = true;
        lineBytes_ += lineLength;
        if (!headerOverflow_) {
            reserveLargeHeader(lineLength);
            line_.append(data, lineLength);
            if (!newline)
                decodeLine(decodableEnd());
        }

        data += consumed;
        size -= consumed;
        if (newline) {
            const bool blank = lineBytes_ == 0 || (lineBytes_ == 1 && lineStartsWithCR_);
            if (blank && seenStatusLine_)
                endHeaderBlock();
            else
                endLine();
            nextLine();
        }
    }
    if (size > 0)
        raised |= appendBody(data, size);
    return raised;
}

// The reply's first bytes, those before and those of this read up to the
// line's end, decide whether it has a status line; without one, what came of
// the line and all that follows is the body. False: the body has begun.
bool ResponseParser::checkStatusStart(const char* data, qsizetype size, unsigned* raised)
{
    // Until decided, the line is shorter than the pattern and kept whole.
    const qsizetype look = std::min(size, StatusPatternSize + 1 - line_.size());
    const auto* newline = static_cast<const char*>(std::memchr(data, '\n', look));
    const QByteArray head = line_ + QByteArray::fromRawData(data, newline ? newline - data : look);
    switch (statusStart(head, newline != nullptr)) {
    case StatusStart::NotYet:
        return true;
    case StatusStart::Yes:
        statusStartSeen_ = true;
        statusCode_ = statusCodeOf(head);
        return true;
    case StatusStart::No:
        break;
    }
    *raised |= takeLineAsBody();
    return false;
}

unsigned ResponseParser::takeLineAsBody()
{
    const QByteArray before = line_;
    statusLine_.clear();
    nextLine();
    inBody_ = true;
    contentLength_ = -1;
    return appendBody(before.constData(), before.size());
}

// The blank line after a reply's header lines: the body starts, unless the
// reply was an interim one. Those are set aside (HTTP has every client read
// past them), but for 101: no upgrade was asked for, so the server is not
// speaking HTTP after it, and it stands as the final reply.
void ResponseParser::endHeaderBlock()
{
    if (statusCode_ / 100 != 1 || statusCode_ == 101) {
        startBody();
        return;
    }
    seenStatusLine_ = false;
    statusStartSeen_ = false;
    statusCode_ = 0;
    contentLength_ = -1;
    statusLine_.clear();
    headers_.clear();
}

void ResponseParser::finish()
{
    if (!inBody_ && !statusStartSeen_) {
        // The reply ended before its first bytes had shown a status line.
        if (statusStart(line_, true) == StatusStart::Yes) {
            statusStartSeen_ = true;
            statusCode_ = statusCodeOf(line_);
            endLine();
        } else {
            takeLineAsBody();
        }
    } else if (!inBody_ && lineBytes_ > 0) {
        endLine();
    }
    nextLine();
    if (keepsTooMuch(body_.capacity(), body_.size()))
        body_.squeeze();
}

void ResponseParser::startBody()
{
    inBody_ = true;
    if (contentLength_ < 0)
        return;
    // Sized once for the announced length, the body is never copied while it
    // grows. The length only sizes the buffer: what is kept is what arrives.
    const qsizetype announced = std::min(contentLength_, keep_);
    if (body_.capacity() < announced || keepsTooMuch(body_.capacity(), announced)) {
        body_ = QByteArray();
        body_.reserve(announced);
    }
}

char* ResponseParser::bodySpace(qsizetype want, qsizetype* room)
{
    const qsizetype left = keep_ - body_.size();
    if (!inBody_ || left <= 0)
        return nullptr;
    if (contentLength_ > body_.size()) {
        // Room for what was announced is all a receive needs.
        want = std::min(want, contentLength_ - body_.size());
    } else if (contentLength_ >= 0 && body_.capacity() - body_.size() < std::min(want, left)) {
        // All that was announced is here: what may still come (most likely
        // just the close) is no reason to grow the buffer.
        return nullptr;
    }
    bodyStart_ = body_.size();
    reserveBody(bodyStart_ + std::min(want, left));
    *room = std::min(left, body_.capacity() - bodyStart_);
    body_.resize(bodyStart_ + *room);
    return body_.data() + bodyStart_;
}

void ResponseParser::bodyReceived(qsizetype size)
{
    body_.resize(bodyStart_ + size);
    bodyLength_ += size;
}

void ResponseParser::reserveLargeHeader(qsizetype incoming)
{
    if (headerBytes_ <= LargeHeader)
        return;
    // All the line may still come to: this read and what the limit leaves.
    const qsizetype lineMost = line_.size() + incoming + (limit_ - headerBytes_);
    if (line_.size() + incoming > LargeHeader && line_.capacity() < lineMost)
        line_.reserve(lineMost);
    // A byte makes at most one character. Header lines to come add two for a
    // line end of one byte after at least one other; the status line is one.
    QString& text = lineText();
    const qsizetype rest = lineMost - lineDecoded_;
    const qsizetype textMost = text.size() + rest + (seenStatusLine_ ? rest / 2 + 2 : 0);
    if (text.capacity() < textMost)
        text.reserve(textMost);
}

QString& ResponseParser::lineText()
{
    return seenStatusLine_ ? headers_ : statusLine_;
}

// How far the bytes of the line received so far can be decoded: short of a
// UTF-8 sequence whose last bytes are still to come, and of a CR that may be
// the line's end.
qsizetype ResponseParser::decodableEnd() const
{
    qsizetype end = line_.size();
    if (end > lineDecoded_ && line_[end - 1] == '\r')
        --end;
    for (qsizetype back = 1; back <= 4 && end - back >= lineDecoded_; ++back) {
        const auto byte = static_cast<unsigned char>(line_[end - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? end - back : end;
    }
    // Only continuation bytes: invalid however the line goes on.
    return end;
}

// Decodes line_ up to end onto lineText(). Cut where decodableEnd() says,
// every piece of a valid line is valid on its own, and a line with an invalid
// sequence has it in one of its pieces; such a line is Latin-1 as a whole.
// Its ASCII start reads the same either way and is kept: only what follows
// is decoded again, and from then on each piece as Latin-1.
void ResponseParser::decodeLine(qsizetype end)
{
    if (end <= lineDecoded_)
        return;
    QString& text = lineText();
    if (lineDecoded_ == 0) {
        lineTextStart_ = text.size();
        lineAscii_ = 0;
    }
    const QByteArrayView bytes = QByteArrayView(line_).sliced(lineDecoded_, end - lineDecoded_);
    if (!lineUtf8_) {
        text += QLatin1StringView(bytes);
        lineDecoded_ = end;
        return;
    }
    if (lineAscii_ == lineDecoded_)
        lineAscii_ +=
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }) -
            bytes.begin();
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const qsizetype at = text.size();
    text.resize(at + utf8.requiredSpace(bytes.size()));
    const QChar* written = utf8.appendToBuffer(text.data() + at, bytes);
    text.truncate(written - text.constData());
    lineDecoded_ = end;
    if (utf8.hasError()) {
        lineUtf8_ = false;
        text.truncate(lineTextStart_ + lineAscii_);
        text += QLatin1StringView(QByteArrayView(line_).sliced(lineAscii_, end - lineAscii_));
    }
}

void ResponseParser::endLine()
{
    // A view, no copies: a line may be megabytes long.
    QByteArrayView line(line_);
    if (line.endsWith('\r'))
        line.chop(1);
    const bool statusLine = !seenStatusLine_;
    if (statusLine || !headerOverflow_)
        decodeLine(line.size());
    seenStatusLine_ = true;
    if (statusLine || headerOverflow_)
        return;
    noteContentLength(line);
    headers_ += QLatin1String("\r\n");
}

void ResponseParser::nextLine()
{
    line_.clear();
    lineBytes_ = 0;
    lineStartsWithCR_ = false;
    lineDecoded_ = 0;
    lineUtf8_ = true;
}

void ResponseParser::noteContentLength(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 ||
        line.first(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
        return;
    bool ok = false;
    const qlonglong length = line.sliced(colon + 1).trimmed().toLongLong(&ok);
    if (ok && length >= 0)
        contentLength_ = static_cast<qsizetype>(length);
}

void ResponseParser::reserveBody(qsizetype needed)
{
    if (needed <= body_.capacity())
        return;
    // Nothing kept yet: a new buffer, so that growing copies no stale bytes.
    if (body_.isEmpty())
        body_ = QByteArray();
    // Grow geometrically ourselves, so a large page costs a few
    // reallocations rather than one per chunk.
    body_.reserve(std::min(keep_, std::max(needed, body_.capacity() * 2)));
}

unsigned ResponseParser::appendBody(const char* data, qsizetype size)
{
    bodyLength_ += size;
    const qsizetype room = keep_ - body_.size();
    const qsizetype kept = std::min(size, room);
    if (kept > 0) {
        reserveBody(body_.size() + kept);
        body_.append(data, kept);
    }
    if (bodyLength_ > limit_ && !bodyOverflow_) {
        bodyOverflow_ = true;
        return BodyOverflow;
    }
    return NoOverflow;
}

bool ResponseParser::statusOk() const
{
    return seenStatusLine_ && statusCode_ / 100 == 2;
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
