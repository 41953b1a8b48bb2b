// The tagged-record readers and writers shared by every store of this format.
//
// A record is a 32-bit key, a 16-bit length and that many value bytes, all numbers
// big-endian. Readers always consume exactly the record's length (or what is left of the
// data), so a damaged or foreign record never shifts the records after it; a number is
// taken only from a record of its exact width.

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PreferencesInternal.h"

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeText.h"
#include "platform/framework/LStream.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/PString.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The largest value a 'bytes' record holds.
constexpr SInt32 kMaxBytesValue = 65000;
// A utf16 value holds at most this many units before its 0 unit.
constexpr long kMaxUTF16Units = 510;

void PutRecord(LStream* stream, OSType key, const void* value, size_t length) {
    unsigned char header[6];
    WriteBigEndian32(header, key);
    WriteBigEndian16(header + 4, UInt16(length));
    stream->WriteData(header, sizeof header);
    if (length) stream->WriteData(value, SInt64(length));
}

// Reads the 16-bit length: a length cut off by the end of the data reads as 0.
UInt16 GetLength(LStream* stream) {
    unsigned char bytes[2] = {0, 0};
    SInt64 count = 2;
    stream->GetBytes(bytes, count);
    return count == 2 ? ReadBigEndian16(bytes) : 0;
}

template <typename T>
bool GetExact(LStream* stream, unsigned char (&bytes)[sizeof(T)]) {
    const std::string& value = GetValue(stream);
    if (value.size() != sizeof(T)) return false;
    std::memcpy(bytes, value.data(), sizeof(T));
    return true;
}

}  // namespace

OSType ReadRecordKey(LStream& stream) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    SInt64 count = 4;
    stream.GetBytes(bytes, count);
    return ReadBigEndian32(bytes);
}

// The buffer is reused from record to record; the loader reads thousands of them.
const std::string& GetValue(LStream* stream) {
    static std::string buffer;
    const UInt16 length = GetLength(stream);
    buffer.resize(length);
    SInt64 count = length;
    if (length) stream->GetBytes(buffer.data(), count);
    buffer.resize(size_t(count));
    return buffer;
}

// ---- Writers ----

void Preferences::Write(LStream* stream, OSType key, UInt8 value) { PutRecord(stream, key, &value, 1); }

void Preferences::Write(LStream* stream, OSType key, SInt16 value) { Write(stream, key, UInt16(value)); }

void Preferences::Write(LStream* stream, OSType key, UInt16 value) {
    unsigned char bytes[2];
    WriteBigEndian16(bytes, value);
    PutRecord(stream, key, bytes, 2);
}

void Preferences::Write(LStream* stream, OSType key, SInt32 value) { Write(stream, key, UInt32(value)); }

void Preferences::Write(LStream* stream, OSType key, UInt32 value) {
    unsigned char bytes[4];
    WriteBigEndian32(bytes, value);
    PutRecord(stream, key, bytes, 4);
}

void Preferences::Write(LStream* stream, OSType key, float value) { Write(stream, key, std::bit_cast<UInt32>(value)); }

void Preferences::Write(LStream* stream, OSType key, const RGBColor& value) {
    unsigned char bytes[6];
    WriteBigEndian16(bytes, value.red);
    WriteBigEndian16(bytes + 2, value.green);
    WriteBigEndian16(bytes + 4, value.blue);
    PutRecord(stream, key, bytes, 6);
}

void Preferences::Write(LStream* stream, OSType key, const WindowBounds& value) {
    unsigned char bytes[8];
    WriteBigEndian16(bytes, UInt16(value.top));
    WriteBigEndian16(bytes + 2, UInt16(value.left));
    WriteBigEndian16(bytes + 4, UInt16(value.bottom));
    WriteBigEndian16(bytes + 6, UInt16(value.right));
    PutRecord(stream, key, bytes, 8);
}

void Preferences::Write(LStream* stream, OSType key, const unsigned char* pstring) {
    // An empty string is a record of length 0 with no length byte.
    const size_t n = pstring ? pstring[0] : 0;
    PutRecord(stream, key, pstring, n ? n + 1 : 0);
}

void Preferences::Write(LStream* stream, OSType key, const char* text) {
    unsigned char pstring[256];
    SetPString(pstring, text ? text : "");
    Write(stream, key, pstring);
}

