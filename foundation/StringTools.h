#pragma once

// Tools for the two 8-bit string forms of the program.
//
// Length-prefixed strings (Str255): byte 0 is the length, then at most 255 characters, in
// buffers of 256 bytes. Their text is UTF-8 (the system script); every writer stops silently
// at 255 bytes and cuts only on a character boundary, never inside a UTF-8 sequence.
//
// Zero-terminated strings: heap strings made here come from malloc and are released by the
// caller with free. Functions that allocate return null, or hand back the caller's pointer
// unchanged (AppendString, AppendBuffer), when memory runs out; nothing throws.
//
// Case folding: zero-terminated functions fold ASCII letters per byte; the length-prefixed
// comparisons fold characters through UnicodeText::ToUpper.

#include "platform/toolbox/Types.h"

// ---- Length-prefixed strings ----

void PStrCopy(unsigned char* destination, const unsigned char* source);
// At most `maximum` characters (and at most 255); a null source gives the empty string.
void PStrCopy(unsigned char* destination, const char* source, short maximum = 255);
void PStrCopy(unsigned char* destination, char character);
// Substring from the 1-based start, count characters, cut at the end of the source.
void PStrCopy(unsigned char* destination, const unsigned char* source, short start, short count);
void PStrAppend(unsigned char* text, const unsigned char* addition);
void PStrAppend(unsigned char* text, char character);
void PStrAppend(unsigned char* text, const char* addition);
// At most n characters (negative: all); null or n = 0 appends nothing.
void PStrAppend(unsigned char* text, const char* addition, long n);
void PStrAppendNum(unsigned char* text, long number);
// -1, 0 or 1; case-sensitive. The IC form ignores case.
short PStrCompare(const unsigned char* a, const unsigned char* b);
short PStrCompareIC(const unsigned char* a, const unsigned char* b);
Boolean PStrStartsWithIC(const unsigned char* text, const unsigned char* prefix);
// 1-based position of the first occurrence, 0 when absent.
short PStrFirstPos(const unsigned char* text, char character);
// Copies source to destination, the first marker replaced by `first` and every later one by
// `second` (message templates). Source and destination may be the same buffer.
void PStrReplace(const unsigned char* source, unsigned char* destination, char marker, const unsigned char* first,
                 const unsigned char* second);
void PStrReplace(const unsigned char* source, unsigned char* destination, char marker, long first, long second);
// A negative number in a right-aligned column reads better with a space before the minus.
void PStrAddSpaceIfStartWithMinus(unsigned char* text);
// Converts in place: at most 254 characters, a zero byte after the last. The length byte stays
// valid, so the buffer is both forms afterwards; returns the first character.
char* PStr2CStr(unsigned char* text);
// Copies the characters into a zero-terminated buffer of 256 bytes; returns the length.
long CopyP2CStr(const unsigned char* text, char* out);
// Heap copy of the characters; null for an empty string.
char* NewString(const unsigned char* text);
// Eight upper-case hexadecimal digits of the low 32 bits.
void Hex8(unsigned long value, unsigned char* out);
// Hexadecimal value of the characters (see the zero-terminated form); empty gives 0.
long Dec(const unsigned char* text, signed char mode);

// ---- Zero-terminated strings ----

// Heap copy; null for null or empty text.
char* NewString(const char* text);
// Heap copy of the first n bytes (n below 1: all) and a terminator; null for null or empty text.
char* NewString(const char* text, long n);
char* NewUppercaseString(const char* text);
// Grows `text` (null counts as empty) by n bytes of the addition; returns the new pointer, or
// `text` unchanged when there is nothing to add or memory runs out.
char* AppendString(char* text, const char* addition, long n);
char* AppendString(char* text, const char* addition);
// Converts the length-prefixed addition in place (PStr2CStr) and appends it.
char* AppendString(char* text, unsigned char* addition);
// Frees the first string and returns a copy of the second.
char* StringReplace(char* text, const char* replacement);
char* StringReplace(char* text, const unsigned char* replacement);
// Appends n bytes (below 1: the length of the zero-terminated data) to a counted buffer that is
// always kept zero-terminated one byte past the count. Bytes are copied as they are, zeros
// included. On failure buffer and count are unchanged.
char* AppendBuffer(char* buffer, long& count, const char* data, long n);

// -1, 0 or 1 after tolower. A null second string gives 1 even against a null first one, so two
// absent strings never compare equal; a null first string against a real one gives -1.
int _stricmp(const char* a, const char* b);
// Over at most n characters; identical pointers (two nulls included) are equal.
int _strnicmp(const char* a, const char* b, long n);
// Leading characters on which the two agree, at most `maximum` when that is not 0.
long strmatch(const char* a, const char* b, long maximum);
Boolean IsSpace(char character);
// First occurrence of the needle within the first n bytes; the search ends at a zero byte.
const char* strnstr(const char* text, long n, const char* needle);
const char* strnistr(const char* text, long n, const char* needle);
// Only the text is upper-cased: the caller passes the needle in upper case.
const char* strnistr(const char* text, long n, const char* upperNeedle, long needleLength);
const char* stristr(const char* text, const char* needle);
// Wildcard match, case-sensitive: "?" one character, "*" any run, "[abc]" one of the listed
// characters (no ranges, no negation).
Boolean strwildmatch(const char* text, const char* pattern);

// Value of a hexadecimal digit; another letter gives 0 when mode is above 0, else -1;
// anything else -1.
short Dec(char character, signed char mode);
// Hexadecimal number of n characters (below 1: all), in 32 bits. At the first character that
// is not a digit: -1 when mode is negative, else the value so far.
long Dec(const char* text, long n, signed char mode);

// ---- Base64 (RFC 2045 alphabet) ----

// 0 to 63 for the alphabet, 0 for "=" and the zero byte, -1 for anything else.
short GetBase64Value(char character);
// count: in, the input bytes (any bytes); out, the characters written before the closing line
// feed. Lines of 64 characters; the text always ends with a line feed. Null for no input.
char* Base64Encode(const char* data, long& count);
// count: out, the bytes decoded (followed by a zero byte). Characters outside the alphabet
// are skipped; decoding stops after a group with "=". Null for null or empty text.
// strict (for data: addresses) takes only well-formed text: white space between characters,
// padding only to end a group of at least two and followed by white space alone, no lone
// character at the end; anything else is null.
char* Base64Decode(const char* text, long& count, bool strict = false);

// ---- The stored-password scramble of older files ----
//
// Settings, download-list and bookmark files of earlier versions kept passwords in this
// printable, keyless scrambled form. It protects nothing: new secrets go to the keychain and
// are never written with Crypt; it stays so that old files can be read (DeCrypt) and so that
// their format can be tested.

// Scrambles text of at most 188 bytes into a length-prefixed string; false (and an empty
// output) when the text is longer.
Boolean Crypt(const char* text, unsigned char* out);
// Unscrambles in place; an empty or malformed string gives the empty string.
void DeCrypt(unsigned char* text);
// The same for a zero-terminated string (at most 255 characters), written back over it.
char* DeCrypt(char* text);
