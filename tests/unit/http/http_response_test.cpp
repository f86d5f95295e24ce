/*
 * Runs ResponseParser, the incremental reader of HTTP responses, over byte strings and compares
 * what it reports with expected values. A parser takes bytes through feed(), or through
 * bodySpace() and bodyReceived() once the body has begun; finish() ends the input, the accessors
 * are read after that, and reset() readies the parser for the next response. Table-driven suites
 * deliver the same wires whole, in small cuts, after an earlier response and straight into the
 * body buffer, and expect equal results. The remaining tests cover the size limit given to the
 * constructor, the kept part of the body, buffer capacity and text decoding.
 */
#include "idlewatch/http/http_response.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

// One wire and everything the parser must report for it after finish(). The expected texts are
// UTF-8, since they are compared with toStdString(), so a Latin-1 byte C4 on the wire appears here
// as C3 84.
struct ResponseCase {
    const char* name;
    // A plain literal converted to QByteArray ends at its first NUL; wires that contain one must
    // be joined from QByteArray pieces, as binary_body does.
    QByteArray wire;
    // Empty means that no status line is expected; expectParsed() derives the hasStatusLine()
    // check from it. The line may lack its line end: "HTTP/1.0 200" alone still counts, while
    // "HTTP/1.0 50" does not and becomes the body.
    const char* status;
    // Each header line ends in CR LF here, whatever ended it on the wire: "A: 1\n" is expected as
    // "A: 1\r\n", and a last line cut off by the end of input gets its line end too. The body is
    // not normalized in this way.
    const char* headers;
    QByteArray body;
    // True for the 200 and 204 rows; false for 101, 301 and 404, and whenever there is no status
    // line.
    bool ok;
    const char* description;
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside the type. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The values include NUL, CR and LF, so a body treated as text or as a C string would be cut or
// altered. In binary_body two runs with a blank line between them make 256 + 4 + 256 = 516 bytes,
// which shows that a later blank line does not split the body again.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Each row runs through all four ResponseSplit tests, so its expectation must hold however the
// wire is cut. Rows that lack a valid status line expect the whole wire back as body, except that
// interim replies already passed over are left out: after "100 Continue" and its blank line,
// "<p>x</p>" alone remains. An interim reply cut off within its own headers is reported as the
// response itself.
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
void receiveInPlace(ResponseParser& parser, const QByteArray& wire, qsizetype step)
{
    // The head goes in one byte at a time so that feeding stops exactly where inBody() turns true.
    // A larger read could carry the first body bytes through feed() and leave less for the direct
    // path under test.
    qsizetype at = 0;
    while (at < wire.size() && !parser.inBody()) {
        parser.feed(wire.constData() + at, 1);
        ++at;
    }
    while (at < wire.size()) {
        qsizetype n = std::min(step, wire.size() - at);
        qsizetype room = 0;
        // A null return means that no direct room is offered, and the same bytes then go through
        // feed(). Otherwise room may be smaller than step, so n shrinks and the loop asks again
        // for the rest. With step 3 and plenty of room, "body" arrives as "bod" and then "y".
        if (char* into = parser.bodySpace(step, &room)) {
            // As the client does: no more than the room offered.
            ASSERT_GT(room, 0);
            n = std::min(n, room);
            std::memcpy(into, wire.constData() + at, n);
            parser.bodyReceived(n);
        } else {
            parser.feed(wire.constData() + at, n);
        }
        at += n;
    }
    // What a receive that got nothing leaves: the body as it was.
    qsizetype room = 0;
    if (parser.bodySpace(step, &room))
        parser.bodyReceived(0);
}

class ResponseSplit : public ::testing::TestWithParam<ResponseCase> {
protected:
    // Call it after finish(), since a last line without a line end is settled only when the input
    // is known to be over. The body length must equal the body size here because these wires stay
    // far below the 1 MiB limit, so nothing is dropped.
    void expectParsed(const ResponseParser& parser)
    {
        const ResponseCase& c = GetParam();
        EXPECT_EQ(parser.statusLine().toStdString(), c.status);
        EXPECT_EQ(parser.headers().toStdString(), c.headers);
        EXPECT_EQ(parser.body(), c.body);
        EXPECT_EQ(parser.statusOk(), c.ok);
        EXPECT_EQ(parser.statusDescription().toStdString(), c.description);
        EXPECT_EQ(parser.hasStatusLine(), *c.status != '\0');
        EXPECT_EQ(parser.bodyLength(), c.body.size());
    }
};

TEST_P(ResponseSplit, AtOnce)
{
    ResponseParser parser(1 << 20);
    const QByteArray& wire = GetParam().wire;
    EXPECT_EQ(parser.feed(wire.constData(), wire.size()), ResponseParser::NoOverflow);
    parser.finish();
    expectParsed(parser);
}

// Puts a cut between every two bytes: between CR and LF, inside the status code and between an
// interim reply and the final one. The parser must carry its state over each of them.
TEST_P(ResponseSplit, ByteByByte)
{
    ResponseParser parser(1 << 20);
    const QByteArray& wire = GetParam().wire;
    for (char c : wire)
        EXPECT_EQ(parser.feed(&c, 1), ResponseParser::NoOverflow);
    parser.finish();
    expectParsed(parser);
}

// The earlier response leaves a status, a header and a body behind. Anything that survives reset()
// shows at once in rows such as "nothing", where every text is expected empty and statusOk()
// false.
TEST_P(ResponseSplit, AfterAResetOfAnEarlierResponse)
{
    ResponseParser parser(1 << 20);
    const QByteArray earlier = "HTTP/1.0 500 Bad\r\nOld: 1\r\n\r\nold body";
    parser.feed(earlier.constData(), earlier.size());
    parser.finish();
    parser.reset();
    const QByteArray& wire = GetParam().wire;
    parser.feed(wire.constData(), wire.size());
    parser.finish();
    expectParsed(parser);
}

// The response before this one fills the body with 300,000 bytes of 'o', so a buffer carried over
// reset() holds old content and is larger than these rows need. A wrong length after a direct
// write would let some of those letters show in body().
TEST_P(ResponseSplit, ReceivedStraightIntoTheBody)
{
    for (const qsizetype step : {1, 3, 4096}) {
        SCOPED_TRACE(step);
        ResponseParser parser(1 << 20);
        const QByteArray bigger = "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(300'000, 'o');
        parser.feed(bigger.constData(), bigger.size());
        parser.finish();
        parser.reset();
        receiveInPlace(parser, GetParam().wire, step);
        parser.finish();
        expectParsed(parser);
    }
}

// The row name becomes part of the test name, so names must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Responses, ResponseSplit, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit counts body bytes here, not the header block: 7 + 13 = 20 bytes fit exactly and raise
// nothing. "X" is byte 21 and raises the overflow; "YZ" is dropped as well, but the flag is not
// raised again. The length still counts all 7 + 13 + 1 + 2 = 23 bytes.
TEST(ResponseLimit, KeepsTheFirstBytesOfTheBodyAndSaysSoOnce)
{
    ResponseParser parser(20);
    const QByteArray head = "HTTP/1.0 200 OK\r\n\r\n0123456"; // 19 bytes of header block
    EXPECT_EQ(parser.feed(head.constData(), head.size()), ResponseParser::NoOverflow);
    EXPECT_EQ(parser.feed("789abcdefghij", 13), ResponseParser::NoOverflow);
    EXPECT_EQ(parser.feed("X", 1), ResponseParser::BodyOverflow);
    EXPECT_EQ(parser.feed("YZ", 2), ResponseParser::NoOverflow);
    parser.finish();
    EXPECT_EQ(parser.body(), "0123456789abcdefghij");
    EXPECT_EQ(parser.bodyLength(), 23);
    EXPECT_TRUE(parser.statusOk());
}

// Of the 64 bytes allowed, 7 came with the head, so 57 are offered although the caller asks for
// 1000 and the header announces 500. Once they are filled, bodySpace() returns null, and the first
// byte past the limit has to go through feed() to raise the overflow.
TEST(ResponseLimit, NoRoomIsOfferedPastItAndTheRestGoesThroughFeed)
{
    ResponseParser parser(64);
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: 500\r\n\r\n0123456";
    EXPECT_EQ(parser.feed(head.constData(), head.size()), ResponseParser::NoOverflow);
    qsizetype room = 0;
    char* into = parser.bodySpace(1000, &room);
    ASSERT_NE(into, nullptr);
    ASSERT_EQ(room, 57);
    const QByteArray rest(57, 'r');
    std::memcpy(into, rest.constData(), rest.size());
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
        // limit decides when the overflow is raised, keep how much of the body is stored; the
        // smaller of the two bounds body(). With a limit of 1000 and a keep of 10, a body of 999
        // bytes raises nothing, keeps 10 bytes and reports a length of 999.
        const char* name;
        qsizetype limit;
        qsizetype keep;
        QByteArray length; // Content-Length header, or empty
        qsizetype body;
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
        QByteArray content(c.body, Qt::Uninitialized);
        // A running alphabet makes a shifted or repeated piece visible, which a single repeated
        // letter would hide.
        for (qsizetype i = 0; i < c.body; ++i)
            content[i] = static_cast<char>('a' + i % 26);
        QByteArray wire = "HTTP/1.0 200 OK\r\n";
        if (!c.length.isEmpty())
            wire += "Content-Length: " + c.length + "\r\n";
        wire += "\r\n" + content;
        const QByteArray kept = content.left(std::min(c.keep, c.limit));

        // setBodyKept() comes before the first byte, so that nothing beyond the kept part has been
        // stored yet. The single feed() returns flags for all it was given, so a row within the
        // limit expects exactly 0.
        ResponseParser atOnce(c.limit);
        atOnce.setBodyKept(c.keep);
        const unsigned raised = atOnce.feed(wire.constData(), wire.size());
        atOnce.finish();
        EXPECT_EQ(raised, c.body > c.limit ? ResponseParser::BodyOverflow : 0u);
        EXPECT_EQ(atOnce.body(), kept);
        EXPECT_EQ(atOnce.bodyLength(), c.body);

        ResponseParser inPlace(c.limit);
        inPlace.setBodyKept(c.keep);
        receiveInPlace(inPlace, wire, 4096);
        inPlace.finish();
        EXPECT_EQ(inPlace.body(), kept);
        EXPECT_EQ(inPlace.bodyLength(), c.body);
        // Keeping little must also allocate little: 10 kept bytes of a 250,000 byte body may hold
        // a capacity of at most 74, and an empty body at most 65.
        EXPECT_LE(inPlace.body().capacity(), std::max<qsizetype>(kept.size(), 1) + 64);
    }
}

