#include "platform/encodings/PlatformConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <atomic>
#include <iterator>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> sAvailable{true};

// Format of big-endian UTF-16: the machine's order (0) on a big-endian machine, else the
// opposite order (-1).
constexpr SInt32 kBigEndianFormat = std::endian::native == std::endian::big ? 0 : -1;
constexpr SInt32 kLittleEndianFormat = std::endian::native == std::endian::little ? 0 : -1;

constexpr SInt32 kUnicodeCode = 256;

struct KnownEncoding {
    SInt32 encoding;
    SInt32 format;
    const char* icuName;  // any name ICU resolves to the converter meant
};

// The encodings the platform converter knows, by the program's codes. Names of the first row
// of a code are used to open its converter; every name ICU folds to the same converter
// resolves to that code.
constexpr KnownEncoding kKnownEncodings[] = {
    {0, 0, "macintosh"},
    {4, 0, "x-mac-arabic"},
    {5, 0, "x-mac-hebrew"},
    {6, 0, "x-mac-greek"},
    {7, 0, "x-mac-cyrillic"},
    {21, 0, "x-mac-thai"},
    {29, 0, "x-mac-centraleurroman"},
    {35, 0, "x-mac-turkish"},
    {36, 0, "x-mac-croatian"},
    {kUnicodeCode, kBigEndianFormat, "UTF-16BE"},
    {kUnicodeCode, kLittleEndianFormat, "UTF-16LE"},
    {kUnicodeCode, 0, "UTF-16"},
    {kUnicodeCode, 1, "UTF-7"},
    {kUnicodeCode, 2, "UTF-8"},
    {513, 0, "ISO-8859-1"},
    {514, 0, "ISO-8859-2"},
    {515, 0, "ISO-8859-3"},
    {516, 0, "ISO-8859-4"},
    {517, 0, "ISO-8859-5"},
    {518, 0, "ISO-8859-6"},
    {519, 0, "ISO-8859-7"},
    {520, 0, "ISO-8859-8"},
    {521, 0, "ISO-8859-9"},
    {522, 0, "ISO-8859-10"},
    {525, 0, "ISO-8859-13"},
    {526, 0, "ISO-8859-14"},
    {527, 0, "ISO-8859-15"},
    {1051, 0, "IBM866"},
    {1280, 0, "windows-1252"},
    {1281, 0, "windows-1250"},
    {1282, 0, "windows-1251"},
    {1283, 0, "windows-1253"},
    {1284, 0, "windows-1254"},
    {1285, 0, "windows-1255"},
    {1286, 0, "windows-1256"},
    {1287, 0, "windows-1257"},
    {1288, 0, "windows-1258"},
    {1536, 0, "US-ASCII"},
    {2080, 0, "ISO-2022-JP"},
    {2096, 0, "ISO-2022-CN"},
    {2112, 0, "ISO-2022-KR"},
    {2336, 0, "EUC-JP"},
    {2352, 0, "GB2312"},
    {2368, 0, "EUC-KR"},
    {2561, 0, "Shift_JIS"},
    {2562, 0, "KOI8-R"},
    {2563, 0, "Big5"},
    {2566, 0, "Big5-HKSCS"},
    {2568, 0, "KOI8-U"},
    // Chinese pages are often labelled with these rather than GB2312.
    {1585, 0, "GBK"},
    {1586, 0, "GB18030"},
    {2565, 0, "HZ-GB-2312"},
};

bool IsUnicodeCode(SInt32 encoding) {
    return encoding == 126 || encoding == 256 || encoding == 257 || (encoding >= 259 && encoding <= 262);
}

// The converter name ICU uses for a charset name, or null when ICU does not know the name.
const char* CanonicalName(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(name, 0, &err);
    return U_SUCCESS(err) ? canonical : nullptr;
}

// ICU folds logical-order Hebrew into ISO-8859-8; the program keeps it apart (its own code
// -4 marks the text as logical order), so the platform does not answer for those names.
bool IsLogicalHebrewName(const char* name) {
    std::string folded;
    for (const char* p = name; *p && folded.size() < 64; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    return folded == "iso88598i" || folded == "csiso88598i";
}

const KnownEncoding* FindEncoding(SInt32 encoding, SInt32 format) {
    if (IsUnicodeCode(encoding)) {
        encoding = kUnicodeCode;
    } else {
        format = 0;
    }
    for (const KnownEncoding& known : kKnownEncodings) {
        if (known.encoding == encoding && known.format == format) {
            return &known;
        }
    }
    return nullptr;
}

UConverter* OpenConverter(const KnownEncoding& known) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(known.icuName, &err);
    if (U_FAILURE(err) || !converter) {
        return nullptr;
    }
    // Stop at bad input instead of substituting, so the caller can replace it its own way.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) {
        ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

bool IsBadInput(UErrorCode err) {
    return err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND || err == U_ILLEGAL_ESCAPE_SEQUENCE ||
           err == U_UNSUPPORTED_ESCAPE_SEQUENCE;
}

}  // namespace

// ICU's HZ encoder leaves its output in GB mode when the text ends in Chinese; the program's
// encoded texts always end in ASCII, so the mode of HZ output is followed here to close it.
class HZModeTracker {
public:
    bool InGBMode() const { return mState == State::kGB || mState == State::kGBSecond || mState == State::kGBTilde; }

    void Follow(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            switch (mState) {
                case State::kASCII: mState = c == '~' ? State::kASCIITilde : State::kASCII; break;
                case State::kASCIITilde: mState = c == '{' ? State::kGB : State::kASCII; break;
                case State::kGB: mState = c == '~' ? State::kGBTilde : State::kGBSecond; break;
                case State::kGBSecond: mState = State::kGB; break;
                case State::kGBTilde: mState = c == '}' ? State::kASCII : State::kGB; break;
            }
        }
    }

