#pragma once

// UnicodeText: the program's UTF-16 string library (static functions) and, in the same
// class, the streaming charset decoder and encoder (the object; see foundation/encodings/).
//
// Strings of this library are arrays of UniChar in the machine's byte order, ended by a zero
// unit. They are made with MAlloc/ReAlloc and released with FreeUniCharString (null allowed).
// Functions returning a string hand ownership to the caller, except the ...Static functions,
// which return the shared buffer sUniText: its content lasts only until the next ...Static
// call, so a cooperative thread uses it before it yields.
//
// Surrogates: searching, comparing and case mapping treat every unit on its own. Only the
// UTF-8 conversions pair them: a surrogate pair is one 4-byte UTF-8 sequence and back, and a
// lone surrogate is written as "?".
//
// The system script on this platform is UTF-8: interface strings, file names and the
// length-prefixed strings (Str255) hold UTF-8, cut only on character boundaries.

#include "platform/toolbox/Types.h"

#include <memory>
#include <string>

class LStream;
class PlatformConverter;

class UnicodeText {
public:
    // ---- The streaming decoder and encoder object (foundation/encodings/) ----

    // Collects bytes as they arrive, decodes them into one growing UTF-16 text, and encodes
    // ranges of that text back into any supported encoding. Encodings are named by the codes
    // of foundation/encodings/EncodingCodes.h (65535: not known yet). Decoders never produce
    // U+FFFD: undecodable bytes are dropped, except on the platform converter's path, which
    // writes "?" and sets mReplaced. Encoders write "?" for every character the target cannot
    // hold and set mReplaced.
    //
    // Decoding: construct (decode on arrival usually off for pages), AddData as chunks
    // arrive, SetInputEncoding once the charset is known, StartConverting, more AddData,
    // DataFinished; read mText and mTextLength at any time (mText is not zero-terminated).
    // Encoding: SetInputEncoding(256, 0, 0), AddData with the UTF-16 text in the machine's
    // order, DataFinished, CalcApproxBufferLength, ConvertToSingleEncoding.

    explicit UnicodeText(Boolean decodeOnArrival = true);
    UnicodeText(const UnicodeText&) = delete;
    UnicodeText& operator=(const UnicodeText&) = delete;
    // Disposes the platform converter and frees every buffer.
    virtual ~UnicodeText();

    // Frees everything and starts over for a new text, decoding on arrival.
    void RemoveAllText();

    // Resolves a charset name (the platform's lookup first, then the alias table); unknown
    // names and US-ASCII give ISO-8859-1. Returns the encoding now in force.
    SInt32 SetInputEncoding(const char* charset);
    // Sets code, format and variant directly; a code above 4094 changes nothing.
    SInt32 SetInputEncoding(long encoding, long format, long variant);
    // The alias table alone: true and the outputs set when the name is in it.
    static Boolean GetEncodingValues(const char* name, long& encoding, long& format, long& variant);
    static Boolean GetEncodingValues(const UniChar* name, long& encoding, long& format, long& variant);

    // Appends bytes; the first bytes of a text are checked for a byte-order mark.
    void AddData(const void* data, long count);
    // Appends the whole content of a stream (its marker is left where it was); no guess.
    void AddData(LStream* stream);
    void StartConverting();
    void DataFinished();

    // The byte-order guess and the Japanese guess over the buffered bytes: they set the
    // encoding by name and return the kept name, or null when they found nothing.
    const char* GuessUTFEncoding();
    const char* GuessJapaneseEncoding();

    // Inserts count units before the position (0 to mTextLength) and zero-terminates the
    // text; false only when memory runs out.
    Boolean InsertTextAt(const UniChar* units, long count, long position);

    // Encodes the units first to last (inclusive) into the output; returns the bytes written.
    long ConvertToSingleEncoding(long first, long last, void* output, long outputSize, long encoding, long format,
                                 long variant);
    // The output size to allocate for ConvertToSingleEncoding.
    static long CalcApproxBufferLength(long first, long last, long encoding, long format, long variant);

    // The default-encoding menu index of the preferences; only the Japanese guess reads it.
    static SInt16 sDefaultEncoding;
    static void SetDefaultEncoding(short index);
    // The charset name of a default-encoding menu index (0 to 64; others give entry 0).
    static const char* PrefsToEncoding(short index);
    // The Windows-1252 character of a byte 0x80 to 0xFF; 0 where there is none.
    static UniChar Win1252ToUniChar(UniChar byte);

    // ---- Lookups of the Japanese and Korean converters ----

    // The JIS X 0212 character of a 7-bit code (row + 0x20 << 8 | cell + 0x20); U+FFFD where
    // there is none.
    static UniChar JISX212_to_UniChar(unsigned short code);
    // The 7-bit JIS X 0208 / JIS X 0212 / KS X 1001 code of a character, or 0. Each inverts
    // its whole decode table; the JIS X 0208 lookup also gives 0x2140 for U+005C.
    static unsigned short UniChar_to_JISX208(unsigned short unit);
    static unsigned short UniChar_to_JISX212(unsigned short unit);
    static unsigned short UniChar_to_KSC5601(unsigned short unit);
    // The two bytes of a character of Mac Japanese's extension rows (85 to 88), or 0.
    static unsigned short UniChar_to_JISApple(unsigned short unit);

