// The streaming decoder and encoder object of UnicodeText: buffers, charset-name
// resolution, the decoding step, encoding back, and the platform converter path.

#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"

#include "foundation/cstringtools.h"
#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/CharsetGuess.h"
#include "foundation/encodings/CharsetMap.h"
#include "foundation/encodings/EncodingCodes.h"
#include "platform/encodings/PlatformConverter.h"
#include "platform/framework/LStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Turns bytes in a named, numbered or guessed encoding into UTF-16 text, and turns stretches of
// that text back into bytes. Input gathers in one buffer and ConvertInput decodes it from the read
// position, on arrival or once StartConverting is called. The platform converter gets the first
// chance in both directions, except for encodings reserved to the own tables; where it declines,
// an own decoder or encoder takes over. Read position, carry state and converter live between
// chunks, so a character may be split across AddData calls. DataFinished must follow the last
// chunk for the platform converter to be flushed.
constexpr long kCharsetNameSize = 34;  // 32 characters and a terminator, with a spare byte
constexpr long kCharsetNameLength = 32;

// The encodings the platform converter never touches, in either direction: the own tables
// are the reference for them.
bool IsOwnOnlyCode(SInt32 encoding) {
    return (encoding & 0x100) != 0 || encoding == kEncodingISOLatin1 || encoding == kEncodingMacArabic ||
           encoding == kEncodingMacRoman || encoding == kEncodingShiftJIS || encoding == kEncodingBig5 ||
           encoding == kEncodingBig5HKSCS;
}

// An own-only code without an own converter (a Unicode code in a format no own decoder
// reads) still goes to the platform rather than decode nothing.
bool DecodesOwnOnly(SInt32 encoding, SInt32 format) {
    return IsOwnOnlyCode(encoding) && FindOwnDecoder(encoding, format);
}