private:
    enum class State { kASCII, kASCIITilde, kGB, kGBSecond, kGBTilde };
    State mState = State::kASCII;
};

struct PlatformConverter::Impl {
    UConverter* converter = nullptr;
    bool hz = false;
    HZModeTracker hzMode;  // of the output written, for HZ encoders
    ~Impl() {
        if (converter) {
            ucnv_close(converter);
        }
    }
};

PlatformConverter::PlatformConverter(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

PlatformConverter::~PlatformConverter() = default;

bool PlatformConverter::LookupInternetName(const char* name, SInt32& encoding, SInt32& variant, SInt32& format) {
    if (!IsAvailable() || !name || !*name || IsLogicalHebrewName(name)) {
        return false;
    }
    const char* wanted = CanonicalName(name);
    if (!wanted) {
        return false;
    }
    // ICU's converter name for every known encoding, looked up once.
    static const std::array<const char*, std::size(kKnownEncodings)> canonicalNames = [] {
        std::array<const char*, std::size(kKnownEncodings)> names{};
        for (size_t i = 0; i < names.size(); ++i) {
            names[i] = CanonicalName(kKnownEncodings[i].icuName);
        }
        return names;
    }();
    for (size_t i = 0; i < canonicalNames.size(); ++i) {
        const KnownEncoding& known = kKnownEncodings[i];
        const char* canonical = canonicalNames[i];
        if (canonical && std::strcmp(canonical, wanted) == 0) {
            encoding = known.encoding;
            variant = 0;
            format = known.format;
            return true;
        }
    }
    return false;
}

std::unique_ptr<PlatformConverter> PlatformConverter::CreateDecoder(SInt32 encoding, SInt32, SInt32 format) {
    const KnownEncoding* known = IsAvailable() ? FindEncoding(encoding, format) : nullptr;
    UConverter* converter = known ? OpenConverter(*known) : nullptr;
    if (!converter) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->converter = converter;
    impl->hz = std::strcmp(known->icuName, "HZ-GB-2312") == 0;
    return std::unique_ptr<PlatformConverter>(new PlatformConverter(std::move(impl)));
}

std::unique_ptr<PlatformConverter> PlatformConverter::CreateEncoder(SInt32 encoding, SInt32 variant, SInt32 format) {
    // ICU converters work both ways.
    return CreateDecoder(encoding, variant, format);
}

PlatformConverter::Result PlatformConverter::ToUnicode(const UInt8* input, size_t inputBytes, long& read,
                                                       UniChar* output, size_t outputUnits, size_t& written,
                                                       bool flush) {
    const char* source = reinterpret_cast<const char*>(input);
    UChar* target = reinterpret_cast<UChar*>(output);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(mImpl->converter, &target, target + outputUnits, &source, source + inputBytes, nullptr, flush, &err);
    read = source - reinterpret_cast<const char*>(input);
    written = target - reinterpret_cast<UChar*>(output);
    if (U_SUCCESS(err)) {
        return Result::kDone;
    }
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        return Result::kOutputFull;
    }
    if (err == U_TRUNCATED_CHAR_FOUND) {
        // A character cut off by the end of the data produces nothing.
        Reset();
        return Result::kDone;
    }
    if (IsBadInput(err)) {
        char bad[32];
        int8_t badLength = sizeof bad;
        UErrorCode badErr = U_ZERO_ERROR;
        ucnv_getInvalidChars(mImpl->converter, bad, &badLength, &badErr);
        if (U_SUCCESS(badErr)) {
            read -= badLength;
        }
        Reset();
        return Result::kBadInput;
    }
    return Result::kFailed;
}

PlatformConverter::Result PlatformConverter::FromUnicode(const UniChar* input, size_t inputUnits, long& read,
                                                         UInt8* output, size_t outputBytes, size_t& written,
                                                         bool flush) {
    const UChar* source = reinterpret_cast<const UChar*>(input);
    char* target = reinterpret_cast<char*>(output);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(mImpl->converter, &target, target + outputBytes, &source, source + inputUnits, nullptr, flush,
                     &err);
    read = source - reinterpret_cast<const UChar*>(input);
    written = target - reinterpret_cast<char*>(output);
    if (mImpl->hz) {
        mImpl->hzMode.Follow(reinterpret_cast<const char*>(output), written);
        if (U_SUCCESS(err) && flush && mImpl->hzMode.InGBMode()) {
            if (outputBytes - written < 2) {
                return Result::kOutputFull;
            }
            output[written++] = '~';
            output[written++] = '}';
            mImpl->hzMode.Follow("~}", 2);
        }
    }
    if (U_SUCCESS(err)) {
        return Result::kDone;
    }
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        return Result::kOutputFull;
    }
    if (err == U_TRUNCATED_CHAR_FOUND) {
        // A lone high surrogate at the very end: it was taken in as the first half of a pair.
        Reset();
        if (read > 0) {
            --read;
        }
        return Result::kBadInput;
    }
    if (IsBadInput(err)) {
        UChar bad[32];
        int8_t badLength = sizeof bad / sizeof bad[0];
        UErrorCode badErr = U_ZERO_ERROR;
        ucnv_getInvalidUChars(mImpl->converter, bad, &badLength, &badErr);
        if (U_SUCCESS(badErr)) {
            read -= badLength;
        }
        return Result::kBadInput;
    }
    return Result::kFailed;
}

void PlatformConverter::Reset() { ucnv_reset(mImpl->converter); }

void PlatformConverter::SetAvailable(bool available) { sAvailable = available; }

bool PlatformConverter::IsAvailable() { return sAvailable; }