    // ---- The platform converter path ----

    // Decides once whether a platform decode converter exists for the encoding.
    Boolean CreateTEC();
    void DisposeTEC();
    // The platform's name lookup for the kept charset name.
    Boolean GetEncodingTEC();
    // Decodes through the platform converter; false when there is none.
    Boolean ConvertInputTEC();
    // Encodes through the platform; -1 when the own encoders must run.
    long ConvertToSingleEncodingTEC(long first, long last, void* output, long outputSize, long encoding, long format,
                                    long variant);

    // ---- The decoder's state; callers read it directly ----

    SInt32 mEncoding;
    SInt32 mVariant;
    SInt32 mFormat;
    char* mCharsetName;  // the name last given, as given (at most 32 characters); owned
    Boolean mDecodeOnArrival;
    Boolean mDataFinished;
    UInt32 mCarryState;  // state of the stateful decoders between chunks
    UInt8* mInput;       // every byte added, zero-terminated; owned
    long mReadPosition;  // the first byte not yet decoded
    long mInputLength;
    long mInputCapacity;
    UniChar* mText;  // the decoded text; owned
    long mTextLength;
    long mTextCapacity;
    Boolean mLogicalHebrew;  // the encoding is ISO-8859-8-I
    Boolean mReplaced;
    SInt8 mConverterState;                          // -1 not decided, 0 none, 1 made
    std::unique_ptr<PlatformConverter> mConverter;  // the decode converter, while one is made

    // ---- Allocation ----

    // When above 0, MAlloc and ReAlloc round every byte size up to a multiple of it. The
    // script bridge sets 512 while it builds a long markup text by many appends, and resets
    // it to 0 within the same uninterrupted operation.
    static SInt32 sMallocAlignment;

    static void* MAlloc(unsigned long bytes);
    static void* ReAlloc(void* block, unsigned long bytes);
    static void FreeUniCharString(UniChar* text);

    // ---- Creation (n counts units or bytes; a negative n means up to the terminator) ----

    // Widens n bytes one to one (ISO-8859-1); null for null text or n = 0.
    static UniChar* NewUniCharString(const char* text, long n = -1);
    // Widens a length-prefixed string; null for an empty one.
    static UniChar* NewUniCharString(unsigned char* text);
    static UniChar* NewUniCharString(UniChar unit);
    // Copy of n units; with dropZeros and an explicit n, zero units inside are left out.
    static UniChar* NewUniCharString(const UniChar* text, long n, Boolean dropZeros = false);
    // Copy of n big-endian units (saved form data) in the machine's order.
    static UniChar* NewUniCharStringNative(const UniChar* text, long n);
    static UniChar* NewUniCharStringFromUTF8(const char* text, long n);
    // Decodes n bytes in the named charset; without a charset it widens as ISO-8859-1.
    // Null when the charset cannot be decoded.
    static UniChar* NewUniCharString(const char* text, long n, const char* charset);
    // Decodes from the system script (UTF-8); never null except when memory runs out.
    static UniChar* SystemToUnicode(const char* text, long n);
    // The same for a length-prefixed string; an empty one gives an empty string.
    static UniChar* Str255ToUnicode(unsigned char* text);

    // ---- Measuring and searching (0-based unit indexes; -1 not found) ----

    static long UniCharStringLength(const UniChar* text);
    static UniChar* UniCharStrChr(const UniChar* text, UniChar unit);
    // First occurrence of the needle within the first n units of the text.
    static long Contains(const UniChar* text, long n, const UniChar* needle, Boolean ignoreCase = false);
    static long Contains(const UniChar* text, const UniChar* needle, Boolean ignoreCase = false);
    // 8-bit needles and texts are widened as ISO-8859-1.
    static long Contains(const UniChar* text, long n, const char* needle, Boolean ignoreCase = false);
    static long Contains(const UniChar* text, const char* needle, Boolean ignoreCase = false);
    static long Contains(const char* text, const UniChar* needle, Boolean ignoreCase = false);
    // Is the word one of the items of the text, divided by the separator (0: white space)?
    static Boolean ContainsWord(const UniChar* text, const UniChar* word, UniChar separator,
                                Boolean ignoreCase = false);
    static Boolean BeginsWith(const UniChar* text, const UniChar* prefix, Boolean ignoreCase = false);
    static Boolean EndsWith(const UniChar* text, const UniChar* suffix, Boolean ignoreCase = false);

    // ---- Comparing (-1, 0, 1; null sorts before any string, two nulls are equal) ----

    static short UniCharStringCompare(const UniChar* a, const UniChar* b);
    static short UniCharStringCompare(const char* a, const UniChar* b);
    // Over the first n units; an n below 2 still compares the first unit.
    static short UniCharStringNCompare(const UniChar* a, const UniChar* b, long n);
    static short UniCharStringNCompare(const char* a, const UniChar* b, long n);
    static short UniCharStringICompare(const UniChar* a, const UniChar* b);
    // ASCII folding by setting bit 0x20 on both sides (so "[" equals "{").
    static short UniCharStringICompare(const char* a, const UniChar* b);
    static short UniCharStringNICompare(const UniChar* a, const UniChar* b, long n);
    static short UniCharStringNICompare(const char* a, const UniChar* b, long n);
    // As UniCharStringCompare, but a null string counts as the empty string.
    static short UniCharStringCompareEmpty(const UniChar* a, const UniChar* b);

