#pragma once

// The platform's text converter: charset-name lookup and conversion between UTF-16 (in the
// machine's byte order) and the encodings the program has no own tables for. Backed by ICU;
// nothing of ICU shows here.
//
// Encodings are named by the program's encoding codes (0 Mac Roman, 513 ISO-8859-1, 1280
// Windows-1252, 2336 EUC-JP, ...; 256 with a format for the Unicode forms: 0 UTF-16 in the
// machine's order, -1 the opposite order, 1 UTF-7, 2 UTF-8). The program's own codes -2, -3
// and -4 (ISO-8859-11, -16, -8-I) are unknown here, as they were to the platform whose
// converter this stands in for.
//
// Bad input is never replaced here: a conversion stops at it and says where it began, and
// the caller decides (the decoder skips one byte and writes "?").

#include "platform/toolbox/Types.h"

#include <cstddef>
#include <memory>

class PlatformConverter {
public:
    enum class Result {
        kDone,        // all input converted (or, when flushing, the converter is empty)
        kBadInput,    // malformed, undefined or unmappable input; see Convert
        kOutputFull,  // the output has no room for the next character
        kFailed,      // anything else; the caller keeps what was converted
    };

    ~PlatformConverter();

    // ---- Name lookup ----

    // The encoding for a charset name as found in headers and markup ("Shift_JIS",
    // "x-mac-greek"); false when the platform does not know it. The variant is always 0.
    static bool LookupInternetName(const char* name, SInt32& encoding, SInt32& variant, SInt32& format);

    // ---- Converters ----

    // A converter from the encoding into UTF-16, or null when the platform has none.
    static std::unique_ptr<PlatformConverter> CreateDecoder(SInt32 encoding, SInt32 variant, SInt32 format);
    // A converter from UTF-16 into the encoding, or null when the platform has none.
    static std::unique_ptr<PlatformConverter> CreateEncoder(SInt32 encoding, SInt32 variant, SInt32 format);

    // Decoders: bytes to units. Encoders: units to bytes. `read` and `written` count input and
    // output elements (bytes or units). A character split at the end of the input is kept in
    // the converter until the next call; `flush` says no more input will come (a split
    // character left then produces nothing).
    // On kBadInput `read` is the offset of the bad sequence's first element, which lies before
    // the input (negative) when the sequence began in an earlier call: those elements were
    // held by the converter, and the caller still has them. A decoder is reset; an encoder
    // keeps its shift state, so that the replacement the caller writes through it next comes
    // out in the right mode (a reset HZ or ISO-2022 encoder would no longer know which mode
    // its output is in).
    Result ToUnicode(const UInt8* input, size_t inputBytes, long& read, UniChar* output, size_t outputUnits,
                     size_t& written, bool flush);
    Result FromUnicode(const UniChar* input, size_t inputUnits, long& read, UInt8* output, size_t outputBytes,
                       size_t& written, bool flush);

    // Forgets a split character and any shift state.
    void Reset();

    // ---- Availability ----

    // Switches the whole platform converter off or on: while off, every lookup answers "not
    // known" and no converter is made, so only the program's own tables work. Tests use it to
    // check the own tables; the program never switches it off.
    static void SetAvailable(bool available);
    static bool IsAvailable();

private:
    struct Impl;
    explicit PlatformConverter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};
