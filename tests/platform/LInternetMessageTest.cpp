// Received messages in pieces: status lines, header blocks, fields, and bodies that outgrow
// memory.

#include <gtest/gtest.h>

#include <string>

#include "platform/framework/LStream.h"
#include "platform/net/LDynamicBuffer.h"
#include "platform/net/LInternetMessage.h"
#include "tests/support/TemporaryProfile.h"

// Every case is fed to a response that already holds a good 301 line, which tells the outcomes
// apart: 301 means the old code was kept, 0 means a code was looked for and could not be read. The
// stored line loses its LF and anything after it but keeps a CR, and extra blanks before the code
// are skipped.
TEST(LHTTPResponse, TakesTheCodeAfterTheFirstBlank) {
    struct Case {
        const char* line;
        SInt32 code;
        const char* statusLine;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200, "HTTP/1.1 200 OK\r"},
        {"HTTP/1.0 404 Not Found\nrest", 404, "HTTP/1.0 404 Not Found"},
        {"HTTP/1.1 200 OK", 301, "HTTP/1.1 301 Moved"},  // no LF: nothing changes
        {"NOBLANK\n", 301, "NOBLANK"},                   // no blank: the code stays
        {"HTTP/1.1 abc\n", 0, "HTTP/1.1 abc"},
        {"HTTP/1.1 204\r\n", 204, "HTTP/1.1 204\r"},
        {"HTTP/1.1  302 Found\n", 302, "HTTP/1.1  302 Found"},
        // Codes that cannot be read are none: no sign, no overflow, three digits exactly.
        {"HTTP/1.0 -200 X\n", 0, "HTTP/1.0 -200 X"},
        {"HTTP/1.1 99999999999999999999 X\n", 0, "HTTP/1.1 99999999999999999999 X"},
        {"HTTP/1.1 2000 X\n", 0, "HTTP/1.1 2000 X"},
        {"HTTP/1.1 20x\n", 0, "HTTP/1.1 20x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LHTTPResponse response;
        response.SetResponse("HTTP/1.1 301 Moved\n");
        response.SetResponse(c.line);
        EXPECT_EQ(response.GetResponseCode(), c.code);
        EXPECT_EQ(response.GetResponse(), c.statusLine);
    }
    LHTTPResponse response;
    response.SetResponse("HTTP/1.1 500 Error\n");
    response.ResetResponse();
    EXPECT_EQ(response.GetResponseCode(), 0);
}

TEST(LInternetMessage, HeaderBlockCompletesAcrossPieces) {
    LInternetMessage message;
    LDynamicBuffer raw;
    // The cuts fall in awkward places: the first comes before a continuation line, so X-Long is
    // not yet complete, and the second splits the CR from the LF of the empty line that closes the
    // block.
    const std::string pieces[] = {"Content-Type: text/html\r\nX-Long: a\r\n", " b\r\nContent-Length:  5 \r\n\r",
                                  "\nhel", "lo"};
    raw.Append(pieces[0].data(), SInt64(pieces[0].size()));
    message.SetPartialMessage(raw);
    EXPECT_FALSE(message.HasCustomHeader());
    EXPECT_EQ(raw.GetBufferLength(), SInt64(pieces[0].size()));  // kept for the next try
    // The second piece still leaves the block open, the third closes it and brings the first body
    // bytes, and the last goes straight to the body, giving "hel" plus "lo".
    for (size_t i = 1; i < 4; ++i) {
        raw.Append(pieces[i].data(), SInt64(pieces[i].size()));
        message.SetPartialMessage(raw);
    }
    ASSERT_TRUE(message.HasCustomHeader());
    EXPECT_EQ(raw.GetBufferLength(), 0);
    EXPECT_EQ(message.GetInternalMessageBody().GetBytes(), "hello");
    EXPECT_EQ(message.GetArbitraryField("content-type"), "text/html");
    EXPECT_EQ(message.GetArbitraryField("Content-Length"), "5");
    // The line break and the blank that starts the next line are folded into one blank.
    EXPECT_EQ(message.GetArbitraryField("X-Long"), "a b");
    // A name has to match in full: "Content" begins two of the fields but finds neither.
    EXPECT_EQ(message.GetArbitraryField("Content"), std::nullopt);
    // The header string keeps the bytes as received, with the folding, the extra blanks and the
    // closing empty line, while the field lookups above return tidied values.
    EXPECT_EQ(message.GetInternalHeaderString(),
              "Content-Type: text/html\r\nX-Long: a\r\n b\r\nContent-Length:  5 \r\n\r\n");
}

