// DocumentParser::SetDoctype: the document type declaration picks the markup version the
// validity reports refer to (the vocabulary's language mask), whether XHTML rules apply, and
// whether the page is laid out in standards mode.

#include "document/tree/parser/DocumentParser.h"

#include "document/tree/HTMLSpace.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/AsciiCase.h"

namespace {

struct Reader {
    const UniChar* text;
    long length;
    long at = 0;

    void SkipSpace() {
        while (at < length && IsHTMLSpace(text[at])) ++at;
    }
    // The keyword (lower case) at the read point, without case; moves past it when found.
    bool Word(const char* word) {
        long i = 0;
        for (; word[i]; ++i) {
            if (at + i >= length || HTMLLower(text[at + i]) != UniChar(word[i])) return false;
        }
        at += i;
        return true;
    }
    long Left() const { return length - at; }
    long Number() {
        long value = 0;
        while (at < length && IsAsciiDigit(text[at])) value = value * 10 + (text[at++] - '0');
        return value;
    }
    bool Contains(const char* word) const {
        for (long i = at; i < length; ++i) {
            long j = 0;
            while (word[j] && i + j < length && HTMLLower(text[i + j]) == UniChar(word[j])) ++j;
            if (!word[j]) return true;
        }
        return false;
    }
};

}  // namespace

void DocumentParser::SetDoctype(const UniChar* text, long length) {
    ParserDocument* document = GetDocument();
    if (mTree) mTree->DocumentTypeRead(text, length);
    if (mFragmentMode && !(document && document->FragmentsTakeDeclarations())) {
        mDoctypeReported = true;
        return;
    }
    // A declaration of no version we know (today's "<!DOCTYPE html>" among them) is a warning:
    // the page is read as untyped HTML, which is no fault of the page worth an error sign.
    auto malformed = [&] {
        mDoctypeReported = true;
        if (!mFragmentMode) AddToErrorReportHere(kReportWarning, 12, 0, 0, nullptr, 0);
    };
    Reader r{text, length};
    if (length <= 0 || !r.Word("doctype")) return malformed();
    r.SkipSpace();
    if (r.Left() < 5 || !r.Word("html")) return malformed();
    r.SkipSpace();
    if (r.Left() < 7 || !r.Word("public")) return malformed();

    // The first token of the public identifier: the quote and "-//W3C//DTD", or the like.
    r.SkipSpace();
    while (r.at < length && !IsHTMLSpace(text[r.at])) ++r.at;
    r.SkipSpace();

    int16_t mask = 0;
    unsigned char kind = 0;
    bool standardsCandidate = false;
    bool known = true;
    const bool xhtml = r.Word("xhtml");
    const bool html = !xhtml && r.Word("html");
    if (xhtml || html) {
        r.SkipSpace();
        long major = -1;
        long minor = -1;
        if (r.at < length && IsAsciiDigit(text[r.at])) {
            major = r.Number();
            if (r.at < length && text[r.at] == '.') ++r.at;
            minor = r.Number();
        }
        r.SkipSpace();
        int variant = 2;
        if (r.Word("transitional"))
            variant = 0;
        else if (r.Word("frameset"))
            variant = 1;
        standardsCandidate = r.Contains("/www.w3.org/");
        if (xhtml) {
            mask = int16_t(0x200 << variant);
            kind = kDoctypeKindXHTML;
        } else if (major == 4) {
            mask = int16_t((minor == 1 ? 0x40 : 0x08) << variant);
            kind = kDoctypeKindHTML4;
        } else if (major == 2 || major < 0) {
            mask = 0x002;
            kind = kDoctypeKindHTML2;
        } else if (major == 3 && minor == 2) {
            mask = 0x004;
            kind = kDoctypeKindHTML32;
        } else {
            return malformed();
        }
    } else {
        known = false;
        if (!r.Contains("xhtml")) return malformed();
        // An identifier of its own that still names XHTML: every XHTML variant, reported anyway.
        mDoctypeReported = true;
        if (!mFragmentMode) AddToErrorReportHere(kReportWarning, 12, 0, 0, nullptr, 0);
        mask = 0xE00;
        kind = kDoctypeKindXHTML;
        standardsCandidate = r.Contains("strict") || r.Contains("transitional") || r.Contains("frameset");
    }

    if (mVocabulary) mVocabulary->SetLanguage(mask);
    mDoctypeSeen = true;
    mStrict = (mask & 0x8920) != 0;
    // An identifier of its own gets standards mode only by naming a variant.
    mStandardsMode = standardsCandidate || (mStrict && known);
    if (document) {
        document->SetDoctypeKind(kind);
        document->SetXHTMLDocument((mask & 0xE00) != 0);
        document->SetStrict(mStrict);
        mXHTMLRules = document->IsXHTMLDocument();
        mXMLSyntax = document->IsXHTMLDocument() && document->IsServedAsXHTML();
    } else {
        mXHTMLRules = (mask & 0xE00) != 0;
        mXMLSyntax = false;
    }
}