// The count is 64-bit: a page past 4 GiB (fed from one chunk, kept only at
// its start) is counted to the byte.
TEST(ResponseLimit, CountsABodyPast4GiB)
{
    ResponseParser parser(1 << 20);
    parser.setBodyKept(16);
    const QByteArray head = "HTTP/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(parser.feed(head.constData(), head.size()), ResponseParser::NoOverflow);
    const QByteArray chunk(1 << 20, 'c');
    // 2^32 / 2^20 + 1 = 4097 chunks, or 4,296,015,872 bytes, and the tail adds 4. A 32-bit count
    // would have wrapped round to 1,048,580. The first chunk exactly fills the 1 MiB limit, so the
    // overflow comes with the second.
    const qint64 chunks = (qint64{1} << 32) / chunk.size() + 1;
    unsigned raised = 0;
    for (qint64 i = 0; i < chunks; ++i)
        raised |= parser.feed(chunk.constData(), chunk.size());
    parser.feed("tail", 4);
    parser.finish();
    EXPECT_EQ(raised, ResponseParser::BodyOverflow);
    EXPECT_EQ(parser.bodyLength(), chunks * chunk.size() + 4);
    EXPECT_EQ(parser.body(), QByteArray(16, 'c'));
}

// The body's buffer serves the next page, but never holds far more than the
// page it has: a large page followed by small ones must give its memory back.
struct BufferCase {
    const char* name;
    qsizetype earlier; // body bytes of the page before
    QByteArray length; // Content-Length header of this page, or empty
    qsizetype body;    // body bytes of this page
};

