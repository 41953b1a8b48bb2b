// The HTTP reply reader: the input is what a server answers to a GET (or, with the first
// byte's low bit, a HEAD), served in reads of a size the first byte chooses so that lines,
// chunks and delimiters are cut anywhere. The status line, the header block, interim replies,
// chunked, length-bound and close-bound bodies are read by the connection; the body is then
// decoded as a download decodes it (gzip or deflate by its Content-Encoding, multipart parts
// by its Content-Type), the Last-Modified date is read, and a Content-Disposition's file name
// is cleaned as the download folder's file maker cleans it.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/DateTools.h"
#include "foundation/FileTools.h"
#include "net/http/CHTTPConnection.h"
#include "net/http/GUnZip.h"
#include "net/http/MultipartReader.h"
#include "net/load/Download.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/NetErrors.h"

namespace {

// A connection to a server that answers with the input and then closes; what is sent to it
// is dropped.
class ReplyEndpoint final : public LTCPEndpoint {
public:
    ReplyEndpoint(const char* data, size_t size, size_t piece) : mData(data), mSize(size), mPiece(piece) {}
    void Connect(const char*, UInt16, UInt32) override {}
    void SendData(const void*, UInt32, UInt32) override {}
    void Disconnect() override {}

protected:
    UInt32 ReadSome(void* buffer, UInt32 length, UInt32) override {
        if (mAt >= mSize) ThrowOSErr(kPeerClosedErr);
        const size_t count = std::min({size_t(length), mPiece, mSize - mAt});
        std::memcpy(buffer, mData + mAt, count);
        mAt += count;
        return UInt32(count);
    }

private:
    const char* mData;
    size_t mSize;
    size_t mPiece;
    size_t mAt = 0;
};

class ReplyConnection final : public CHTTPConnection {
public:
    ReplyConnection(const char* data, size_t size, size_t piece) : mData(data), mSize(size), mPiece(piece) {}

protected:
    std::unique_ptr<LTCPEndpoint> CreateEndpoint() override {
        return std::make_unique<ReplyEndpoint>(mData, mSize, mPiece);
    }

private:
    const char* mData;
    size_t mSize;
    size_t mPiece;
};

// The body as the download's reader takes it: out of the reply at every progress message,
// decoded and split into parts.
class BodyReader final : public LListener, private MultipartReader::Parts {
public:
    explicit BodyReader(LHTTPResponse& response) : mResponse(response) {}

    void ListenToMessage(MessageT message, void*) override {
        if (mFailed) return;
        try {
            if (message == msg_HTTPHeaderComplete)
                HeaderComplete();
            else if (message == msg_HTTPReceiving)
                Take();
        } catch (const LException&) {
            mFailed = true;  // the download ends the answer with the failure
        }
    }

    void Finish() {
        if (mFailed) return;
        try {
            Take();
            if (mGzip) mGzip->Finish();
            if (mParts) mParts->Finish(*this);
        } catch (const LException&) {}
    }

private:
    void HeaderComplete() {
        LInternetMessage& reply = mResponse.GetReturnMessage();
        if (const auto date = reply.GetArbitraryField("Last-Modified")) (void)GMTDate2MacDate(date->c_str());
        if (const auto disposition = reply.GetArbitraryField("Content-Disposition")) {
            unsigned char name[256];
            if (Download::CreateLegalFilename(disposition->c_str(), name)) CheckFileName(name);
        }
        GUnZip::EFormat format = GUnZip::kGzip;
        if (const auto encoding = reply.GetArbitraryField("Content-Encoding");
            encoding && GUnZip::FormatOf(encoding->c_str(), format))
            mGzip = std::make_unique<GUnZip>(format);
        if (const auto type = reply.GetArbitraryField("Content-Type")) {
            const char* text = type->c_str();
            while (*text && !std::isalpha(static_cast<unsigned char>(*text))) ++text;
            std::string start(text, std::min<size_t>(std::strlen(text), 10));
            for (char& c : start) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (start == "multipart/") {
                const std::string boundary = MultipartReader::BoundaryOf(type->c_str());
                if (!boundary.empty()) mParts = std::make_unique<MultipartReader>(boundary);
            }
        }
        mBegan = true;
    }

    void Take() {
        if (!mBegan) return;
        LDynamicBuffer& body = mResponse.GetReturnMessage().GetInternalMessageBody();
        const std::string bytes = body.GetBytes();
        body.ResetBuffer();
        std::string decoded;
        if (mGzip) mGzip->AddCompressed(bytes.data(), long(bytes.size()), decoded);
        const std::string& plain = mGzip ? decoded : bytes;
        if (mParts && !plain.empty()) mParts->Feed(plain.data(), plain.size(), *this);
    }

    // A name from a header may name a file in the download folder only as the folder's
    // file maker cleans it: never a path, never "." or "..", never hidden.
    static void CheckFileName(const unsigned char* name) {
        std::string clean;
        if (!SanitizeFileName(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]), clean)) return;
        if (clean.find('/') != std::string::npos || clean.find('\0') != std::string::npos || clean[0] == '.' ||
            clean[0] == '-') {
            std::fprintf(stderr, "unsafe file name from Content-Disposition: %s\n", clean.c_str());
            std::abort();
        }
    }

    void PartBegin(const std::string&) override {}
    void PartData(const char*, size_t) override {}
    void PartEnd() override {}

    LHTTPResponse& mResponse;
    std::unique_ptr<GUnZip> mGzip;
    std::unique_ptr<MultipartReader> mParts;
    bool mBegan = false;
    bool mFailed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A campaign need not decode gigabytes to see the cap work.
    GUnZip::sMaxUncompressed = SInt64(16) << 20;
    const size_t piece = data[0] >> 1 == 0 ? size : size_t(data[0] >> 1);
    ReplyConnection connection(reinterpret_cast<const char*>(data + 1), size - 1, piece);
    connection.SetTimeoutSeconds(1);
    LHTTPResponse response;
    BodyReader reader(response);
    connection.AddListener(&reader);
    LHTTPMessage request;
    try {
        connection.RequestResource("fuzz.test", "/page", request, response, data[0] & 1 ? kHTTPHead : kHTTPGet, 80,
                                   true);
    } catch (const LException&) {
        // a failed answer: an error for the download, which is the reader's to give
    }
    reader.Finish();
    (void)response.GetResponseCode();
    return 0;
}
