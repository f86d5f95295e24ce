#include "core/http/http_response.h"

#include "core/http/server_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tevrin {

namespace {

using Size = ResponseParser::Size;

// Spare room a body's buffer may keep beyond what its page needs: enough
// that pages of about the same size share one buffer, no more.
constexpr Size SpareBodyRoom = 1024 * 1024;

bool keepsTooMuch(Size capacity, Size needed)
{
    return capacity - needed > std::max(needed, SpareBodyRoom);
}

// Past this, a header block's buffers are sized once for all it may still
// bring: growing them would copy megabytes within one read. Only what
// arrives touches their pages.
constexpr Size LargeHeader = 1024 * 1024;

// How a reply's first bytes begin: "HTTP/<digit>.<digit> <three digits>",
// then a blank or the line's end. `ended`: the line (or the reply) ends after
// them.
enum class StatusStart { Yes, No, NotYet };

constexpr char StatusPattern[] = "HTTP/0.0 000"; // '0': any digit
constexpr Size StatusPatternSize = sizeof(StatusPattern) - 1;

StatusStart statusStart(std::string_view head, bool ended)
{
    const Size compared = std::min(static_cast<Size>(head.size()), StatusPatternSize);
    for (Size i = 0; i < compared; ++i) {
        const char expected = StatusPattern[i];
        const char c = head[i];
        if (expected == '0' ? (c < '0' || c > '9') : c != expected)
            return StatusStart::No;
    }
    if (static_cast<Size>(head.size()) <= StatusPatternSize) {
        if (!ended)
            return StatusStart::NotYet;
        return static_cast<Size>(head.size()) == StatusPatternSize ? StatusStart::Yes
                                                                   : StatusStart::No;
    }
    const char after = head[StatusPatternSize];
    return after == ' ' || after == '\r' ? StatusStart::Yes : StatusStart::No;
}

int statusCodeOf(std::string_view head)
{
    const Size at = StatusPatternSize - 3;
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
    // The texts go with their memory: one megabytes long must not stay
    // held until the program ends.
    std::string().swap(statusLine_);
    std::string().swap(headers_);
    // The buffer stays: a fresh one would have every page of it faulted in
    // anew, which costs more than receiving.
    body_.clear();
}

unsigned ResponseParser::feed(const char* data, Size size)
{
    unsigned raised = NoOverflow;
    while (size > 0 && !inBody_) {
        if (!statusStartSeen_ && !checkStatusStart(data, size, &raised))
            break;
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const Size lineLength = newline ? newline - data : size;
        const Size consumed = newline ? lineLength + 1 : size;

        headerBytes_ += consumed;
        if (!headerOverflow_ && headerBytes_ > limit_) {
            headerOverflow_ = true;
            raised |= HeaderOverflow;
            // Nothing of the line is kept, not even what was decoded of it.
            if (lineDecoded_ > 0)
                lineText().resize(static_cast<std::size_t>(lineTextStart_));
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
bool ResponseParser::checkStatusStart(const char* data, Size size, unsigned* raised)
{
    // Until decided, the line is shorter than the pattern and kept whole.
    const Size look = std::min(size, StatusPatternSize + 1 - lineSize());
    const auto* newline = static_cast<const char*>(std::memchr(data, '\n', look));
    std::string head = line_;
    head.append(data, newline ? newline - data : look);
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
    const std::string before = line_;
    statusLine_.clear();
    nextLine();
    inBody_ = true;
    contentLength_ = -1;
    return appendBody(before.data(), static_cast<Size>(before.size()));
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
        body_.shrinkToFit();
}

void ResponseParser::startBody()
{
    inBody_ = true;
    if (contentLength_ < 0)
        return;
    // Sized once for the announced length, the body is never copied while it
    // grows. The length only sizes the buffer: what is kept is what arrives.
    const Size announced = std::min(contentLength_, keep_);
    if (body_.capacity() < announced || keepsTooMuch(body_.capacity(), announced)) {
        body_.release();
        body_.reserve(announced);
    }
}

char* ResponseParser::bodySpace(Size want, Size* room)
{
    const Size left = keep_ - body_.size();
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

void ResponseParser::bodyReceived(Size size)
{
    body_.resize(bodyStart_ + size);
    bodyLength_ += size;
}

void ResponseParser::reserveLargeHeader(Size incoming)
{
    if (headerBytes_ <= LargeHeader)
        return;
    // All the line may still come to: this read and what the limit leaves.
    const Size lineMost = lineSize() + incoming + (limit_ - headerBytes_);
    if (lineSize() + incoming > LargeHeader && static_cast<Size>(line_.capacity()) < lineMost)
        line_.reserve(static_cast<std::size_t>(lineMost));
    // A byte makes at most two of text (Latin-1 past ASCII). A line end of
    // one byte after at least one other becomes two: within the same bound.
    std::string& text = lineText();
    const Size rest = lineMost - lineDecoded_;
    const Size textMost = static_cast<Size>(text.size()) + 2 * rest + 2;
    if (static_cast<Size>(text.capacity()) < textMost)
        text.reserve(static_cast<std::size_t>(textMost));
}

std::string& ResponseParser::lineText()
{
    return seenStatusLine_ ? headers_ : statusLine_;
}

// How far the bytes of the line received so far can be decoded: short of a
// UTF-8 sequence whose last bytes are still to come, and of a CR that may be
// the line's end.
ResponseParser::Size ResponseParser::decodableEnd() const
{
    Size end = lineSize();
    if (end > lineDecoded_ && line_[end - 1] == '\r')
        --end;
    for (Size back = 1; back <= 4 && end - back >= lineDecoded_; ++back) {
        const auto byte = static_cast<unsigned char>(line_[end - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const Size length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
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
void ResponseParser::decodeLine(Size end)
{
    if (end <= lineDecoded_)
        return;
    std::string& text = lineText();
    if (lineDecoded_ == 0) {
        lineTextStart_ = static_cast<Size>(text.size());
        lineAscii_ = 0;
    }
    const std::string_view bytes = std::string_view(line_).substr(
        static_cast<std::size_t>(lineDecoded_), static_cast<std::size_t>(end - lineDecoded_));
    if (!lineUtf8_) {
        appendLatin1AsUtf8(text, bytes);
        lineDecoded_ = end;
        return;
    }
    if (lineAscii_ == lineDecoded_)
        lineAscii_ +=
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }) -
            bytes.begin();
    const Size decodedBefore = lineDecoded_;
    lineDecoded_ = end;
    if (isValidUtf8(bytes)) {
        text += bytes;
        return;
    }
    // What the earlier pieces wrote is the line's bytes themselves: its
    // ASCII start among them stays, and the rest is read again as Latin-1.
    lineUtf8_ = false;
    const Size kept = std::min(lineAscii_, decodedBefore);
    text.resize(static_cast<std::size_t>(lineTextStart_ + kept));
    appendLatin1AsUtf8(text, std::string_view(line_).substr(static_cast<std::size_t>(kept),
                                                            static_cast<std::size_t>(end - kept)));
}

void ResponseParser::endLine()
{
    // A view, no copies: a line may be megabytes long.
    std::string_view line(line_);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const bool statusLine = !seenStatusLine_;
    if (statusLine || !headerOverflow_)
        decodeLine(static_cast<Size>(line.size()));
    seenStatusLine_ = true;
    if (statusLine || headerOverflow_)
        return;
    noteContentLength(line);
    headers_ += "\r\n";
}

void ResponseParser::nextLine()
{
    // A short line's room serves the next one; a long one's is given back.
    if (lineSize() > LargeHeader || static_cast<Size>(line_.capacity()) > LargeHeader)
        std::string().swap(line_);
    else
        line_.clear();
    lineBytes_ = 0;
    lineStartsWithCR_ = false;
    lineDecoded_ = 0;
    lineUtf8_ = true;
}

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

void ResponseParser::noteContentLength(std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !equalsIgnoringAsciiCase(trimmed(line.substr(0, colon)), "content-length"))
        return;
    std::string_view value = trimmed(line.substr(colon + 1));
    if (value.starts_with('+'))
        value.remove_prefix(1);
    long long length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size() && !value.empty() && length >= 0)
        contentLength_ = static_cast<Size>(length);
}

void ResponseParser::reserveBody(Size needed)
{
    if (needed <= body_.capacity())
        return;
    // Nothing kept yet: a new buffer, so that growing copies no stale bytes.
    if (body_.empty())
        body_.release();
    // Grow geometrically ourselves, so a large page costs a few
    // reallocations rather than one per chunk.
    body_.reserve(std::min(keep_, std::max(needed, body_.capacity() * 2)));
}

unsigned ResponseParser::appendBody(const char* data, Size size)
{
    bodyLength_ += size;
    const Size room = keep_ - body_.size();
    const Size kept = std::min(size, room);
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

std::string ResponseParser::statusDescription() const
{
    const auto blank = statusLine_.find(' ');
    return blank == std::string::npos ? std::string() : statusLine_.substr(blank + 1);
}

} // namespace tevrin