// Some rows have to shrink a buffer, others have to grow it, with and without an announced length.
// The announced 60,000,000 lies below the test's 64 MiB limit, so the limit alone does not stop
// the parser from reserving it for 10 bytes.
const BufferCase BufferCases[] = {
    {"large_then_small", 20 << 20, "", 1000},
    {"large_then_small_announced", 20 << 20, "1000", 1000},
    {"announced_far_more_than_sent", 0, "60000000", 10},
    {"small_then_large", 1000, "", 5 << 20},
    {"small_then_large_announced", 1000, "5242880", 5 << 20},
    {"same_again", 5 << 20, "5242880", 5 << 20},
};

QByteArray page(const QByteArray& length, qsizetype body)
{
    QByteArray wire = "HTTP/1.0 200 OK\r\n";
    if (!length.isEmpty())
        wire += "Content-Length: " + length + "\r\n";
    return wire + "\r\n" + QByteArray(body, 'b');
}

TEST(ResponseBuffer, NeverHoldsFarMoreThanThePage)
{
    for (const BufferCase& c : BufferCases) {
        SCOPED_TRACE(c.name);
        ResponseParser parser(64 << 20);
        // The earlier page announces its true length and goes through the same direct path;
        // reset() then hands the parser, with whatever buffer it retains, to the page under test.
        if (c.earlier > 0) {
            const QByteArray earlier = page(QByteArray::number(c.earlier), c.earlier);
            receiveInPlace(parser, earlier, 256 * 1024);
            parser.finish();
            parser.reset();
        }
        receiveInPlace(parser, page(c.length, c.body), 256 * 1024);
        parser.finish();
        ASSERT_EQ(parser.body(), QByteArray(c.body, 'b'));
        // Spare room may reach the body's own size, as growth by doubling needs, or 1 MiB for
        // smaller bodies. For 1000 bytes after a page of 20 MiB, holding on to the old buffer
        // would exceed that about twentyfold.
        const qsizetype spare = parser.body().capacity() - c.body;
        EXPECT_LE(spare, std::max<qsizetype>(c.body, 1 << 20));
        // A page that told its true length needs one buffer of that size.
        if (c.length == QByteArray::number(c.body)) {
            EXPECT_LT(spare, 4096);
        }
    }
}

