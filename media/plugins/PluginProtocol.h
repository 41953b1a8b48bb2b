#pragma once

// The messages between the browser and a plug-in host (tolm-plugin-host), one frame each
// (platform/services/HelperProcess.h). A frame is a kind byte, then its fields: 32-bit
// numbers big-endian, texts and byte blocks as a 32-bit length and the bytes. Every request
// gets one answer (kAnswer); while a side waits for its answer it serves the other side's
// requests, so calls nest as they do between a plug-in and a browser in one process.
//
// The browser asks the host (plug-in functions) and the host asks the browser (browser
// functions). Instances and streams are named by numbers the browser gives.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace PluginProtocol {

enum Kind : uint8_t {
    kAnswer = 0,
    // Browser to host.
    kDescribe = 1,          // -> name, description, MIME description (empty when it is no plug-in)
    kInitialize = 2,        // -> error
    kShutdown = 3,          // -> error
    kNew = 4,               // instance, type, mode, count, (name, value)... -> error
    kDestroy = 5,           // instance -> error
    kSetWindow = 6,         // instance, x, y, width, height, clip (top, left, bottom, right); a surface passed -> error
    kNewStream = 7,         // instance, stream, type, url, end, last modified, notify, seekable -> error, stream type
    kWriteReady = 8,        // instance, stream -> ready
    kWrite = 9,             // instance, stream, offset, length, block size (0: the bytes follow); a new block passed
                            // -> written, ready (the plug-in's next write-ready answer)
    kDestroyStream = 10,    // instance, stream, reason -> error
    kStreamAsFile = 11,     // instance, stream, path (empty: none) -> nothing
    kURLNotify = 12,        // instance, url, reason, notify -> nothing
    kHandleEvent = 13,      // instance, what, message, h, v, modifiers -> handled
    kScriptInvoke = 14,     // instance, method, arguments -> found, result
    kScriptHasMethod = 15,  // instance, method -> found
    // Host to browser.
    kGetURL = 40,          // instance, url, target, has notify, notify -> error
    kPostURL = 41,         // instance, url, target, bytes, is file, has notify, notify -> error
    kStatus = 42,          // instance, text -> nothing
    kUserAgent = 43,       // instance -> text
    kGetValue = 44,        // instance, variable -> error, value (bool or object number)
    kInvalidate = 45,      // instance, top, left, bottom, right -> nothing
    kEndStream = 46,       // instance, stream, reason -> error
    kRequestRead = 47,     // instance, stream, count, (offset, length)... -> error
    kObjectInvoke = 48,    // instance, object, method, arguments -> found, result
    kObjectEvaluate = 49,  // instance, object, script -> found, result
    kObjectGet = 50,       // instance, object, name -> found, result
    kObjectRelease = 51,   // instance, object -> nothing
    kException = 52,       // text -> nothing
};

// Script values crossing the channel: the plug-in interface's variant kinds; objects do not
// cross (they arrive as void).
enum VariantKind : uint8_t { kVoid = 0, kNull = 1, kBool = 2, kInt32 = 3, kDouble = 4, kString = 5 };

class Writer {
public:
    explicit Writer(uint8_t inKind) { mFrame.push_back(char(inKind)); }
    Writer& U8(uint8_t inValue) {
        mFrame.push_back(char(inValue));
        return *this;
    }
    Writer& U32(uint32_t inValue) {
        for (int shift = 24; shift >= 0; shift -= 8) mFrame.push_back(char(inValue >> shift));
        return *this;
    }
    Writer& I32(int32_t inValue) { return U32(uint32_t(inValue)); }
    Writer& U64(uint64_t inValue) { return U32(uint32_t(inValue >> 32)).U32(uint32_t(inValue)); }
    Writer& F64(double inValue) {
        uint64_t bits = 0;
        std::memcpy(&bits, &inValue, sizeof bits);
        return U64(bits);
    }
    Writer& Text(std::string_view inText) {
        U32(uint32_t(inText.size()));
        mFrame.append(inText);
        return *this;
    }
    const std::string& Frame() const { return mFrame; }

private:
    std::string mFrame;
};

// Reads a frame; a field past the end reads as 0 or empty and marks the frame bad.
class Reader {
public:
    explicit Reader(std::string_view inFrame) : mFrame(inFrame) {}
    uint8_t Kind() const { return mFrame.empty() ? 0xFF : uint8_t(mFrame[0]); }
    uint8_t U8() {
        if (mAt + 1 > mFrame.size()) return Fail(), 0;
        return uint8_t(mFrame[mAt++]);
    }
    uint32_t U32() {
        if (mAt + 4 > mFrame.size()) return Fail(), 0;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | uint8_t(mFrame[mAt++]);
        return value;
    }
    int32_t I32() { return int32_t(U32()); }
    uint64_t U64() {
        const uint64_t high = U32();
        return high << 32 | U32();
    }
    double F64() {
        const uint64_t bits = U64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string_view Text() {
        const uint32_t length = U32();
        if (length > mFrame.size() - mAt) return Fail(), std::string_view();
        std::string_view text = mFrame.substr(mAt, length);
        mAt += length;
        return text;
    }
    bool Good() const { return mGood; }

private:
    void Fail() {
        mGood = false;
        mAt = mFrame.size();
    }
    std::string_view mFrame;
    size_t mAt = 1;
    bool mGood = true;
};

// A script value as it crosses; the plug-in side turns it into its variant.
struct Value {
    VariantKind kind = kVoid;
    bool flag = false;
    int32_t number = 0;
    double real = 0;
    std::string text;

    void Write(Writer& outTo) const {
        outTo.U8(kind);
        switch (kind) {
            case kBool: outTo.U8(flag ? 1 : 0); break;
            case kInt32: outTo.I32(number); break;
            case kDouble: outTo.F64(real); break;
            case kString: outTo.Text(text); break;
            default: break;
        }
    }
    static Value Read(Reader& inFrom) {
        Value value;
        const uint8_t kind = inFrom.U8();
        value.kind = kind <= kString ? VariantKind(kind) : kVoid;
        switch (value.kind) {
            case kBool: value.flag = inFrom.U8() != 0; break;
            case kInt32: value.number = inFrom.I32(); break;
            case kDouble: value.real = inFrom.F64(); break;
            case kString: value.text = std::string(inFrom.Text()); break;
            default: break;
        }
        return value;
    }
};

}  // namespace PluginProtocol