TEST(LInternetMessage, BareLineEndsAndEmptyHeadersAreAccepted) {
    LInternetMessage bare;
    LDynamicBuffer raw;
    raw.Append("A: 1\n\nbody", 10);
    bare.SetPartialMessage(raw);
    EXPECT_EQ(bare.GetArbitraryField("a"), "1");
    EXPECT_EQ(bare.GetInternalMessageBody().GetBytes(), "body");

    // What a reader appends when the peer closed before any header: a block without fields.
    LInternetMessage empty;
    // The same buffer is used again, which works because the first message took everything out of
    // it.
    raw.Append("\r\n\r\nx", 5);
    empty.SetPartialMessage(raw);
    EXPECT_TRUE(empty.HasCustomHeader());
    EXPECT_EQ(empty.GetArbitraryField("x"), std::nullopt);
    EXPECT_EQ(empty.GetInternalMessageBody().GetBytes(), "x");
}

TEST(LInternetMessage, ContinuationLinesOfBlanksAloneAddNothing) {
    // Such a line once ended the reader with an uncaught exception when the field before it was
    // asked for.
    LInternetMessage message;
    LDynamicBuffer raw;
    // A line of blanks is a continuation, not the empty line that ends the block, so B is still
    // found after two of them. Neither leaves an extra blank behind: A gives "1 continued" and B
    // gives "2".
    const std::string block = "A: 1\r\n\t \t\r\n  continued\r\nB: 2\r\n \r\n\r\n";
    raw.Append(block.data(), SInt64(block.size()));
    message.SetPartialMessage(raw);
    ASSERT_TRUE(message.HasCustomHeader());
    EXPECT_EQ(message.GetArbitraryField("A"), "1 continued");
    EXPECT_EQ(message.GetArbitraryField("B"), "2");
    EXPECT_EQ(message.GetArbitraryField("C"), std::nullopt);
}

TEST(LDynamicBuffer, MovesToATemporaryFileBeyondItsLimit) {
    TemporaryProfile profile;
    // The first 40 bytes fit the limit of 64, but the second 40 would make 80, so that append
    // causes the move to the file.
    LDynamicBuffer buffer(64);
    const std::string first(40, 'a');
    const std::string second(40, 'b');
    std::string spill;
    EXPECT_EQ(buffer.ViewBytes(spill), "");
    buffer.Append(first.data(), SInt64(first.size()));
    EXPECT_TRUE(buffer.IsInMemory());
    char start[10];
    buffer.GetBufferStream()->ReadData(start, sizeof start);  // a reader's marker survives the move
    EXPECT_EQ(buffer.GetBytes(), first);
    EXPECT_EQ(buffer.ViewBytes(spill), first);
    EXPECT_TRUE(spill.empty());  // seen in place
    buffer.Append(second.data(), SInt64(second.size()));
    EXPECT_FALSE(buffer.IsInMemory());
    EXPECT_EQ(buffer.GetBufferLength(), 80);
    EXPECT_EQ(buffer.GetBufferStream()->GetMarker(), 10);
    // GetBytes returns the whole content, not just what follows the marker, and leaves the marker
    // at 10.
    EXPECT_EQ(buffer.GetBytes(), first + second);
    EXPECT_EQ(buffer.ViewBytes(spill), first + second);
    // Bytes kept in a file cannot be seen in place, so ViewBytes reads them into the caller's
    // string, which stayed empty while the buffer was in memory.
    EXPECT_EQ(spill, first + second);
    EXPECT_EQ(buffer.GetBufferStream()->GetMarker(), 10);
    buffer.ResetBuffer();
    EXPECT_TRUE(buffer.IsInMemory());
    EXPECT_EQ(buffer.GetBufferLength(), 0);
    EXPECT_EQ(buffer.ViewBytes(spill), "");
}
