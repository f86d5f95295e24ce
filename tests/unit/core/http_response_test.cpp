/*
 * Runs ResponseParser through whole replies, awkward cuts and memory limits, and serverText()
 * through single strings. A reply goes in through feed(), or through bodySpace() and
 * bodyReceived() once inBody() is true; finish() marks the end of input, after which the tests
 * read status line, headers and body. reset() makes the same parser ready for a next reply. The
 * ResponseSplit and ResponseLongLine suites take replies from tables and deliver them in several
 * ways, expecting the same result whatever the cuts. Other tests pick a limit to suit and check
 * overflow flags, the body count or buffer capacity.
 */
#include "core/http/http_response.h"
#include "core/http/server_text.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {

// A failing comparison shows the bytes as text.
void PrintTo(const ByteBuffer& buffer, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(buffer.view()));
}

} // namespace tevrin

namespace tevrin::test {
namespace {

using Size = ResponseParser::Size;

// One reply and what must be read from it. wire and body are std::string because they may hold
// zero bytes, where a C string would end. An empty status stands for a reply without a status
// line, and expectParsed() derives hasStatusLine() from it.
struct ResponseCase {
    const char* name;
    std::string wire;
    const char* status;
    const char* headers;
    std::string body;
    bool ok;
    const char* description;
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The values include zero, CR, LF and those above 127, so a body made of them shows that nothing
// in it is taken for a line end or decoded as text.
std::string allByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Expected headers end each line in CRLF even where the wire had a bare LF or stopped mid-line: in
// cut_in_headers the unfinished B line still gets its CRLF. Body bytes stay as sent. The last text
// is the status line after its first blank, so HTTP/1.0 200 gives 200.
const ResponseCase Cases[] = {
    {"crlf", "HTTP/1.0 200 OK\r\nA: 1\r\nB: two\r\n\r\nbody", "HTTP/1.0 200 OK",
     "A: 1\r\nB: two\r\n", "body", true, "200 OK"},
    {"bare_lf", "HTTP/1.1 200 OK\nA: 1\n\nline\r\n", "HTTP/1.1 200 OK", "A: 1\r\n", "line\r\n",
     true, "200 OK"},
    {"no_headers", "HTTP/1.0 204 No Content\r\n\r\n", "HTTP/1.0 204 No Content", "", "", true,
     "204 No Content"},
    {"not_found", "HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\n<p>no</p>", "HTTP/1.0 404 Not Found",
     "Server: x\r\n", "<p>no</p>", false, "404 Not Found"},
    {"redirect", "HTTP/1.1 301 Moved Permanently\r\nLocation: http://elsewhere/\r\n\r\n",
     "HTTP/1.1 301 Moved Permanently", "Location: http://elsewhere/\r\n", "", false,
     "301 Moved Permanently"},
    {"binary_body", "HTTP/1.0 200 OK\r\n\r\n" + allByteValues() + "\r\n\r\n" + allByteValues(),
     "HTTP/1.0 200 OK", "", allByteValues() + "\r\n\r\n" + allByteValues(), true, "200 OK"},
    {"cut_in_headers", "HTTP/1.0 200 OK\r\nA: 1\r\nB: unfinished", "HTTP/1.0 200 OK",
     "A: 1\r\nB: unfinished\r\n", "", true, "200 OK"},
    {"status_without_reason", "HTTP/1.0 200\r\nA: 1\r\n\r\nx", "HTTP/1.0 200", "A: 1\r\n", "x",
     true, "200"},
    {"status_only", "HTTP/1.0 200", "HTTP/1.0 200", "", "", true, "200"},
    // Interim replies are passed over; an unasked 101 is the final one, and
    // what follows it (another protocol) its body.
    {"continue_then_ok", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody",
     "HTTP/1.1 200 OK", "A: 1\r\n", "body", true, "200 OK"},
    {"early_hints_then_not_found",
     "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nContent-Length: 99\r\n\r\n"
     "HTTP/1.1 404 Not Found\r\nX: 2\r\n\r\nno",
     "HTTP/1.1 404 Not Found", "X: 2\r\n", "no", false, "404 Not Found"},
    {"several_interim_bare_lf",
     "HTTP/1.1 100 Continue\n\nHTTP/1.1 102 Processing\r\nA: 1\n\n"
     "HTTP/1.0 200 OK\nB: 2\n\nx",
     "HTTP/1.0 200 OK", "B: 2\r\n", "x", true, "200 OK"},
    {"switching_protocols_unasked",
     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\nPRI * HTTP/2.0\r\n\r\nSM",
     "HTTP/1.1 101 Switching Protocols", "Upgrade: h2c\r\n", "PRI * HTTP/2.0\r\n\r\nSM", false,
     "101 Switching Protocols"},
    {"interim_cut_in_its_headers", "HTTP/1.1 100 Continue\r\nX: 1", "HTTP/1.1 100 Continue",
     "X: 1\r\n", "", false, "100 Continue"},
    // Without a status line, all that came is the body.
    {"interim_then_nothing", "HTTP/1.1 100 Continue\r\n\r\n", "", "", "", false, ""},
    {"interim_then_no_status_line", "HTTP/1.1 100 Continue\r\n\r\n<p>x</p>", "", "", "<p>x</p>",
     false, ""},
    {"table_cell", "<td> 2 items</td>", "", "", "<td> 2 items</td>", false, ""},
    {"http09_page", "<html>\r\n<p>OK 200</p>\r\n\r\n</html>\r\n", "", "",
     "<html>\r\n<p>OK 200</p>\r\n\r\n</html>\r\n", false, ""},
    {"lower_case_name", "http/1.1 200 OK\r\n\r\nx", "", "", "http/1.1 200 OK\r\n\r\nx", false, ""},
    {"four_digit_code", "HTTP/1.1 2000 OK\r\n\r\nx", "", "", "HTTP/1.1 2000 OK\r\n\r\nx", false,
     ""},
    {"letter_in_code", "HTTP/1.1 2x0 OK\r\n\r\nx", "", "", "HTTP/1.1 2x0 OK\r\n\r\nx", false, ""},
    {"two_digit_major", "HTTP/10.1 200 OK\r\n\r\nx", "", "", "HTTP/10.1 200 OK\r\n\r\nx", false,
     ""},
    {"cut_in_status_line", "HTTP/1.0 50", "", "", "HTTP/1.0 50", false, ""},
    {"nothing", "", "", "", "", false, ""},
    {"no_blank_in_status", "HTTP/1.0\r\n\r\nx", "", "", "HTTP/1.0\r\n\r\nx", false, ""},
    {"leading_blank_line", "\r\nHTTP/1.0 200 OK\r\n\r\n", "", "", "\r\nHTTP/1.0 200 OK\r\n\r\n",
     false, ""},
    {"latin1_header", "HTTP/1.0 200 \xC4rger\r\nX: caf\xE9\r\n\r\n", "HTTP/1.0 200 \xC3\x84rger",
     "X: caf\xC3\xA9\r\n", "", true, "200 \xC3\x84rger"},
    {"utf8_header", "HTTP/1.0 200 OK\r\nX: caf\xC3\xA9\r\n\r\n", "HTTP/1.0 200 OK",
     "X: caf\xC3\xA9\r\n", "", true, "200 OK"},
    // The announced length never decides what is kept.
    {"length_short", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nbody", "HTTP/1.0 200 OK",
     "Content-Length: 2\r\n", "body", true, "200 OK"},
    {"length_long", "HTTP/1.0 200 OK\r\ncontent-length:  900000\r\n\r\nbody", "HTTP/1.0 200 OK",
     "content-length:  900000\r\n", "body", true, "200 OK"},
    {"length_past_limit", "HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 99999999999999\r\n\r\nbody",
     "HTTP/1.0 200 OK", "CONTENT-LENGTH: 99999999999999\r\n", "body", true, "200 OK"},
    {"length_garbage", "HTTP/1.0 200 OK\r\nContent-Length: -5x\r\n\r\nbody", "HTTP/1.0 200 OK",
     "Content-Length: -5x\r\n", "body", true, "200 OK"},
    {"length_zero", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nbody", "HTTP/1.0 200 OK",
     "Content-Length: 0\r\n", "body", true, "200 OK"},
};

// Feeds wire as the client reads it: through feed() until the body starts,
// then straight into the body where room is offered, at most `step` bytes a
// receive.
void receiveInPlace(ResponseParser& parser, const std::string& wire, Size step)
{
    // One byte at a time, so the loop stops at the very byte that puts the parser in its body and
    // the rest can take the direct route. A wire that ends earlier leaves the second loop nothing
    // to do.
    Size at = 0;
    while (at < std::ssize(wire) && !parser.inBody()) {
        parser.feed(wire.data() + at, 1);
        ++at;
    }
    while (at < std::ssize(wire)) {
        Size n = std::min(step, std::ssize(wire) - at);
        Size room = 0;
        // bodySpace() may offer less than step, or null when it has no room to give; the bytes
        // then go through feed(), which still counts them. A room of 0 would leave n at 0 and the
        // loop turning forever, which the assertion prevents by leaving this function.
        if (char* into = parser.bodySpace(step, &room)) {
            // As the client does: no more than the room offered.
            ASSERT_GT(room, 0);
            n = std::min(n, room);
            std::memcpy(into, wire.data() + at, n);
            parser.bodyReceived(n);
        } else {
            parser.feed(wire.data() + at, n);
        }
        at += n;
    }
    // What a receive that got nothing leaves: the body as it was.
    Size room = 0;
    if (parser.bodySpace(step, &room))
        parser.bodyReceived(0);
}

class ResponseSplit : public ::testing::TestWithParam<ResponseCase> {
protected:
    // Call it after finish(). The count equals the size of the body here because no case reaches
    // the 1 MiB limit and these tests leave setBodyKept() alone; elsewhere bodyLength() can be
    // larger than body().
    void expectParsed(const ResponseParser& parser)
    {
        const ResponseCase& c = GetParam();
        EXPECT_EQ(parser.statusLine(), c.status);
        EXPECT_EQ(parser.headers(), c.headers);
        EXPECT_EQ(parser.body(), c.body);
        EXPECT_EQ(parser.statusOk(), c.ok);
        EXPECT_EQ(parser.statusDescription(), c.description);
        EXPECT_EQ(parser.hasStatusLine(), *c.status != '\0');
        EXPECT_EQ(parser.bodyLength(), std::ssize(c.body));
    }
};

TEST_P(ResponseSplit, AtOnce)
{
    ResponseParser parser(1 << 20);
    const std::string& wire = GetParam().wire;
    EXPECT_EQ(parser.feed(wire.data(), wire.size()), ResponseParser::NoOverflow);
    parser.finish();
    expectParsed(parser);
}

TEST_P(ResponseSplit, ByteByByte)
{
    ResponseParser parser(1 << 20);
    const std::string& wire = GetParam().wire;
    // &c points at the loop's own copy, which is gone on the next turn, so the parser has to take
    // the byte over before feed() returns. These cuts also split CRLF pairs and the status line
    // itself.
    for (char c : wire)
        EXPECT_EQ(parser.feed(&c, 1), ResponseParser::NoOverflow);
    parser.finish();
    expectParsed(parser);
}

TEST_P(ResponseSplit, AfterAResetOfAnEarlierResponse)
{
    ResponseParser parser(1 << 20);
    // The earlier reply fills status line, headers and body, so anything reset() left behind would
    // show in a case such as nothing, where all three must be empty.
    const std::string earlier = "HTTP/1.0 500 Bad\r\nOld: 1\r\n\r\nold body";
    parser.feed(earlier.data(), earlier.size());
    parser.finish();
    parser.reset();
    const std::string& wire = GetParam().wire;
    parser.feed(wire.data(), wire.size());
    parser.finish();
    expectParsed(parser);
}

TEST_P(ResponseSplit, ReceivedStraightIntoTheBody)
{
    for (const Size step : {1, 3, 4096}) {
        SCOPED_TRACE(step);
        ResponseParser parser(1 << 20);
        // A body of 300,000 bytes comes first, so the parser enters the case after holding a far
        // longer page. Its old bytes must not show through when a short body is then written in
        // place.
        const std::string bigger = "HTTP/1.0 200 OK\r\n\r\n" + std::string(300'000, 'o');
        parser.feed(bigger.data(), bigger.size());
        parser.finish();
        parser.reset();
        receiveInPlace(parser, GetParam().wire, step);
        parser.finish();
        expectParsed(parser);
    }
}

// The case name ends the test name, as in Responses/ResponseSplit.AtOnce/crlf. GoogleTest wants
// such names unique and made of letters, digits and underscores, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Responses, ResponseSplit, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResponseLimit, KeepsTheFirstBytesOfTheBodyAndSaysSoOnce)
{
    // The limit holds for header block and body separately: 19 bytes of header pass, and so do 7 +
    // 13 = 20 of body. X is byte 21 and raises the flag, YZ follows and raises none, yet the count
    // reaches 20 + 1 + 2 = 23.
    ResponseParser parser(20);
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n0123456"; // 19 bytes of header block
    EXPECT_EQ(parser.feed(head.data(), head.size()), ResponseParser::NoOverflow);
    EXPECT_EQ(parser.feed("789abcdefghij", 13), ResponseParser::NoOverflow);
    EXPECT_EQ(parser.feed("X", 1), ResponseParser::BodyOverflow);
    EXPECT_EQ(parser.feed("YZ", 2), ResponseParser::NoOverflow);
    parser.finish();
    EXPECT_EQ(parser.body(), "0123456789abcdefghij");
    EXPECT_EQ(parser.bodyLength(), 23);
    EXPECT_TRUE(parser.statusOk());
}

TEST(ResponseLimit, NoRoomIsOfferedPastItAndTheRestGoesThroughFeed)
{
    ResponseParser parser(64);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 500\r\n\r\n0123456";
    EXPECT_EQ(parser.feed(head.data(), head.size()), ResponseParser::NoOverflow);
    Size room = 0;
    // The 1000 bytes asked for are cut to what the limit leaves, 64 - 7 = 57, although
    // Content-Length announces 500. Once bodyReceived() has reported those 57, the limit is
    // reached and the next bodySpace() gives null.
    char* into = parser.bodySpace(1000, &room);
    ASSERT_NE(into, nullptr);
    ASSERT_EQ(room, 57);
    const std::string rest(57, 'r');
    std::memcpy(into, rest.data(), rest.size());
    parser.bodyReceived(rest.size());
    EXPECT_EQ(parser.bodySpace(1000, &room), nullptr);
    EXPECT_EQ(parser.feed("X", 1), ResponseParser::BodyOverflow);
    EXPECT_EQ(parser.feed("YZ", 2), ResponseParser::NoOverflow);
    parser.finish();
    EXPECT_EQ(parser.body(), "0123456" + rest);
}

// Every byte of the body is counted, however much of it is kept; only
// passing the limit raises the overflow.
TEST(ResponseLimit, CountsTheWholeBodyWhateverItKeeps)
{
    struct {
        const char* name;
        Size limit;
        Size keep;
        std::string length; // Content-Length header, or empty
        Size body;
    } const cases[] = {
        {"within_the_limit", 1000, 1000, "", 999},
        {"past_the_limit", 1000, 1000, "", 250'000},
        {"past_the_limit_announced", 1000, 1000, "250000", 250'000},
        {"kept_less", 1000, 10, "", 999},
        {"kept_less_announced", 1000, 10, "999", 999},
        {"kept_less_and_past_the_limit", 1000, 10, "", 250'000},
        {"kept_nothing", 1000, 0, "", 3},
        {"kept_more_than_the_limit", 1000, 5000, "", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content(static_cast<std::size_t>(c.body), '\0');
        for (Size i = 0; i < c.body; ++i)
            content[i] = static_cast<char>('a' + i % 26);
        std::string wire = "HTTP/1.0 200 OK\r\n";
        if (!c.length.empty())
            wire += "Content-Length: " + c.length + "\r\n";
        wire += "\r\n" + content;
        // Both bounds apply: keep 5000 with limit 1000 still keeps 1000 of 3000 bytes. A body
        // shorter than the bound is kept whole, as substr() stops at the end.
        const std::string kept =
            content.substr(0, static_cast<std::size_t>(std::min(c.keep, c.limit)));

        ResponseParser atOnce(c.limit);
        atOnce.setBodyKept(c.keep);
        const unsigned raised = atOnce.feed(wire.data(), wire.size());
        atOnce.finish();
        // The flag follows the limit and not setBodyKept(): 999 bytes with 10 kept raise nothing,
        // 250,000 with 10 kept raise it.
        EXPECT_EQ(raised, c.body > c.limit ? ResponseParser::BodyOverflow : 0u);
        EXPECT_EQ(atOnce.body(), kept);
        EXPECT_EQ(atOnce.bodyLength(), c.body);

        ResponseParser inPlace(c.limit);
        inPlace.setBodyKept(c.keep);
        receiveInPlace(inPlace, wire, 4096);
        inPlace.finish();
        EXPECT_EQ(inPlace.body(), kept);
        EXPECT_EQ(inPlace.bodyLength(), c.body);
        // The buffer may exceed the kept bytes by 64 at most, so 10 kept bytes of a 250,000 byte
        // page allow a capacity of 74. With nothing kept, the 1 makes the bound 65.
        EXPECT_LE(inPlace.body().capacity(), std::max<Size>(kept.size(), 1) + 64);
    }
}

// The count is 64-bit: a page past 4 GiB (fed from one chunk, kept only at
// its start) is counted to the byte.
TEST(ResponseLimit, CountsABodyPast4GiB)
{
    ResponseParser parser(1 << 20);
    parser.setBodyKept(16);
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(parser.feed(head.data(), head.size()), ResponseParser::NoOverflow);
    const std::string chunk(1 << 20, 'c');
    // This gives 2^32 / 2^20 + 1 = 4097 chunks, so the count passes what 32 bits can hold: 4097 *
    // 1,048,576 + 4 = 4,296,015,876. The first chunk exactly fills the limit and the second raises
    // the flag.
    const std::int64_t chunks = (std::int64_t{1} << 32) / std::ssize(chunk) + 1;
    unsigned raised = 0;
    for (std::int64_t i = 0; i < chunks; ++i)
        raised |= parser.feed(chunk.data(), chunk.size());
    parser.feed("tail", 4);
    parser.finish();
    EXPECT_EQ(raised, ResponseParser::BodyOverflow);
    EXPECT_EQ(parser.bodyLength(), chunks * std::ssize(chunk) + 4);
    EXPECT_EQ(parser.body(), std::string(16, 'c'));
}

// The body's buffer serves the next page, but never holds far more than the
// page it has: a large page followed by small ones must give its memory back.
struct BufferCase {
    const char* name;
    Size earlier;       // body bytes of the page before
    std::string length; // Content-Length header of this page, or empty
    Size body;          // body bytes of this page
};

// Where a case means a true length, the text must match the size: 5 << 20 is 5242880. The 60000000
// stays below the parser's limit of 64 << 20 = 67108864, so it is not the limit that holds that
// buffer down.
const BufferCase BufferCases[] = {
    {"large_then_small", 20 << 20, "", 1000},
    {"large_then_small_announced", 20 << 20, "1000", 1000},
    {"announced_far_more_than_sent", 0, "60000000", 10},
    {"small_then_large", 1000, "", 5 << 20},
    {"small_then_large_announced", 1000, "5242880", 5 << 20},
    {"same_again", 5 << 20, "5242880", 5 << 20},
};

// length is written as given and not compared with body, which lets a case announce 60000000 bytes
// and send 10.
std::string page(const std::string& length, Size body)
{
    std::string wire = "HTTP/1.0 200 OK\r\n";
    if (!length.empty())
        wire += "Content-Length: " + length + "\r\n";
    return wire + "\r\n" + std::string(body, 'b');
}

TEST(ResponseBuffer, NeverHoldsFarMoreThanThePage)
{
    for (const BufferCase& c : BufferCases) {
        SCOPED_TRACE(c.name);
        ResponseParser parser(64 << 20);
        if (c.earlier > 0) {
            const std::string earlier = page(std::to_string(c.earlier), c.earlier);
            receiveInPlace(parser, earlier, 256 * 1024);
            parser.finish();
            parser.reset();
        }
        receiveInPlace(parser, page(c.length, c.body), 256 * 1024);
        parser.finish();
        ASSERT_EQ(parser.body(), std::string(c.body, 'b'));
        const Size spare = parser.body().capacity() - c.body;
        // Small pages may leave up to 1 MiB spare, larger ones as much as they hold: 1000 bytes
        // after a 20 MiB page may leave 1,048,576, a 5 MiB page another 5 MiB.
        EXPECT_LE(spare, std::max<Size>(c.body, 1 << 20));
        // A page that told its true length needs one buffer of that size.
        if (c.length == std::to_string(c.body)) {
            EXPECT_LT(spare, 4096);
        }
    }
}

// The texts of a reply with megabytes of header lines are not held on to
// once the next reply starts.
TEST(ResponseBuffer, LongHeaderLinesGiveTheirMemoryBackAtTheNextReply)
{
    ResponseParser parser(64 << 20);
    const std::string wire = "HTTP/1.0 200 " + std::string(3 << 20, 's') +
                             "\r\nX: " + std::string(3 << 20, 'h') + "\r\n\r\nbody";
    for (Size at = 0; at < std::ssize(wire); at += 65536)
        parser.feed(wire.data() + at, std::min<Size>(65536, std::ssize(wire) - at));
    parser.finish();
    // The 5 is the three bytes before the long value plus its CRLF. Without this check the
    // capacities below could be small simply because the text had not been stored.
    ASSERT_EQ(std::ssize(parser.headers()), (3 << 20) + 5);
    parser.reset();
    // Emptying a std::string usually leaves its capacity alone, so reset() has to do more than
    // clear the texts to pass.
    EXPECT_LT(parser.statusLine().capacity(), 4096u);
    EXPECT_LT(parser.headers().capacity(), 4096u);
}

TEST(ResponseLimit, AnEndlessHeaderBlockIsDroppedButItsEndStillFound)
{
    // The first two lines take 17 + 10 = 27 of the 32 bytes. The line of x runs past the limit,
    // and from there header text is dropped, More: 2 included, while the complete lines before it
    // stay. The second run of x is silent because the overflow is told once. The body is measured
    // on its own, so its 4 bytes raise nothing.
    ResponseParser parser(32);
    const std::string first = "HTTP/1.0 200 OK\r\nShort: 1\r\n";
    EXPECT_EQ(parser.feed(first.data(), first.size()), ResponseParser::NoOverflow);
    const std::string endless(100, 'x');
    EXPECT_EQ(parser.feed(endless.data(), endless.size()), ResponseParser::HeaderOverflow);
    EXPECT_EQ(parser.feed(endless.data(), endless.size()), ResponseParser::NoOverflow);
    const std::string rest = "\r\nMore: 2\r\n\r\nbody";
    EXPECT_EQ(parser.feed(rest.data(), rest.size()), ResponseParser::NoOverflow);
    parser.finish();
    EXPECT_EQ(parser.statusLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(parser.headers(), "Short: 1\r\n");
    EXPECT_EQ(parser.body(), "body");
}

// Long lines are decoded piece by piece as they arrive; whatever the reads
// cut, a line reads as UTF-8 when all of it is valid, else all of it as Latin-1.
struct LongLineCase {
    const char* name;
    std::string status; // the status line, without its line end
    std::string header; // one header line, without its line end
    bool utf8;          // whether both are valid UTF-8
};

void PrintTo(const LongLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A byte from 0x80 up becomes two, so 0xE9 turns into 0xC3 0xA9, while ASCII stays as it is.
std::string latin1AsUtf8(const std::string& bytes)
{
    std::string text;
    appendLatin1AsUtf8(text, bytes);
    return text;
}

// Gives whole copies, rounded down: 1000 bytes of a 12-byte piece make 83 copies, 996 bytes. piece
// must not be empty, as its size is the divisor.
std::string repeated(const std::string& piece, Size bytes)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes));
    for (Size i = 0; i < bytes / std::ssize(piece); ++i)
        out += piece;
    return out;
}

// é, €, 😀: sequences of 2, 3 and 4 bytes, at every offset of a read.
const std::string Mixed = "ab\xC3\xA9"
                          "c\xE2\x82\xAC"
                          "\xF0\x9F\x98\x80";

// Mixed is 12 bytes long and has to be defined above this table, which reads it while the file's
// static objects are set up in order. A CR at the end of a header here is part of its text: with
// the CRLF the test adds, the wire reads CR CR LF, and just the last two are the line end.
const LongLineCase LongLines[] = {
    {"valid_sequences_split_by_reads", "HTTP/1.0 200 " + repeated(Mixed, 150'000),
     "X: " + repeated(Mixed, 1'500'000), true},
    {"invalid_after_many_valid_reads", "HTTP/1.0 200 OK",
     "X: " + repeated(Mixed, 1'500'000) + "\xFF" + repeated(Mixed, 1000), false},
    {"ascii_then_invalid", "HTTP/1.0 200 OK",
     "X: " + std::string(1'500'000, 'a') + "\xE9" + repeated(Mixed, 1000), false},
    {"status_invalid_at_its_end", "HTTP/1.0 200 " + repeated(Mixed, 150'000) + "\xE9", "X: 1",
     false},
    {"sequence_cut_by_the_line_end", "HTTP/1.0 200 OK",
     "X: " + repeated(Mixed, 100'000) + "\xF0\x9F\x98", false},
    {"stray_continuation_bytes", "HTTP/1.0 200 OK",
     "X: " + repeated(Mixed, 100'000) + "\x80\x80\x80\x80\x80" + Mixed, false},
    {"lead_byte_before_a_cr", "HTTP/1.0 200 OK", "X: " + repeated(Mixed, 100'000) + "\xC3\r",
     false},
    {"cr_and_bom_inside", "HTTP/1.0 200 OK",
     "X: " + repeated(Mixed + "\r\xEF\xBB\xBF", 100'000) + "\r", true},
};

class ResponseLongLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(ResponseLongLine, ReadsAsAWholeHowEverItArrives)
{
    const LongLineCase& c = GetParam();
    const std::string wire = c.status + "\r\n" + c.header + "\r\nNext: 2\r\n\r\nbody";
    // The flag covers both lines, though a bad byte spoils only its own. That works because in the
    // false cases the other line is plain ASCII, which reads the same either way.
    const auto text = [&](const std::string& bytes) {
        return c.utf8 ? bytes : latin1AsUtf8(bytes);
    };
    const std::string status = text(c.status);
    const std::string headers = text(c.header) + "\r\nNext: 2\r\n";
    // Steps 1, 5 and 7 share no factor with the 12 bytes of Mixed, so over a long line their cuts
    // fall at each offset within it, inside the multi-byte sequences too. 1 << 30 is longer than
    // any wire here and delivers it in one feed().
    for (const Size step : {1, 2, 3, 5, 7, 4096, 65536, 1 << 30}) {
        SCOPED_TRACE(step);
        ResponseParser parser(64 << 20);
        for (Size at = 0; at < std::ssize(wire); at += step) {
            ASSERT_EQ(parser.feed(wire.data() + at, std::min(step, std::ssize(wire) - at)),
                      ResponseParser::NoOverflow);
        }
        parser.finish();
        // Not EXPECT_EQ: a failure would print megabytes.
        EXPECT_TRUE(parser.statusLine() == status);
        EXPECT_TRUE(parser.headers() == headers);
        EXPECT_EQ(parser.body(), "body");
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, ResponseLongLine, ::testing::ValuesIn(LongLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that passes the limit after part of it was decoded leaves none of
// its text behind.
TEST(ResponseLimit, ALongLinePastItLeavesNothingOfItself)
{
    // These 3,000,000 bytes meet a limit of 2 << 20 = 2,097,152, so much of the line has arrived
    // before it is dropped. Header lines after it go too, but the complete A: 1 ahead of the long
    // header stays.
    const std::string tooLong = repeated(Mixed, 3'000'000);
    struct {
        const char* name;
        std::string wire;
        const char* status;
        const char* headers;
    } const cases[] = {
        {"status_line", "HTTP/1.0 200 " + tooLong + "\r\nA: 1\r\n\r\n", "", ""},
        {"header_line", "HTTP/1.0 200 OK\r\nA: 1\r\nX: " + tooLong + "\r\nB: 2\r\n\r\n",
         "HTTP/1.0 200 OK", "A: 1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseParser parser(2 << 20);
        unsigned raised = 0;
        for (Size at = 0; at < std::ssize(c.wire); at += 4096)
            raised |=
                parser.feed(c.wire.data() + at, std::min<Size>(4096, std::ssize(c.wire) - at));
        parser.finish();
        // Comparing the collected flags for equality also rules out a BodyOverflow along the way.
        EXPECT_EQ(raised, ResponseParser::HeaderOverflow);
        EXPECT_EQ(parser.statusLine(), c.status);
        EXPECT_EQ(parser.headers(), c.headers);
    }
}

TEST(CoreServerText, IsTheBytesWhereValidUtf8ElseLatin1)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // One bad sequence turns the whole text to Latin-1. In surrogate, 0xED 0xA0 0x80 has the shape
    // of a three-byte sequence but encodes a surrogate, which UTF-8 forbids, so three bytes become
    // six. Bytes 0x80 to 0xBF get the lead byte 0xC2, and 0xC0 to 0xFF get 0xC3. The zero_byte
    // case gives its length of 3, since the literal alone would end after the a.
    const Case cases[] = {
        {"ascii", "abc", "abc"},
        {"utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bom_kept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"latin1", "caf\xE9", "caf\xC3\xA9"},
        {"latin1_edges", "\x80\xBF\xC0\xFF", "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF"},
        {"cut_sequence", "\xC3", "\xC3\x83"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"zero_byte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serverText(c.bytes), c.text);
    }
}

} // namespace
} // namespace tevrin::test