void Preferences::Write(LStream* stream, OSType key, const UniChar* text) {
    unsigned char bytes[2 * (kMaxUTF16Units + 1)];
    long n = 0;
    if (text)
        while (n < kMaxUTF16Units && text[n]) ++n;
    // Do not leave the first half of a surrogate pair at the cut.
    if (n == kMaxUTF16Units && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    for (long i = 0; i < n; ++i) WriteBigEndian16(bytes + 2 * i, text[i]);
    WriteBigEndian16(bytes + 2 * n, 0);
    PutRecord(stream, key, bytes, size_t(2 * (n + 1)));
}

void Preferences::Write(LStream* stream, OSType key, const char* data, SInt32 length) {
    // Callers keep longer data elsewhere (the keychain); the record holds at most 65000.
    const SInt32 n = data ? std::min(std::max(length, SInt32(0)), kMaxBytesValue) : 0;
    PutRecord(stream, key, data, size_t(n));
}

void Preferences::Write(LStream* stream, OSType key, const FSSpec& file) {
    std::string alias;
    if (!NewPrefsAlias(file, alias) || alias.size() > 0xFFFF) return;  // no alias: no record at all
    PutRecord(stream, key, alias.data(), alias.size());
}

void Preferences::Write(LStream* stream, OSType key, const FSSpecList& files) {
    for (UInt16 i = 1; i <= files.Count(); ++i)
        if (const auto* file = static_cast<const FSSpec*>(files.Get(i))) Write(stream, key, *file);
}

// ---- Readers ----

void Preferences::Read(LStream* stream, UInt8& value) {
    const std::string& bytes = GetValue(stream);
    if (!bytes.empty()) value = UInt8(bytes[0]);
}

void Preferences::Read(LStream* stream, SInt16& value) {
    UInt16 raw = UInt16(value);
    Read(stream, raw);
    value = SInt16(raw);
}

void Preferences::Read(LStream* stream, UInt16& value) {
    unsigned char bytes[2];
    if (GetExact<UInt16>(stream, bytes)) value = ReadBigEndian16(bytes);
}

void Preferences::Read(LStream* stream, SInt32& value) {
    UInt32 raw = UInt32(value);
    Read(stream, raw);
    value = SInt32(raw);
}

void Preferences::Read(LStream* stream, UInt32& value) {
    unsigned char bytes[4];
    if (GetExact<UInt32>(stream, bytes)) value = ReadBigEndian32(bytes);
}

void Preferences::Read(LStream* stream, float& value) {
    UInt32 raw = std::bit_cast<UInt32>(value);
    Read(stream, raw);
    value = std::bit_cast<float>(raw);
}

void Preferences::Read(LStream* stream, RGBColor& value) {
    const std::string& bytes = GetValue(stream);
    if (bytes.size() != 6) return;
    value.red = ReadBigEndian16(bytes.data());
    value.green = ReadBigEndian16(bytes.data() + 2);
    value.blue = ReadBigEndian16(bytes.data() + 4);
}

void Preferences::Read(LStream* stream, WindowBounds& value) {
    const std::string& bytes = GetValue(stream);
    if (bytes.size() != 8) return;
    value.top = SInt16(ReadBigEndian16(bytes.data()));
    value.left = SInt16(ReadBigEndian16(bytes.data() + 2));
    value.bottom = SInt16(ReadBigEndian16(bytes.data() + 4));
    value.right = SInt16(ReadBigEndian16(bytes.data() + 6));
}

void Preferences::Read(LStream* stream, unsigned char* pstring, size_t capacity) {
    const std::string& bytes = GetValue(stream);
    // The string's length byte is limited to the characters actually there and to the buffer.
    size_t n = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    n = std::min({n, bytes.empty() ? size_t(0) : bytes.size() - 1, capacity, size_t(255)});
    pstring[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(pstring + 1, bytes.data() + 1, n);
}

void Preferences::Read(LStream* stream, char** text) {
    unsigned char pstring[256];
    Read(stream, pstring);
    std::free(*text);
    *text = nullptr;
    if (pstring[0] == 0) return;
    if (char* copy = static_cast<char*>(std::malloc(pstring[0] + 1u))) {
        std::memcpy(copy, pstring + 1, pstring[0]);
        copy[pstring[0]] = 0;
        *text = copy;
    }
}

void Preferences::Read(LStream* stream, UniChar** text) {
    const std::string& bytes = GetValue(stream);
    *text = nullptr;
    const size_t units = bytes.size() / 2;
    if (units == 0) return;
    auto* copy = static_cast<UniChar*>(UnicodeText::MAlloc((units + 1) * sizeof(UniChar)));
    if (!copy) return;
    for (size_t i = 0; i < units; ++i) copy[i] = ReadBigEndian16(bytes.data() + 2 * i);
    copy[units] = 0;  // a record cut short still ends in a terminator
    *text = copy;
}

void Preferences::Read(LStream* stream, char** data, SInt32& length) {
    const std::string& bytes = GetValue(stream);
    *data = nullptr;
    length = 0;
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!copy) return;
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *data = copy;
    length = SInt32(bytes.size());
}

void Preferences::Read(LStream* stream, Handle* block) {
    const std::string& bytes = GetValue(stream);
    *block = nullptr;
    if (bytes.empty()) return;
    Handle handle = nullptr;
    if (PtrToHand(bytes.data(), &handle, Size(bytes.size())) == noErr) *block = handle;
}

bool Preferences::Read(LStream* stream, FSSpec& file) {
    file = FSSpec();
    const std::string& bytes = GetValue(stream);
    return ResolvePrefsAlias(bytes, file);
}

void Preferences::Read(LStream* stream, FSSpecList& files) {
    FSSpec file;
    if (Read(stream, file)) files.Add(&file);
}

void Preferences::Read(LStream* stream) { GetValue(stream); }
