// Parser: the front end of a parse, and the charset sniffer that reads a declared charset
// from the raw bytes before anything is decoded.

#include "document/tree/parser/Parser.h"

#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLParser.h"
#include "document/tree/parser/ParserMessages.h"
#include "document/tree/parser/TextParser.h"
#include "document/tree/parser/TreeBuilder.h"
#include "document/tree/parser/XHTMLParser.h"
#include "document/tree/parser/XMLParser.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "platform/framework/LListener.h"

#include <cstring>
#include <new>
#include <string>

// Runs one parse by choosing a parser thread for the text and feeding it, and separately sniffs a
// declared charset from undecoded bytes. The constructor records the mode in mFlags; the thread is
// made only at the first NewData, so what DataFinished stored before then reaches it through its
// constructor arguments. Listeners hear one created and one finished message, except in fragment
// mode. GetCharset uses none of that state: it steps over white space, comments and tags until a
// meta tag or XML prolog names a charset, or until the bytes show that none will. Its answer
// stands in one static buffer.
TreeConstructionMaker Parser::sDefaultTreeConstructionMaker = [](DocumentParser& thread) {
    return std::unique_ptr<TreeConstruction>(std::make_unique<TreeBuilder>(thread));
};

// The tree construction maker is copied here, so replacing the default later affects only parsers
// made after that. The flags and the listener are set before the created message goes out, which
// lets the new listener hear it.
Parser::Parser(ParserDocument* document, LListener* listener, UnicodeText* text, ElementList* vocabulary,
               Download* download, unsigned char fragmentMode, unsigned char forceXML, Node** result,
               unsigned char fragmentKeepsObjects)
    : mDocument(document),
      mResult(result),
      mTextSource(text),
      mVocabulary(vocabulary),
      mDownload(download),
      mMakeTree(sDefaultTreeConstructionMaker) {
    if (fragmentKeepsObjects) mFlags |= kFlagFragmentKeepsObjects;
    if (fragmentMode) mFlags |= kFlagFragmentMode;
    if (forceXML) mFlags |= kFlagForceXML;
    if (listener) AddListener(listener);
    if (!fragmentMode) BroadcastMessage(msg_ParseCreated);
}

// Finished runs first, so listeners are told of the end while the thread still exists. The thread
// is then stopped, and mThread is cleared before the thread is deleted.
Parser::~Parser() {
    if (!(mFlags & kFlagFinished)) Finished();
    if (DocumentParser* thread = mThread) {
        thread->Stop();
        mThread = nullptr;
        thread->DeleteThread();
    }
}

// Tries the kinds of parser from strictest to loosest: XML (also when forced), XHTML, HTML, then
// plain text, which takes whatever the others decline. NewData has already checked that the text
// source and the vocabulary are there.
void Parser::MakeThread() {
    if (!mMakeTree) throw TreeConstructionMissing("no tree construction is installed for the markup parser");
    const ElementType type = mVocabulary->GetTagType();
    const bool finished = mFlags & kFlagDataFinished;
    const bool cutShort = mFlags & kFlagCutShort;
    const bool fragment = mFlags & kFlagFragmentMode;
    const bool download = mDownload != nullptr;
    DocumentParser* thread = nullptr;
    try {
        if ((mFlags & kFlagForceXML) || XMLParser::CanParseDocument(mTextSource, type))
            thread = new XMLParser(this, mTextSource, mVocabulary, finished, cutShort, fragment, download);
        else if (XHTMLParser::CanParseDocument(mTextSource, type))
            thread = new XHTMLParser(this, mTextSource, mVocabulary, finished, cutShort, fragment, download);
        else if (HTMLParser::CanParseDocument(mTextSource, type))
            thread = new HTMLParser(this, mTextSource, mVocabulary, finished, cutShort, fragment, download);
        else
            thread = new TextParser(this, mTextSource, mVocabulary, finished, cutShort, fragment, download);
    } catch (const std::bad_alloc&) {
        // Running out of memory is not fatal while data is still coming: mThread stays null, and
        // the next NewData tries again.
        thread = nullptr;
    }
    // With the data finished there may be no later NewData to retry from, so the text parser is
    // tried at once. This attempt is outside the try block, so a second failure reaches the
    // caller.
    if (!thread && finished)
        thread = new TextParser(this, mTextSource, mVocabulary, finished, cutShort, fragment, download);
    if (!thread) return;
    if (mFlags & kFlagForceXML) thread->SetDataDocument(true);
    // Stored before the tree construction is made: if the maker throws, the destructor still finds
    // the thread and deletes it.
    mThread = thread;
    thread->SetTreeConstruction(mMakeTree(*thread));
    if (mResult) *mResult = thread->GetRootNode();
    thread->mFragmentKeepsObjects = mFlags & kFlagFragmentKeepsObjects;
}