    // ---- Editing (the string argument is consumed; use the returned pointer) ----

    // Grows the string by n units of the addition; on failure returns the string unchanged.
    static UniChar* AppendUniCharString(const UniChar* text, const UniChar* addition, long n = -1);
    static UniChar* AppendUniCharString(const UniChar* text, const char* addition, long n = -1);
    // Explicit lengths, no measuring: count is in units to add, out the new total length.
    static UniChar* AppendUniCharString(const UniChar* text, long length, const UniChar* addition, long& count);
    static UniChar* InsertUniCharString(const UniChar* text, long position, const UniChar* insertion, long n = -1);
    static void DeleteUniCharString(UniChar* text, long position, long count);
    // Makes a menu item text in place (maximum below 0: 50).
    static void UniCharStringForMenuItem(UniChar* text, short maximum = -1);

    // ---- Converting out of UTF-16 ----

    // The UTF-8 bytes of one code point (at most U+10FFFF; a surrogate value gets the
    // three-byte form); returns how many of the four it wrote.
    static int CodePointToUTF8(unsigned long codePoint, unsigned char bytes[4]);
    static void AppendUTF8(std::string& out, unsigned long codePoint);
    // Writes at most size bytes including the terminator; returns the bytes written.
    static long UniCharToUTF8(const UniChar* text, long n, char* buffer, long size);
    static char* UnicodeToUTF8(const UniChar* text, long n = -1);
    static char* Str255ToUTF8(unsigned char* text);
    // The buffer holds maximum + 1 bytes; units above 0xFF become "?".
    static long UniCharToLatin1(const UniChar* text, long n, char* buffer, long maximum);
    static char* UnicodeToCString(const UniChar* text, long n = -1);
    // Encodes into the system script, at most size bytes; sets *replaced when some
    // character had no representation (a lone surrogate).
    static long UnicodeToSystem(const UniChar* text, long n, char* buffer, long size, Boolean* replaced = nullptr);
    static char* UnicodeToSystem(const UniChar* text, long n = -1);
    static void UnicodeToStr255(const UniChar* text, long n, unsigned char* out);
    static void UnicodeToStr255(const UniChar* text, unsigned char* out, Boolean* replaced = nullptr);

    // ---- Converting into UTF-16 ----

    // The buffer holds maximum + 1 units; returns the units written.
    static long UTF8ToUniChar(const char* text, long n, UniChar* buffer, long maximum);
    static long SystemToUnicode(const char* text, long n, UniChar* buffer, long maximum);
    // Decode into the shared buffer (at most kStaticUnits units) and return it.
    static UniChar* SystemToUnicodeStatic(const char* text, long n = -1);
    static UniChar* Str255ToUnicodeStatic(unsigned char* text);

    // The system script: its name and the encoding code handed to the decoder.
    static const char* GetSystemScript();
    static long GetSystemScriptCode();

    // ---- Single units ----

    static UniChar ToUpper(UniChar unit);
    static UniChar ToLower(UniChar unit);
    // May a line break after this unit?
    static Boolean MayWrap(UniChar unit);

    // ---- List-marker numbering (new strings; every style falls back to decimal) ----

    static UniChar* DecimalNumber(long number, Boolean leadingZero = false);
    static UniChar* MapNumber(const UniChar* alphabet, long count, long number);
    static UniChar* RomanNumber(const UniChar* letters, long number);
    static UniChar* LowerLatinNumber(long number);
    static UniChar* UpperLatinNumber(long number);
    static UniChar* LowerGreekNumber(long number);
    static UniChar* HiraganaNumber(long number);
    static UniChar* KatakanaNumber(long number);
    static UniChar* HiraganaIrohaNumber(long number);
    static UniChar* KatakanaIrohaNumber(long number);
    static UniChar* LowerRomanNumber(long number);
    static UniChar* UpperRomanNumber(long number);
    static UniChar* GeorgianNumber(long number);
    static UniChar* ArmenianNumber(long number);
    static UniChar* HebrewNumber(long number);
    static UniChar* CJKIdeographicNumber(long number);

    static constexpr long kStaticUnits = 2040;

private:
    static UniChar sUniText[2048];

    // A block from MAlloc for units units and their terminator.
    static UniChar* NewUnits(long units);

    // The decoder object's own steps (foundation/encodings/UnicodeTextDecoder.cpp).
    void ConvertInput();
    Boolean GrowInput(long count);
    Boolean GrowText(long need);
    Boolean AppendText(UniChar unit);

    // Set by SetInputEncoding(long, long, long): the caller chose the encoding and its byte
    // order, so the first bytes are not sniffed for a byte-order mark.
    Boolean mEncodingSetByCode;
};
