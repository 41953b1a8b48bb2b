#pragma once

// Stores beside the HTTP fetch for the tests, answering from tables: a cookie text, a proxy
// and one cache entry that the test keeps and inspects.

#include <memory>
#include <string>

#include "net/http/HTTPStores.h"
#include "platform/framework/LHandleStream.h"

// The stores beside the fetch, answering from tables: a cookie text, a proxy, one cache entry.
class TableCacheEntry : public HTTPCacheEntry {
public:
    bool MustFetch() override { return mustFetch; }
    bool ShouldCheckForUpdate() override { return true; }
    SInt16 GetStatus() override { return status; }
    void SetStatus(SInt16 inStatus) override { status = inStatus; }
    long GetResponseCode() override { return code; }
    void SetResponseCode(long inCode) override { code = inCode; }
    SInt64 GetFileSize() override { return SInt64(data.size()); }
    SInt64 GetLastModifiedDate() override { return modified; }
    std::string GetEtag() override { return tag; }
    std::string GetContentType() override { return type; }
    std::string GetContentEncoding() override { return encoding; }
    std::unique_ptr<LStream> OpenData() override {
        auto stream = std::make_unique<LHandleStream>();
        SInt64 length = SInt64(data.size());
        stream->PutBytes(data.data(), length);
        stream->SetMarker(0, streamFrom_Start);
        return stream;
    }
    void Write(const void* inData, long inLength) override {
        written.append(static_cast<const char*>(inData), size_t(inLength));
    }
    void SetContentType(const char* inType) override { type = inType; }
    void SetContentEncoding(const char* inValue) override { encoding = inValue != nullptr ? inValue : ""; }
    void SetLastModifiedDate(SInt64 inDate) override { modified = inDate; }
    void SetEtag(const char* inTag) override { tag = inTag; }
    void SetContentDisposition(const char*) override {}
    void SetRefresh(const char*) override {}
    void SetLocation(const char*) override {}

    bool mustFetch = false;
    SInt16 status = kKept;
    long code = 200;
    std::string data;
    std::string written;
    std::string tag;
    std::string type = "text/html";
    std::string encoding;
    SInt64 modified = 0;
};

class TableStores : public HTTPStores {
public:
    std::unique_ptr<HTTPCacheEntry> OpenCacheEntry(Download&, bool) override {
        if (!entry) return nullptr;
        // The test keeps the entry: hand out a view that forwards to it.
        return std::unique_ptr<HTTPCacheEntry>(new Forward(*entry));
    }
    bool GetCookies(CURL&, std::string& outText) override {
        outText = cookie;
        return !cookie.empty();
    }
    HTTPProxyChoice FindProxy(CURL&) override { return proxy; }

    struct Forward : HTTPCacheEntry {
        explicit Forward(TableCacheEntry& inTarget) : t(inTarget) {}
        bool MustFetch() override { return t.MustFetch(); }
        bool ShouldCheckForUpdate() override { return t.ShouldCheckForUpdate(); }
        SInt16 GetStatus() override { return t.GetStatus(); }
        void SetStatus(SInt16 inStatus) override { t.SetStatus(inStatus); }
        long GetResponseCode() override { return t.GetResponseCode(); }
        void SetResponseCode(long inCode) override { t.SetResponseCode(inCode); }
        SInt64 GetFileSize() override { return t.GetFileSize(); }
        SInt64 GetLastModifiedDate() override { return t.GetLastModifiedDate(); }
        std::string GetEtag() override { return t.GetEtag(); }
        std::string GetContentType() override { return t.GetContentType(); }
        std::string GetContentEncoding() override { return t.GetContentEncoding(); }
        std::unique_ptr<LStream> OpenData() override { return t.OpenData(); }
        void Write(const void* inData, long inLength) override { t.Write(inData, inLength); }
        void SetContentType(const char* inType) override { t.SetContentType(inType); }
        void SetContentEncoding(const char* inValue) override { t.SetContentEncoding(inValue); }
        void SetLastModifiedDate(SInt64 inDate) override { t.SetLastModifiedDate(inDate); }
        void SetEtag(const char* inTag) override { t.SetEtag(inTag); }
        void SetContentDisposition(const char* inValue) override { t.SetContentDisposition(inValue); }
        void SetRefresh(const char* inValue) override { t.SetRefresh(inValue); }
        void SetLocation(const char* inValue) override { t.SetLocation(inValue); }
        TableCacheEntry& t;
    };

    std::unique_ptr<TableCacheEntry> entry;
    std::string cookie;
    HTTPProxyChoice proxy;
};