// The first feed is 17 + 10 = 27 bytes, within the limit of 32. The 100 bytes that follow pass it
// and raise the overflow; the next 100 do not raise it again. "More: 2" is short but is dropped
// too, because nothing more is stored once the block has overflowed. Line ends are still followed,
// so the blank line starts the body.
TEST(ResponseLimit, AnEndlessHeaderBlockIsDroppedButItsEndStillFound)
{
    ResponseParser parser(32);
    const QByteArray first = "HTTP/1.0 200 OK\r\nShort: 1\r\n";
    EXPECT_EQ(parser.feed(first.constData(), first.size()), ResponseParser::NoOverflow);
    const QByteArray endless(100, 'x');
    EXPECT_EQ(parser.feed(endless.constData(), endless.size()), ResponseParser::HeaderOverflow);
    EXPECT_EQ(parser.feed(endless.constData(), endless.size()), ResponseParser::NoOverflow);
    const QByteArray rest = "\r\nMore: 2\r\n\r\nbody";
    EXPECT_EQ(parser.feed(rest.constData(), rest.size()), ResponseParser::NoOverflow);
    parser.finish();
    EXPECT_EQ(parser.statusLine().toStdString(), "HTTP/1.0 200 OK");
    EXPECT_EQ(parser.headers().toStdString(), "Short: 1\r\n");
    EXPECT_EQ(parser.body(), "body");
}

// Long lines are decoded piece by piece as they arrive; whatever the reads
// cut, a line reads as UTF-8 when all of it is valid, else all of it as Latin-1.
struct LongLineCase {
    const char* name;
    QByteArray status; // the status line, without its line end
    QByteArray header; // one header line, without its line end
    // One flag serves both lines because, in the rows where it is false, the line that is not
    // broken is pure ASCII and reads the same either way.
    bool utf8;         // whether both are valid UTF-8
};