void Parser::NewData() {
    if (!mTextSource || !mVocabulary) return;
    if (!mThread) MakeThread();
    if (mThread) mThread->NewData();
}

// The flags are kept as well as passed on, because a thread made later reads them in MakeThread. A
// later call that is not cut short clears the mark an earlier one left.
void Parser::DataFinished(unsigned char cutShort) {
    mFlags |= kFlagDataFinished;
    if (cutShort)
        mFlags |= kFlagCutShort;
    else
        mFlags &= ~kFlagCutShort;
    if (mThread) mThread->DataFinished(cutShort);
}

// The flag is set before the broadcast, so a listener that calls back in here, or the destructor
// later, does not send the message twice.
void Parser::Finished() {
    if (mFlags & kFlagFinished) return;
    mFlags |= kFlagFinished;
    if (!(mFlags & kFlagFragmentMode)) BroadcastMessage(msg_ParseFinished);
}

// ---- Charset sniffing ----

namespace {

// Shared by every call of GetCharset: a returned pointer into it holds its text only until the
// next call. The writers store at most 255 characters and a NUL.
char sCharsetResult[256];

bool IsLetterByte(UInt8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
UInt8 LowerByte(UInt8 c) { return (c >= 'A' && c <= 'Z') ? UInt8(c + 32) : c; }

// A shorter b ends the loop as well, since its NUL differs from any character of a, so neither
// string is read past its end. Whole names must match: "utf-16" does not equal "utf-16le".
bool EqualNoCase(const char* a, const char* b) {
    while (*a && LowerByte(UInt8(*a)) == LowerByte(UInt8(*b))) {
        ++a;
        ++b;
    }
    return *a == 0 && *b == 0;
}

// ASCII word at index, in 8-bit form, or with a NUL after each character (UTF-16 without a
// byte-order mark); the length matched, or 0.
long MatchWord(const UInt8* bytes, long length, long index, const char* word, bool ignoreCase) {
    const long n = long(std::strlen(word));
    auto same = [&](UInt8 a, char b) { return ignoreCase ? LowerByte(a) == LowerByte(UInt8(b)) : a == UInt8(b); };
    if (index + n <= length) {
        long i = 0;
        while (i < n && same(bytes[index + i], word[i])) ++i;
        if (i == n) return n;
    }
    // The last character's NUL is not asked for, hence 2n - 1: "<meta" matches as 5 bytes in the
    // 8-bit form and as 9 in the wide one. Callers tell the two forms apart by that length.
    if (index + 2 * n - 1 <= length) {
        long i = 0;
        while (i < n && same(bytes[index + 2 * i], word[i]) && (i == n - 1 || bytes[index + 2 * i + 1] == 0)) ++i;
        if (i == n) return 2 * n - 1;
    }
    return 0;
}

// Copies a value into the result: quotes left out, up to ">" or the end.
void CopyCharset(const char* from, char* result) {
    // Counts stored characters, not those read, so dropped quotes do not use up the 255. White
    // space at the end is trimmed afterwards.
    long n = 0;
    for (; *from && *from != '>' && n < 255; ++from) {
        if (*from == '"' || *from == '\'') continue;
        result[n++] = *from;
    }
    while (n > 0 && IsHTMLSpace(UInt8(result[n - 1]))) --n;
    result[n] = 0;
}

}  // namespace

// Returns the index after the comment, or the index unchanged when no comment starts there. In
// "<!--a-->b" the text starts at 4, the dashes are found at 5, ">" at 7, and 8 is returned.
long Parser::SkipComment(const UInt8* bytes, long length, long index) {
    long i = index;
    if (i < length && bytes[i] == 0) ++i;
    long start = 0;
    if (i + 4 <= length && std::memcmp(bytes + i, "<!--", 4) == 0)
        start = i + 4;
    else if (i + 7 <= length && std::memcmp(bytes + i, "<\0!\0-\0-", 7) == 0)
        start = i + 7;
    else
        return index;
    long j = start;
    // The limit leaves room for the look at j + 2 below.
    while (j < length - 3) {
        long dashes = 0;
        if (bytes[j] == '-' && bytes[j + 1] == '-')
            dashes = 2;
        else if (bytes[j] == '-' && bytes[j + 1] == 0 && bytes[j + 2] == '-')
            dashes = 3;
        if (dashes) {
            // White space and NULs may stand between the dashes and the ">", so "-- >" closes a
            // comment too.
            long k = j + dashes;
            while (k < length && (IsHTMLSpace(bytes[k]) || bytes[k] == 0)) ++k;
            if (k < length && bytes[k] == '>') return k + 1;
        }
        ++j;
    }
    return j;
}

// Repeats until a round moves nothing, since white space and comments can follow each other in any
// order. Skipping comments here keeps a meta tag inside one from being read as a declaration.
long Parser::SkipSpaceAndComments(const UInt8* bytes, long length, long index) {
    for (;;) {
        const long before = index;
        while (index < length && (IsHTMLSpace(bytes[index]) || bytes[index] == 0)) ++index;
        index = SkipComment(bytes, length, index);
        if (index == before) return index;
    }
}

// White space must follow the name, so that "<metadata" does not count. In the wide form the name
// takes bytes 0 to 8, its last NUL is byte 9 and the space is byte 10, hence the 11 bytes.
bool Parser::IsMetaTag(const UInt8* bytes, long length, long index) {
    if (index + 6 <= length && MatchWord(bytes, length, index, "<meta", true) == 5 && IsHTMLSpace(bytes[index + 5]))
        return true;
    return index + 11 <= length && MatchWord(bytes, length, index, "<meta", true) == 9 && bytes[index + 9] == 0 &&
           IsHTMLSpace(bytes[index + 10]);
}

// Same layout as IsMetaTag, but the case must match.
bool Parser::IsXMLProlog(const UInt8* bytes, long length, long index) {
    if (index + 6 <= length && MatchWord(bytes, length, index, "<?xml", false) == 5 && IsHTMLSpace(bytes[index + 5]))
        return true;
    return index + 11 <= length && MatchWord(bytes, length, index, "<?xml", false) == 9 && bytes[index + 9] == 0 &&
           IsHTMLSpace(bytes[index + 10]);
}

// Returns the index after the tag's ">", or the length when the bytes end first. An unchanged
// index tells GetCharset that no tag starts here. A name that is not a head tag sets bodyTag,
// which ends the scan.
long Parser::SkipTag(const UInt8* bytes, long length, long index, bool& bodyTag, bool& tagSeen) {
    long i = index + 1;
    if (i < length && bytes[i] == 0) ++i;
    if (i < length && IsLetterByte(bytes[i])) {
        char name[256];
        long n = 0;
        while (i < length && bytes[i] != '>' && !IsHTMLSpace(bytes[i])) {
            if (bytes[i] != 0 && n < 255) name[n++] = char(LowerByte(bytes[i]));
            ++i;
        }
        name[n] = 0;
        // A name cut off by the end of the bytes so far may still grow: nothing is decided by it.
        if (i >= length) return length;
        tagSeen = true;
        if (!ElementList::IsHeadTag(name)) bodyTag = true;
    } else if (!(i < length && (bytes[i] == '!' || bytes[i] == '?' || bytes[i] == '/'))) {
        // "/" too: an end tag such as </head> is skipped, not taken for the end of the scan.
        return index;
    }
    while (i < length && bytes[i] != '>') ++i;
    return i < length ? i + 1 : length;
}

// Called once per attribute, in whatever order they stand. http-equiv gives only the permission
// and content only the name, so both results must last across calls; GetMetaCharset judges them at
// the end.
void Parser::GetMetaAttribute(const char* name, const char* value, char* result, bool& declared) {
    if (EqualNoCase(name, "http-equiv")) {
        if (EqualNoCase(value, "content-type")) declared = true;
        return;
    }
    if (EqualNoCase(name, "charset")) {
        // The short form <meta charset="..."> declares the charset by itself.
        CopyCharset(value, result);
        if (result[0]) declared = true;
        return;
    }
    if (!EqualNoCase(name, "content")) return;
    const char* at = nullptr;
    for (const char* p = value; *p; ++p) {
        // The length test keeps the seven-character comparison inside the string. With "text/html;
        // charset=iso-8859-1", the pointer ends up after "charset", the "=" is passed, and
        // "iso-8859-1" is copied.
        if (LowerByte(UInt8(p[0])) == 'c' && std::strlen(p) >= 7) {
            bool match = true;
            for (int k = 0; k < 7; ++k) match = match && LowerByte(UInt8(p[k])) == UInt8("charset"[k]);
            if (match) {
                at = p + 7;
                break;
            }
        }
    }
    if (!at) return;
    while (IsHTMLSpace(UInt8(*at))) ++at;
    if (*at == '=') ++at;
    while (IsHTMLSpace(UInt8(*at))) ++at;
    CopyCharset(at, result);
}

namespace {

// Attribute reading shared by the meta and XML readers: name up to "=", value quoted or not.
template <typename OnAttribute>
void ReadAttributes(const UInt8* bytes, long length, long i, bool valueMustBeQuoted, OnAttribute onAttribute) {
    std::string name;
    std::string value;
    bool inValue = false;
    while (i < length) {
        const UInt8 c = bytes[i];
        // Dropping NULs here and inside values lets wide text be read as if it were 8-bit.
        if (c == 0) {
            ++i;
            continue;
        }
        if (!inValue) {
            if (c == '>') break;
            // Keeps the "?" of a closing "?>" from becoming part of a name.
            if (c == '?' && valueMustBeQuoted) {
                ++i;
                continue;
            }
            if (c == '=') {
                inValue = true;
                ++i;
                continue;
            }
            if (IsHTMLSpace(c)) {
                ++i;
                continue;
            }
            name.push_back(char(c));
            ++i;
            continue;
        }
        // The value.
        while (i < length && (IsHTMLSpace(bytes[i]) || bytes[i] == 0)) ++i;
        if (i >= length) break;
        if (valueMustBeQuoted) {
            while (i < length && bytes[i] != '"' && bytes[i] != '\'' && bytes[i] != '>') ++i;
            // A ">" before any quote leaves the name pending, and it is reported after the loop
            // with an empty value.
            if (i >= length || bytes[i] == '>') break;
        }
        if (bytes[i] == '"' || bytes[i] == '\'') {
            const UInt8 quote = bytes[i++];
            while (i < length && bytes[i] != quote) {
                if (bytes[i] != 0) value.push_back(char(bytes[i]));
                ++i;
            }
            // A quoted value with no closing quote is not reported, because i has reached the
            // length and the check after the loop fails.
            if (i >= length) break;
            ++i;
        } else {
            while (i < length && !IsHTMLSpace(bytes[i]) && bytes[i] != '>') {
                if (bytes[i] != 0) value.push_back(char(bytes[i]));
                ++i;
            }
        }
        // A true result from the callback ends the reading; false goes on to the next attribute.
        if (onAttribute(name, value)) return;
        name.clear();
        value.clear();
        inValue = false;
    }
    // A pending attribute counts only at the ">": a tag cut off by the end of the bytes so far
    // may still be growing its value.
    if (!name.empty() && i < length && bytes[i] == '>') onAttribute(name, value);
}

bool IsUTF16Name(const char* name) { return EqualNoCase(name, "utf-16"); }

}  // namespace

bool Parser::GetMetaCharset(const UInt8* bytes, long length, long index, char* result) {
    long i = index + 1;
    while (i < length && !IsHTMLSpace(bytes[i])) ++i;  // the tag name
    bool declared = false;
    result[0] = 0;
    ReadAttributes(bytes, length, i, false, [&](const std::string& name, const std::string& value) {
        GetMetaAttribute(name.c_str(), value.c_str(), result, declared);
        return false;
    });
    // The buffer is emptied on failure because GetCharset tests its first character at the end: a
    // name from a content attribute without its http-equiv must not pass for a declaration.
    if (!declared || !result[0] || IsUTF16Name(result)) {
        result[0] = 0;
        return false;
    }
    return true;
}

bool Parser::GetXMLCharset(const UInt8* bytes, long length, long index, char* result) {
    // Steps over 5 or 9 bytes, depending on the form in which the prolog matched.
    long i = index + MatchWord(bytes, length, index, "<?xml", false);
    bool found = false;
    result[0] = 0;
    ReadAttributes(bytes, length, i, true, [&](const std::string& name, const std::string& value) {
        if (!EqualNoCase(name.c_str(), "encoding")) return false;
        std::strncpy(result, value.c_str(), 255);
        // strncpy adds no NUL when the value fills all 255 characters.
        result[255] = 0;
        found = true;
        return true;
    });
    if (!found || !result[0] || IsUTF16Name(result)) {
        result[0] = 0;
        return false;
    }
    return true;
}

// Null for a given text means undecided, ask again with more bytes; an empty string means decided,
// with no charset found. Nothing is kept between calls, so each one scans again from the read
// position.
const char* Parser::GetCharset(UnicodeText* text) {
    if (!text) return nullptr;
    if (const char* name = text->GuessUTFEncoding()) return name;
    const UInt8* bytes = text->mInput ? text->mInput + text->mReadPosition : nullptr;
    const long length = text->mInput ? text->mInputLength - text->mReadPosition : 0;
    if (length < 17 && !text->mDataFinished) return nullptr;  // ask again when more bytes came
    if (length <= 0) {
        sCharsetResult[0] = 0;
        return sCharsetResult;
    }
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        std::strcpy(sCharsetResult, "utf-16");
        return sCharsetResult;
    }
    sCharsetResult[0] = 0;
    bool tagSeen = false;
    bool bodyTag = false;
    bool reachedEnd = false;
    long i = 0;
    for (;;) {
        i = SkipSpaceAndComments(bytes, length, i);
        if (i >= length) {
            reachedEnd = true;
            break;
        }
        if (bytes[i] != '<') {
            // Text after a tag, such as a title's, is passed over up to the next "<".
            if (!tagSeen) break;  // the document starts with text
            while (i < length && bytes[i] != '<') ++i;
            if (i >= length) {
                reachedEnd = true;
                break;
            }
        }
        if (IsMetaTag(bytes, length, i) && GetMetaCharset(bytes, length, i, sCharsetResult)) break;
        if (IsXMLProlog(bytes, length, i) && GetXMLCharset(bytes, length, i, sCharsetResult)) break;
        const long before = i;
        i = SkipTag(bytes, length, i, bodyTag, tagSeen);
        if (bodyTag) break;
        // The "<" starts nothing known, or is the last byte so far. It counts as reaching the end,
        // so the answer waits while data may still come.
        if (i == before) {
            reachedEnd = true;
            break;
        }
    }
    // True when a declaration was found, a body tag was met or the document starts with text: more
    // bytes would not change the outcome.
    const bool stoppedEarly = bodyTag || !reachedEnd;
    if ((stoppedEarly || text->mDataFinished) && sCharsetResult[0]) return sCharsetResult;
    // A declared charset comes before this guess, and the guess before the empty answer.
    if (const char* japanese = text->GuessJapaneseEncoding()) return japanese;
    if (stoppedEarly) {
        sCharsetResult[0] = 0;
        return sCharsetResult;
    }
    if (!text->mDataFinished) return nullptr;
    sCharsetResult[0] = 0;
    return sCharsetResult;
}