// The encoding-side counterpart of DecodesOwnOnly. The two are asked separately because an
// encoding may have an own table in one direction and none in the other.
bool EncodesOwnOnly(SInt32 encoding, SInt32 format) {
    return IsOwnOnlyCode(encoding) && FindOwnEncoder(encoding, format);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Keeps the letters and digits of a name, lower-cased, with a leading "x-" dropped (X-SJIS
// is "sjis", X-MAC-ROMAN "macroman"; xyz keeps its x).
void NormaliseName(const char* name, long length, char* out) {
    // The output needs room for 33 bytes: up to 32 kept characters and the terminator.
    // "ISO-8859-1" becomes "iso88591", so spellings that differ in case or punctuation meet in the
    // same map entry.
    long kept = 0;
    for (long i = 0; i < length && name[i]; ++i) {
        const char c = name[i];
        // The extra step here passes the hyphen and the loop's own step passes the "x". The test
        // applies only while nothing has been kept, so an "x-" further inside a name loses just
        // its hyphen.
        if (kept == 0 && (c == 'x' || c == 'X') && i + 1 < length && name[i + 1] == '-') {
            ++i;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) && kept < kCharsetNameLength) {
            out[kept++] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    out[kept] = 0;
}

// The charset names of the preferences' default-encoding menu, by index; null entries give
// entry 0's name.
constexpr const char* kPrefsEncodings[65] = {
    "ISO-8859-1",
    "ISO-8859-2",
    "ISO-8859-7",
    "ISO-8859-9",
    "ISO-8859-5",
    "ISO-8859-4",
    "ISO-8859-6",
    "ISO-8859-8",
    "X-SJIS",
    "EUC-KR",
    "BIG5",
    "GB2312",
    "X-MAC-DEVANAGARI",
    "X-MAC-GURMUKHI",
    "X-MAC-GUJARATI",
    "X-MAC-THAI",
    "SYMBOL",
    "X-DINGBATS",
    "UTF-7",
    "UTF-8",
    "X-CP1252",
    "X-CP1250",
    "X-CP1253",
    "X-CP1254",
    "X-CP1251",
    "X-CP1257",
    "X-CP1256",
    "X-CP1255",
    "JIS",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // 29-39
    "X-MAC-ROMAN",
    "X-MAC-CE",
    "X-MAC-GREEK",
    "X-MAC-TURKISH",
    "X-MAC-CYRILLIC",
    "X-MAC-BALTIC",
    "X-MAC-ARABIC",
    "X-MAC-HEBREW",
    "EUC-JP",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // 49-58
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // 59-63
    "KOI8-R",
};

}  // namespace

// Shared by all decoders of the program. It is handed to the Japanese guess, so changing it
// affects later guesses and not text already decoded.
SInt16 UnicodeText::sDefaultEncoding = 0;

// ---- Life ----

UnicodeText::UnicodeText(Boolean decodeOnArrival)
    : mEncoding(kEncodingUnknown),
      mVariant(0),
      mFormat(0),
      mCharsetName(nullptr),
      mDecodeOnArrival(decodeOnArrival),
      mDataFinished(false),
      mCarryState(0),
      mInput(nullptr),
      mReadPosition(0),
      mInputLength(0),
      mInputCapacity(0),
      mText(nullptr),
      mTextLength(0),
      mTextCapacity(0),
      mLogicalHebrew(false),
      mReplaced(false),
      mConverterState(-1),
      mEncodingSetByCode(false) {}

UnicodeText::~UnicodeText() { RemoveAllText(); }

// Frees the buffers and puts the fields back to an empty state, so the object can take new input;
// the destructor uses it too. The converter goes first, and the pointers are cleared so that a
// second call frees nothing twice.
void UnicodeText::RemoveAllText() {
    DisposeTEC();
    std::free(mInput);
    std::free(mText);
    std::free(mCharsetName);
    mEncoding = kEncodingUnknown;
    mVariant = 0;
    mFormat = 0;
    mCharsetName = nullptr;
    // Decoding on arrival is switched on here whatever the constructor was given, so a cleared
    // object no longer waits for StartConverting.
    mDecodeOnArrival = true;
    mDataFinished = false;
    mCarryState = 0;
    mInput = nullptr;
    mReadPosition = 0;
    mInputLength = 0;
    mInputCapacity = 0;
    mText = nullptr;
    mTextLength = 0;
    mTextCapacity = 0;
    mLogicalHebrew = false;
    mReplaced = false;
    mConverterState = -1;
    mEncodingSetByCode = false;
}

// ---- Charset names ----

SInt32 UnicodeText::SetInputEncoding(const char* charset) {
    // Remembered before the reset below clears mFormat, because the byte-order check at the end
    // needs the earlier value.
    const SInt32 formatBefore = mFormat;
    // A null name keeps the current encoding and just refreshes the Hebrew flag. If the name
    // buffer can't be allocated, the old encoding also stays, since nothing has been reset yet.
    if (charset) {
        if (!mCharsetName) {
            mCharsetName = static_cast<char*>(MAlloc(kCharsetNameSize));
            if (!mCharsetName) {
                return mEncoding;
            }
        }
        mEncoding = kEncodingUnknown;
        mFormat = 0;
        mVariant = 0;
        mEncodingSetByCode = false;
        DisposeTEC();
        // A new encoding decides anew whether the platform converts it.
        mConverterState = -1;

        while (*charset && (IsCLocaleSpace(*charset) || IsQuote(*charset))) {
            ++charset;
        }
        long length = 0;
        // The name ends at a quote, a space or 32 characters, so the quoted value "utf-8" followed
        // by more text gives utf-8. The trimmed copy has to be in place before GetEncodingTEC,
        // which looks up mCharsetName and not the argument.
        while (length < kCharsetNameLength && charset[length] && !IsQuote(charset[length]) &&
               !IsCLocaleSpace(charset[length])) {
            mCharsetName[length] = charset[length];
            ++length;
        }
        mCharsetName[length] = 0;
        char normalised[kCharsetNameLength + 1];
        NormaliseName(mCharsetName, length, normalised);

        // The platform is asked first with the name as written, and the own map second with the
        // normalised name. Plain "unicode" skips the platform and takes its meaning from the map
        // alone.
        if (stricmp(mCharsetName, "unicode") == 0 || !GetEncodingTEC()) {
            if (const CharsetMapEntry* entry = FindCharsetMapEntry(normalised)) {
                mEncoding = entry->encoding;
                mFormat = entry->format;
            }
        }
        // Latin-1 stands in for an unknown name, and also for US-ASCII, whose characters it
        // contains. After this a named encoding is no longer unknown, so ConvertInput will not
        // guess.
        if (mEncoding == kEncodingUnknown || mEncoding == kEncodingUSASCII) {
            mEncoding = kEncodingISOLatin1;
        }
    }
    mLogicalHebrew = mEncoding == kEncodingISO88598I;
    // A byte order found by the byte-order guess survives the platform's answer for "UTF-16".
    if (formatBefore == kFormatUTF16Inverse && mFormat == 0 && mEncoding == kEncodingUnicodeDefault) {
        mFormat = kFormatUTF16Inverse;
    }
    return mEncoding;
}

// Sets the encoding by number and bars the byte guess on the first chunk from replacing it. A code
// above 4094 is ignored and the current encoding is returned, so the caller can compare the result
// with what it asked for.
SInt32 UnicodeText::SetInputEncoding(long encoding, long format, long variant) {
    if (encoding <= 4094) {
        mEncoding = static_cast<SInt32>(encoding);
        mFormat = static_cast<SInt32>(format);
        mVariant = static_cast<SInt32>(variant);
        mEncodingSetByCode = true;
        DisposeTEC();
        mConverterState = -1;
    }
    return mEncoding;
}

// Looks a name up in the own map without asking the platform or touching a decoder. The three
// results are written only on success; the variant is then 0, as the map supplies just an encoding
// and a format.
Boolean UnicodeText::GetEncodingValues(const char* name, long& encoding, long& format, long& variant) {
    if (!name) {
        return false;
    }
    char normalised[kCharsetNameLength + 1];
    NormaliseName(name, static_cast<long>(std::strlen(name)), normalised);
    const CharsetMapEntry* entry = FindCharsetMapEntry(normalised);
    if (!entry) {
        return false;
    }
    encoding = entry->encoding;
    format = entry->format;
    variant = 0;
    return true;
}

// Skips leading blanks and quotes, narrows the name and passes it to the char version. A closing
// quote may be copied along, because NormaliseName drops it with the other punctuation.
Boolean UnicodeText::GetEncodingValues(const UniChar* name, long& encoding, long& format, long& variant) {
    if (!name) {
        return false;
    }
    auto isBlank = [](UniChar u) { return u == '\t' || u == '\n' || u == '\f' || u == '\r' || u == ' '; };
    while (*name && (isBlank(*name) || *name == '"' || *name == '\'')) {
        ++name;
    }
    char narrow[kCharsetNameLength + 1];
    long length = 0;
    while (length < kCharsetNameLength && name[length] && !isBlank(name[length])) {
        narrow[length] = static_cast<char>(name[length]);
        ++length;
    }
    narrow[length] = 0;
    return GetEncodingValues(narrow, encoding, format, variant);
}

// ---- Input ----

Boolean UnicodeText::GrowInput(long count) {
    // The 8 spare bytes leave room for the zero written after the data. For an empty buffer and
    // 200 new bytes, need is 208, the capacity doubles from 128 to 256 and 288 bytes are
    // allocated.
    const long need = mInputLength + count + 8;
    if (mInput && mInputCapacity >= need) {
        return true;
    }
    long capacity = std::max(mInputCapacity, 128L);
    while (capacity < need) {
        capacity *= 2;
    }
    // The result is held apart until it is known to be good, so a failed allocation leaves mInput
    // and its capacity as they were.
    auto* grown = static_cast<UInt8*>(ReAlloc(mInput, static_cast<unsigned long>(capacity + 32)));
    if (!grown) {
        return false;
    }
    mInput = grown;
    mInputCapacity = capacity;
    return true;
}

void UnicodeText::AddData(const void* data, long count) {
    if (!data || count < 1) {
        return;
    }
    // Must be taken before GrowInput, which makes mInput non-null.
    const bool firstBytes = mInput == nullptr;
    if (!GrowInput(count)) {
        return;  // out of memory: the chunk is dropped and nothing is decoded
    }
    std::memcpy(mInput + mInputLength, data, static_cast<size_t>(count));
    mInputLength += count;
    mInput[mInputLength] = 0;
    // The guess runs on the first chunk even if a charset was set by name, and a recognised UTF
    // form then replaces that name. An encoding set by number is left alone.
    if (firstBytes && !mEncodingSetByCode) {
        GuessUTFEncoding();
    }
    if (mDecodeOnArrival) {
        ConvertInput();
    }
}

// Takes the whole stream from its start, wherever its marker stands, and puts the marker back
// afterwards. Unlike the byte version it makes no guess of its own; ConvertInput guesses if the
// encoding is still unknown.
void UnicodeText::AddData(LStream* stream) {
    if (!stream) {
        return;
    }
    const SInt64 marker = stream->GetMarker();
    stream->SetMarker(0, streamFrom_Start);
    SInt64 count = stream->GetLength();
    if (count > 0 && GrowInput(static_cast<long>(count))) {
        stream->GetBytes(mInput + mInputLength, count);
        mInputLength += static_cast<long>(count);
        mInput[mInputLength] = 0;
    }
    stream->SetMarker(marker, streamFrom_Start);
    if (mDecodeOnArrival) {
        ConvertInput();
    }
}

// Ends the waiting mode and decodes what has gathered so far. Once decoding on arrival is in
// force, a further call does nothing.
void UnicodeText::StartConverting() {
    if (!mDecodeOnArrival) {
        mDecodeOnArrival = true;
        ConvertInput();
    }
}

// The flag lets ConvertInputTEC flush the platform converter after the last byte. While decoding
// is held back it is just recorded, and the flush happens when StartConverting runs.
void UnicodeText::DataFinished() {
    mDataFinished = true;
    if (mDecodeOnArrival) {
        ConvertInput();
    }
}

// ---- Guessing ----

const char* UnicodeText::GuessUTFEncoding() {
    const UTFGuess guess = GuessUTFBytes(mInput, mInputLength);
    if (!guess.name) {
        return nullptr;
    }
    SetInputEncoding(guess.name);
    // Has to come after SetInputEncoding, which resets the format. The converter is not created
    // until CreateTEC, so it still gets the corrected byte order.
    if (guess.bigEndian && mFormat == kFormatUTF16) {
        mFormat = kFormatUTF16BigEndian;
    }
    return mCharsetName;
}

// Like the UTF guess, this sets the encoding as a side effect when it finds a name. The returned
// string is the object's own buffer: the next named encoding overwrites it and RemoveAllText frees
// it.
const char* UnicodeText::GuessJapaneseEncoding() {
    const char* name = GuessJapaneseBytes(mInput, mInputLength, sDefaultEncoding);
    if (!name) {
        return nullptr;
    }
    SetInputEncoding(name);
    return mCharsetName;
}

void UnicodeText::SetDefaultEncoding(short index) { sDefaultEncoding = index; }

const char* UnicodeText::PrefsToEncoding(short index) {
    // Indexes run from 0 to 64. Index 48 gives "EUC-JP", while 30, a null entry, and 65, out of
    // range, both give "ISO-8859-1".
    if (index < 0 || index > 64 || !kPrefsEncodings[index]) {
        return kPrefsEncodings[0];
    }
    return kPrefsEncodings[index];
}

UniChar UnicodeText::Win1252ToUniChar(UniChar byte) { return ::Win1252ToUniChar(byte); }

// ---- Text ----

Boolean UnicodeText::GrowText(long need) {
    // Capacity and need are counted in UTF-16 units, not bytes. An empty text that needs 1 unit
    // gets 128 + 16 = 144; needing 145 later doubles that to 288 and makes it 304.
    if (mText && mTextCapacity >= need) {
        return true;
    }
    long capacity = std::max(mTextCapacity, 128L);
    while (capacity < need) {
        capacity *= 2;
    }
    capacity += 16;
    auto* grown = static_cast<UniChar*>(ReAlloc(mText, static_cast<unsigned long>(capacity) * sizeof(UniChar)));
    if (!grown) {
        return false;
    }
    mText = grown;
    mTextCapacity = capacity;
    return true;
}

// Adds one unit without a terminator, so readers of the text must go by mTextLength.
Boolean UnicodeText::AppendText(UniChar unit) {
    if (!GrowText(mTextLength + 1)) {
        return false;
    }
    mText[mTextLength++] = unit;
    return true;
}

// Inserts before the given position; a position equal to the length appends. A count of 0 is
// accepted and merely terminates the text. The units must not lie inside mText, because GrowText
// may move that block before they are copied.
Boolean UnicodeText::InsertTextAt(const UniChar* units, long count, long position) {
    if (count < 0 || position < 0 || position > mTextLength || (count > 0 && !units)) {
        return false;
    }
    if (!GrowText(mTextLength + count + 1)) {
        return false;
    }
    // The tail and its new place can overlap, hence memmove. Inserting 2 units at position 1 of
    // "abcd" moves "bcd" from 1 to 3 and opens places 1 and 2.
    std::memmove(mText + position + count, mText + position,
                 static_cast<size_t>(mTextLength - position) * sizeof(UniChar));
    if (count > 0) {
        std::memcpy(mText + position, units, static_cast<size_t>(count) * sizeof(UniChar));
    }
    mTextLength += count;
    mText[mTextLength] = 0;
    return true;
}

// ---- Decoding ----

void UnicodeText::ConvertInput() {
    // The UTF forms are tried before the Japanese encodings, and Latin-1 is the last resort. The
    // outcome sticks: later chunks find a known encoding and are not guessed again here.
    if (mEncoding == kEncodingUnknown) {
        if (!GuessUTFEncoding()) {
            GuessJapaneseEncoding();
        }
        if (mEncoding == kEncodingUnknown) {
            mEncoding = kEncodingISOLatin1;
        }
    }
    // True means that the platform path has charge of this input, even if it stopped early for
    // lack of memory. The own decoders must not run then, or they would read bytes the converter
    // has already taken in.
    if (ConvertInputTEC()) {
        return;
    }
    if (mReadPosition >= mInputLength) {
        return;
    }
    const OwnDecoder decoder = FindOwnDecoder(mEncoding, mFormat);
    if (!decoder) {
        return;  // nothing can read this encoding: the input stays undecoded
    }
    // The own decoders append at most one unit per byte, so the text is grown once for the
    // worst case and they need no further checks.
    if (!GrowText(mTextLength + (mInputLength - mReadPosition))) {
        return;
    }
    DecodeStep step{mInput, mInputLength, mReadPosition, mText, mTextLength, mCarryState, mFormat};
    decoder(step);
    // What the decoder left in the step goes back into the object, so the next chunk resumes at
    // the same byte with the same carry and format.
    mReadPosition = step.readPos;
    mTextLength = step.textLength;
    mCarryState = step.carry;
    mFormat = step.format;
}

// ---- Encoding ----

long UnicodeText::ConvertToSingleEncoding(long first, long last, void* output, long outputSize, long encoding,
                                          long format, long variant) {
    // Cleared at the start of each conversion, so afterwards it tells whether this one had to
    // replace a character.
    mReplaced = false;
    if (!mText || mTextLength <= first || outputSize < 1 || !output) {
        return 0;
    }
    first = std::max(first, 0L);
    // Both ends of the range are inclusive. With 10 units of text, a request for -3 to 50 is cut
    // to 0 to 9.
    last = std::min(last, mTextLength - 1);
    if (first > last) {
        return 0;
    }
    // A negative result means that the platform did not do the job and the own encoder should try.
    // Zero is a real answer and is returned as it stands.
    const long written = ConvertToSingleEncodingTEC(first, last, output, outputSize, encoding, format, variant);
    if (written >= 0) {
        return written;
    }
    const OwnEncoder encoder = FindOwnEncoder(static_cast<SInt32>(encoding), static_cast<SInt32>(format));
    if (!encoder) {
        return 0;
    }
    EncodeStep step{mText, first, last, static_cast<UInt8*>(output), outputSize};
    const long result = encoder(step);
    if (step.replaced) {
        mReplaced = true;
    }
    return result;
}

long UnicodeText::CalcApproxBufferLength(long first, long last, long encoding, long format, long) {
    // One unit more than the inclusive range holds. Units 0 to 9 count as 11, which gives 33 bytes
    // for UTF-8, 44 for GB 18030 and (11 + 1) * 7 = 84 for ISO-2022-JP.
    const long units = last - first + 2;
    if (encoding == kEncodingISO2022JP || encoding == kEncodingISO2022KR) {
        // Seven bytes a unit covers a designation before every character; the last seven
        // are for the escape back to ASCII at the end.
        return (units + 1) * 7;
    }
    if (IsUnicodeEncoding(static_cast<SInt32>(encoding))) {
        switch (format) {
            // A lone non-ASCII unit between ASCII ones takes five bytes in UTF-7: "+", three
            // base64 characters and "-".
            case kFormatUTF7: return units * 5;
            // Three bytes a unit also covers a surrogate pair, whose two units become four bytes
            // together.
            case kFormatUTF8: return units * 3;
            case kFormatUTF16:
            case kFormatUTF16Inverse: return units * 2;
            default: return units;
        }
    }
    switch (encoding) {
        case kEncodingEUCJP: return units * 3;
        case kEncodingMacJapanese:
        case kEncodingMacTradChinese:
        case kEncodingMacKorean:
        case kEncodingMacDevanagari:
        case kEncodingMacGurmukhi:
        case kEncodingMacGujarati:
        case kEncodingMacSimpChinese:
        case kEncodingEUCCN:
        case kEncodingEUCKR:
        case kEncodingShiftJIS:
        case kEncodingBig5:
        case kEncodingBig5HKSCS:
        case kEncodingGBK: return units * 2;
        // Four bytes a character in GB 18030; HZ needs at most "~{", a pair and "~}" for a
        // character between two ASCII ones.
        case kEncodingGB18030:
        case kEncodingHZ: return units * 4;
        default: return units;
    }
}

// ---- The platform converter path ----

Boolean UnicodeText::CreateTEC() {
    // The state is -1 while undecided, 0 when the own decoders do the work and 1 when a platform
    // converter exists. A refusal is remembered, so creation is not tried again for each chunk.
    if (mConverterState == -1) {
        if (DecodesOwnOnly(mEncoding, mFormat)) {
            mConverterState = 0;
        } else {
            mConverter = PlatformConverter::CreateDecoder(mEncoding, mVariant, mFormat);
            mConverterState = mConverter ? 1 : 0;
        }
    }
    return mConverterState == 1;
}

// The state returns to undecided only if there was a converter to drop. A remembered refusal (0)
// survives, which is why SetInputEncoding and RemoveAllText set -1 themselves.
void UnicodeText::DisposeTEC() {
    if (mConverter) {
        mConverter.reset();
        mConverterState = -1;
    }
}

// The lookup fills local variables first, so a name unknown to the platform leaves the encoding,
// variant and format untouched for the map to fill.
Boolean UnicodeText::GetEncodingTEC() {
    SInt32 encoding, variant, format;
    if (!mCharsetName || !PlatformConverter::LookupInternetName(mCharsetName, encoding, variant, format)) {
        return false;
    }
    mEncoding = encoding;
    mVariant = variant;
    mFormat = format;
    return true;
}

// Returns false only when there is no platform converter, which sends ConvertInput to the own
// decoders. The loop runs until the input is used up and, after DataFinished, the converter has
// been flushed.
Boolean UnicodeText::ConvertInputTEC() {
    if (!CreateTEC()) {
        return false;
    }
    for (;;) {
        // Room for two units per remaining byte, and one more for a "?".
        if (!GrowText(mTextLength + (mInputLength - mReadPosition) * 2 + 1)) {
            return true;
        }
        // Flushing waits until the bytes have been read. If data is left when the end is
        // announced, one pass converts it and a later pass, with a null input, releases what the
        // converter still holds.
        const bool flushing = mDataFinished && mReadPosition >= mInputLength;
        if (!flushing && mReadPosition >= mInputLength) {
            return true;  // everything converted; more data will come
        }
        long read = 0;
        size_t written = 0;
        const auto result = mConverter->ToUnicode(
            flushing ? nullptr : mInput + mReadPosition, static_cast<size_t>(mInputLength - mReadPosition), read,
            mText + mTextLength, static_cast<size_t>(mTextCapacity - mTextLength), written, flushing);
        mTextLength += static_cast<long>(written);
        // The read count is relative to the start of this call and can be negative. At position
        // 100 a count of -1 points to byte 99, so decoding resumes at 100; a count of 5 at
        // position 20 skips byte 25 and resumes at 26.
        if (result == PlatformConverter::Result::kBadInput) {
            // One byte of the bad sequence is skipped and replaced; decoding goes on after it.
            // The sequence may have begun in an earlier chunk, whose bytes are still here.
            mReadPosition = std::max(0L, mReadPosition + read) + 1;
            mReplaced = true;
            if (!AppendText('?')) {
                return true;
            }
            continue;
        }
        mReadPosition += read;
        // Asking for one unit more than the present capacity forces a real enlargement. The
        // request at the top of the loop may already be met and would then leave the buffer as it
        // is.
        if (result == PlatformConverter::Result::kOutputFull) {
            // A character wider than the room left (a surrogate pair from a flush): grow.
            if (!GrowText(mTextCapacity + 1)) {
                return true;
            }
            continue;
        }
        if (result == PlatformConverter::Result::kFailed || flushing) {
            return true;
        }
    }
}

// Returns the number of bytes written, or -1 to hand the range to the own encoder. A new converter
// is made for each call, so no shift state passes from one call to the next.
long UnicodeText::ConvertToSingleEncodingTEC(long first, long last, void* output, long outputSize, long encoding,
                                             long format, long variant) {
    if (EncodesOwnOnly(static_cast<SInt32>(encoding), static_cast<SInt32>(format))) {
        return -1;
    }
    auto converter = PlatformConverter::CreateEncoder(static_cast<SInt32>(encoding), static_cast<SInt32>(variant),
                                                      static_cast<SInt32>(format));
    if (!converter) {
        return -1;
    }
    auto* out = static_cast<UInt8*>(output);
    const long count = last - first + 1;
    long position = 0;
    long written = 0;
    auto lastResult = PlatformConverter::Result::kDone;
    for (;;) {
        // Once the units are consumed, one more pass with a null input lets the converter write
        // what it still owes, such as a closing escape sequence.
        const bool flushing = position >= count;
        long read = 0;
        size_t wrote = 0;
        lastResult =
            converter->FromUnicode(flushing ? nullptr : mText + first + position, static_cast<size_t>(count - position),
                                   read, out + written, static_cast<size_t>(outputSize - written), wrote, flushing);
        written += static_cast<long>(wrote);
        if (lastResult == PlatformConverter::Result::kBadInput) {
            // The character is skipped (both halves of a surrogate pair) and "?" is written
            // through the converter, which still knows its shift state: a raw byte would land
            // inside the two-byte mode of an HZ or ISO-2022 text.
            position = std::max(0L, position + read);
            // The position counts from the start of the range, so first is added to reach the unit
            // in mText. A high surrogate with its low half inside the range, such as D83D DE00, is
            // skipped as 2 units and gives one "?"; a lone half counts as 1.
            const UniChar bad = mText[first + position];
            position += bad >= 0xD800 && bad <= 0xDBFF && position + 1 < count &&
                                mText[first + position + 1] >= 0xDC00 && mText[first + position + 1] <= 0xDFFF
                            ? 2
                            : 1;
            mReplaced = true;
            static constexpr UniChar kQuestionMark = '?';
            long questionRead = 0;
            size_t questionWrote = 0;
            lastResult = converter->FromUnicode(&kQuestionMark, 1, questionRead, out + written,
                                                static_cast<size_t>(outputSize - written), questionWrote, false);
            written += static_cast<long>(questionWrote);
            // If the "?" itself can't be written, for instance because the output is full, the
            // loop ends with what was written before it.
            if (lastResult != PlatformConverter::Result::kDone) {
                break;
            }
            continue;
        }
        position += read;
        // Unlike decoding, a full output ends the work here, since the buffer belongs to the
        // caller and can't grow. The bytes that fitted are still counted.
        if (lastResult != PlatformConverter::Result::kDone || flushing) {
            break;
        }
    }
    // The own encoder gets its turn only when nothing was written. Output that was begun is kept,
    // even if it was cut short.
    if (written == 0 && lastResult != PlatformConverter::Result::kDone) {
        return -1;
    }
    return written;
}

// ---- Named charsets ----

// Here beside the decoder it runs, so that code converting only UTF-8 and Latin-1 does not
// bring the charset converters (and the system library behind them) into its program.

UniChar* UnicodeText::NewUniCharString(const char* text, long n, const char* charset) {
    // Without a charset the two-argument overload decides. A negative n means a zero-terminated
    // text, and null or empty text gives null, so callers must expect null without a memory
    // failure.
    if (!charset) return NewUniCharString(text, n);
    if (!text) return nullptr;
    const long length = (n < 0 ? static_cast<long>(std::strlen(text)) : n);
    if (length == 0) return nullptr;
    // The order matters with decoding on arrival: AddData converts at once and needs the encoding
    // first, and DataFinished then flushes the converter. The temporary decoder frees its own text
    // on return, so the caller receives a terminated copy.
    UnicodeText decoder(true);
    decoder.SetInputEncoding(charset);
    decoder.AddData(text, length);
    decoder.DataFinished();
    UniChar* result = NewUnits(decoder.mTextLength);
    if (!result) return nullptr;
    if (decoder.mTextLength > 0)
        std::memcpy(result, decoder.mText, static_cast<size_t>(decoder.mTextLength) * sizeof(UniChar));
    result[decoder.mTextLength] = 0;
    return result;
}