void PrintTo(const LongLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Rounds down to whole pieces, so a sequence is never cut by the repetition itself: Mixed is 12
// bytes long, and 100,000 bytes give 8333 copies or 99,996 bytes.
QByteArray repeated(const QByteArray& piece, qsizetype bytes)
{
    return piece.repeated(bytes / piece.size());
}

// é, €, 😀: sequences of 2, 3 and 4 bytes, at every offset of a read.
const QByteArray Mixed = "ab\xC3\xA9"
                         "c\xE2\x82\xAC"
                         "\xF0\x9F\x98\x80";

// Must stay below Mixed, since the objects of one file are initialized in the order of their
// definition. Several rows place the invalid byte after many reads of valid text, so text already
// decoded as UTF-8 has to be read again as Latin-1. The two rows that end in a CR get another CR
// LF on the wire, and just one CR belongs to the line end.
const LongLineCase LongLines[] = {
    {"valid_sequences_split_by_reads", "HTTP/1.0 200 " + repeated(Mixed, 150'000),
     "X: " + repeated(Mixed, 1'500'000), true},
    {"invalid_after_many_valid_reads", "HTTP/1.0 200 OK",
     "X: " + repeated(Mixed, 1'500'000) + "\xFF" + repeated(Mixed, 1000), false},
    {"ascii_then_invalid", "HTTP/1.0 200 OK",
     "X: " + QByteArray(1'500'000, 'a') + "\xE9" + repeated(Mixed, 1000), false},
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

// Steps of 5 and 7 share no factor with the 12 bytes of Mixed, so their cuts fall at each offset
// within it in turn; 1 << 30 exceeds the wire and delivers it in one feed. The limit of 64 MiB
// keeps overflow out of the matter.
TEST_P(ResponseLongLine, ReadsAsAWholeHowEverItArrives)
{
    const LongLineCase& c = GetParam();
    const QByteArray wire = c.status + "\r\n" + c.header + "\r\nNext: 2\r\n\r\nbody";
    const auto text = [&](const QByteArray& bytes) {
        return c.utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    };
    const QString status = text(c.status);
    const QString headers = text(c.header) + QStringLiteral("\r\nNext: 2\r\n");
    for (const qsizetype step : {1, 2, 3, 5, 7, 4096, 65536, 1 << 30}) {
        SCOPED_TRACE(step);
        ResponseParser parser(64 << 20);
        for (qsizetype at = 0; at < wire.size(); at += step) {
            ASSERT_EQ(parser.feed(wire.constData() + at, std::min(step, wire.size() - at)),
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
    // 3,000,000 bytes against a limit of 2,097,152, fed 4096 at a time, so hundreds of reads are
    // taken in before the limit is passed. Lines completed earlier stay, which is why "A: 1"
    // survives in the second row; the broken line and those after it are dropped. When the status
    // line itself is too long, both texts stay empty.
    const QByteArray tooLong = repeated(Mixed, 3'000'000);
    struct {
        const char* name;
        QByteArray wire;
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
        for (qsizetype at = 0; at < c.wire.size(); at += 4096)
            raised |=
                parser.feed(c.wire.constData() + at, std::min<qsizetype>(4096, c.wire.size() - at));
        parser.finish();
        EXPECT_EQ(raised, ResponseParser::HeaderOverflow);
        EXPECT_EQ(parser.statusLine().toStdString(), c.status);
        EXPECT_EQ(parser.headers().toStdString(), c.headers);
    }
}

// The length is passed explicitly and decides where the text ends. A lone C3 is an unfinished
// sequence and so reads as Latin-1, while a leading byte order mark is kept in the text as U+FEFF.
TEST(ResponseText, IsUtf8WhereValidElseLatin1)
{
    EXPECT_EQ(ResponseParser::decodeText("a\xC3\xA9", 3), QStringLiteral(u"a\u00E9"));
    EXPECT_EQ(ResponseParser::decodeText("a\xE9", 2), QStringLiteral(u"a\u00E9"));
    EXPECT_EQ(ResponseParser::decodeText("\xEF\xBB\xBFx", 4), QStringLiteral(u"\uFEFFx"));
    EXPECT_EQ(ResponseParser::decodeText("\xC3", 1), QStringLiteral(u"\u00C3"));
    EXPECT_EQ(ResponseParser::decodeText("", 0), QString());
}

} // namespace
} // namespace tevrin::test
