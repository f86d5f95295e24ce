#pragma once

#include "core/http/byte_buffer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tevrin {

// Splits an HTTP/1.0 response, read until the peer closes, into its status
// line, its header lines and its body, as the bytes arrive. Lines may end in
// CR LF or a bare LF. Interim (1xx) replies before the final one are read and
// set aside, all but 101: asked for no upgrade, it ends the exchange, and what
// follows it is its body. A reply that does not begin with a status line
// ("HTTP/1.1 200") has none: all of it is its body. At most `limit` bytes of
// body and of header block are kept; what comes past that is counted out and
// dropped. setBodyKept() may keep less of the body; its bytes are counted all
// the same. The status line and the headers are UTF-8 text: each line as it
// came where it is valid UTF-8, else read as Latin-1.
class ResponseParser {
public:
    using Size = ByteBuffer::Size;

    // What a feed() ran into for the first time.
    enum Overflow : unsigned {
        NoOverflow = 0,
        HeaderOverflow = 1, // the header block passed the limit
        BodyOverflow = 2,   // the body passed the limit
    };

    explicit ResponseParser(Size limit) : limit_(limit), keep_(limit) {}

    // Keeps at most `keep` (and no more than the limit) bytes of the body
    // from the next response on. Only passing the limit raises BodyOverflow.
    void setBodyKept(Size keep) { keep_ = std::clamp<Size>(keep, 0, limit_); }

    // Empties everything for the next response. The body's memory is kept
    // for it: a page fetched again then costs no fresh pages.
    void reset();
    // Takes the next received bytes; returns the Overflow bits newly raised.
    unsigned feed(const char* data, Size size);
    // The peer has closed: a header line it left unfinished still counts.
    void finish();

    // Once in the body, bytes can be received straight into it: bodySpace()
    // gives room for at least min(want, what the limit leaves) bytes, or
    // nullptr when not in the body yet, when the body is full, or when the
    // announced length has arrived and the buffer is full (then the bytes go
    // through feed(), which keeps or drops them as ever). bodyReceived()
    // takes the number of bytes written there.
    bool inBody() const { return inBody_; }
    char* bodySpace(Size want, Size* room);
    void bodyReceived(Size size);

    const std::string& statusLine() const { return statusLine_; }
    // Header lines in the order received, each followed by CR LF.
    const std::string& headers() const { return headers_; }
    // The body's first bytes, as many as are kept.
    const ByteBuffer& body() const { return body_; }
    // Every byte of the body received, kept or not.
    std::int64_t bodyLength() const { return bodyLength_; }

    // Whether the reply began with a status line (its final one, after any
    // interim replies); without one, everything received is the body.
    bool hasStatusLine() const { return seenStatusLine_; }
    // Whether the final status code is 2xx.
    bool statusOk() const;
    // The status line after its first blank ("404 Not Found").
    std::string statusDescription() const;

private:
    bool checkStatusStart(const char* data, Size size, unsigned* raised);
    unsigned takeLineAsBody();
    void endHeaderBlock();
    unsigned appendBody(const char* data, Size size);
    void reserveBody(Size needed);
    void startBody();
    void noteContentLength(std::string_view line);
    void reserveLargeHeader(Size incoming);
    std::string& lineText();
    Size decodableEnd() const;
    void decodeLine(Size end);
    void endLine();
    void nextLine();
    Size lineSize() const { return static_cast<Size>(line_.size()); }

    Size limit_;
    Size keep_; // of the body
    bool inBody_ = false;
    bool seenStatusLine_ = false;
    // Whether the reply's first bytes have shown it begins with a status line.
    bool statusStartSeen_ = false;
    int statusCode_ = 0;
    std::string line_;   // the header line being received
    Size lineBytes_ = 0; // its length so far, also when not kept
    bool lineStartsWithCR_ = false;
    // A long line is decoded as it arrives, straight into the status line or
    // the headers, so that no single read pays for all of it.
    Size lineDecoded_ = 0;   // bytes of line_ decoded so far
    Size lineTextStart_ = 0; // where the line's text begins in lineText()
    Size lineAscii_ = 0;     // bytes of line_ before its first non-ASCII one
    bool lineUtf8_ = true;   // no invalid UTF-8 in it so far
    Size headerBytes_ = 0;   // the whole header block so far
    bool headerOverflow_ = false;
    bool bodyOverflow_ = false;
    Size contentLength_ = -1; // what the server announced; a hint only
    Size bodyStart_ = 0;      // size of body_ before the bytes bodySpace() offered
    std::int64_t bodyLength_ = 0;
    std::string statusLine_;
    std::string headers_;
    ByteBuffer body_;
};

} // namespace tevrin
