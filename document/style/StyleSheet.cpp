/*
 * Turns style-sheet text into rulesets and hands the cascade those that match a node, one selector
 * chain at a time. 8-bit text and files are decoded to UTF-16 and end in the UTF-16 SetData, which
 * makes the parser on first use and gives it the text. FindNextMatchingRuleset then reads the
 * parser's list of chain subjects, with the caller holding the position between calls as the
 * previous ruleset and a cursor. The media mask and the disabled flag are tested before any
 * selector. The style-sheet menu is built apart from this, from the settings and the titles passed
 * in.
 */
#include "document/style/StyleSheet.h"

#include <algorithm>

#include "document/style/CSS2Parser.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CSS2Selector.h"
#include "document/style/StyleDocument.h"
#include "document/tree/Node.h"
#include "foundation/CHandleStream.h"
#include "foundation/FSSpecList.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"

namespace {

// Ids and classes match exactly in every document with a recognised doctype.
uint8_t StrictFor(StyleDocument* document) {
    return document && document->GetDoctypeLevel() != 0 ? StyleSheet::kFlagStrict : 0;
}

}  // namespace

StyleSheet::StyleSheet(const char* text, long length, StyleDocument* document, short media, bool report)
    : mDocument(document), mMedia(media), mFlags(uint8_t((report ? kFlagReport : 0) | StrictFor(document))) {
    SetData(text, length, nullptr);
}

StyleSheet::StyleSheet(const UniChar* text, long length, StyleDocument* document, short media, const char* url,
                       bool isInline, long startLine, long startColumn, bool report)
    : mDocument(document), mMedia(media), mFlags(uint8_t((report ? kFlagReport : 0) | StrictFor(document))) {
    SetData(text, length, url, isInline, startLine, startColumn);
}

StyleSheet::StyleSheet(const FSSpec& file, StyleDocument* document, short media, bool report)
    : mDocument(document), mMedia(media), mFlags(uint8_t((report ? kFlagReport : 0) | StrictFor(document))) {
    SetData(file);
}

StyleSheet::StyleSheet(StyleDocument* document, short media) : mDocument(document), mMedia(media), mFlags(kFlagReport) {
    // Style elements and loaded sheets: exact matching unless the page is plain HTML in
    // quirks mode.
    if (document && (document->UsesStrictStyleSheets() || document->IsStandardsMode())) mFlags |= kFlagStrict;
}

// Exact matching is worked out again for the receiving document, so a copy may match differently
// from its source. A source that was not yet filled gives a copy without a parser.
StyleSheet::StyleSheet(const StyleSheet* source, StyleDocument* document)
    : mTitle(source->mTitle),
      mDocument(document ? document : source->mDocument),
      mMedia(source->mMedia),
      mFlags(uint8_t((source->mFlags & kFlagDisabled) | StrictFor(document ? document : source->mDocument))) {
    if (source->mParser) mParser = std::make_unique<CSS2Parser>(source->mParser.get(), mDocument);
}

StyleSheet::~StyleSheet() = default;

void StyleSheet::SetTitle(const UniChar* title) {
    // Cleared first, so that a null title leaves the text empty and GetTitle returns null.
    mTitle.clear();
    if (title) mTitle = MakeCSSText(title, UnicodeText::UniCharStringLength(title));
}

void StyleSheet::SetMedia(short media) {
    // The mask is kept here as well, since a parser made later by SetData takes its media from it.
    mMedia = media;
    if (mParser) mParser->SetMedia(media);
}

void StyleSheet::SetDisabled(bool disabled) {
    mFlags = disabled ? uint8_t(mFlags | kFlagDisabled) : uint8_t(mFlags & ~kFlagDisabled);
}

void StyleSheet::SetData(const UniChar* text, long length, const char* url, bool isInline, long startLine,
                         long startColumn) {
    // One parser serves the sheet for life: media, document id and the document's lists are handed
    // over at the first fill, and later fills reuse it.
    if (!mParser) {
        const long documentID = isInline && mDocument ? mDocument->GetDocumentID() : 0;
        mParser = std::make_unique<CSS2Parser>(mDocument, mMedia, documentID);
        if (IsDisabled()) mParser->SetFlags(uint8_t(mParser->GetFlags() | CSS2Parser::kFlagImportsDisabled));
        if (mDocument) {
            mParser->SetElementList(mDocument->GetElementList());
            // Without an error list the parser has nowhere of ours to report to, which is how a
            // sheet made with report false stays quiet.
            if (mFlags & kFlagReport) mParser->SetErrorList(mDocument->GetErrorList());
        }
    }
    mParser->SetStyleSheet(text, length, isInline, url, startLine, startColumn);
}

void StyleSheet::SetData(const char* text, long length, const char* url) {
    UnicodeText decoder;
    decoder.SetInputEncoding("macintosh");
    decoder.AddData(text, length);
    decoder.DataFinished();
    // The text belongs to the decoder, which stays alive until the parse has returned.
    // DataFinished has to come before mText is read, and a null mText is passed on with length 0.
    SetData(decoder.mText, decoder.mText ? decoder.mTextLength : 0, url, false, 0, 0);
}

void StyleSheet::SetData(const FSSpec& file) {
    CHandleStream stream(file);
    CURL url(file);
    const Handle data = stream.GetDataHandle();
    // A null handle or an empty block counts as length 0, so a file without data still goes
    // through SetData and leaves the sheet with a parser.
    const long length = data && *data ? long(stream.GetLength()) : 0;
    SetData(length ? *data : "", length, url.GetURL());
}

CSS2Ruleset* StyleSheet::FindNextMatchingRuleset(CSS2Ruleset* previous, Node* node, StyleSheetType, long& specificity,
                                                 short& pseudoFlags, short media, CSS2SelectorScope** cursor) const {
    // A sheet whose mask shares no bit with the requested media matches nothing. This return
    // leaves the cursor and the other results as they were.
    if (!mParser || IsDisabled() || !(media & mMedia)) return nullptr;
    // The chains in order, found by their subject's tag: the cursor names the next chain of
    // `previous` to try (one that has a subject part), else the next ruleset's come.
    const std::vector<CSS2Parser::Subject>& subjects = mParser->GetSubjects();
    size_t at = 0;
    // Resumes inside the previous ruleset. If its chains are subjects 4 to 6 and the cursor names
    // the scope of 6, the search starts at 6; with a null cursor it passes all three and starts at
    // 7.
    if (previous) {
        at = previous->mFirstSubject;
        const CSS2SelectorScope* resume = cursor ? *cursor : nullptr;
        while (at < subjects.size() && subjects[at].ruleset == previous && subjects[at].scope != resume) ++at;
    }
    const bool caseSensitive = IsStrict();
    auto matches = [&](size_t index) {
        const CSS2Parser::Subject& subject = subjects[index];
        // The ruleset's own mask is tested too, as an @media block can be narrower than its sheet:
        // media 1 against a ruleset of 2 in a sheet of 3 gives 0.
        if (!(media & subject.ruleset->GetMedia() & mMedia)) return false;
        short flags = 0;
        const CSS2SelectorElement* last = subject.scope->mLast;
        if (!last->Match(node, caseSensitive, mDocument, flags)) return false;
        // The results are written after a full match, so candidates that fail leave the caller's
        // values alone.
        specificity = last->GetSpecificity();
        pseudoFlags = flags;
        if (cursor) {
            // This relies on the chains of one ruleset lying next to each other in the subject
            // list: a neighbour with another ruleset means this one is used up.
            const bool more = index + 1 < subjects.size() && subjects[index + 1].ruleset == subject.ruleset;
            *cursor = more ? subjects[index + 1].scope : nullptr;
        }
        return true;
    };
    if (CSS2SelectorElement::TagDecides(node)) {
        // Only the chains of the element's tag and of any tag can match it.
        const std::vector<uint32_t>& candidates = mParser->GetSubjectsOfTag(node->GetTag());
        // The candidates are indexes into the subject list and must be in ascending order for this
        // search. With candidates 2, 5 and 9 and a start of 6, the first one tried is 9.
        for (auto it = std::lower_bound(candidates.begin(), candidates.end(), at); it != candidates.end(); ++it)
            if (matches(*it)) return subjects[*it].ruleset;
    } else {
        for (; at < subjects.size(); ++at)
            if (matches(at)) return subjects[at].ruleset;
    }
    if (cursor) *cursor = nullptr;
    return nullptr;
}

void StyleSheet::SetupCSSMenu(LMenuBar& bar, const std::vector<std::u16string>& alternateTitles) {
    LMenu* menu = bar.FetchMenu(kMenuID);
    if (!menu) return;
    // The entries of the last build go; the menu's own items (headings, "None", the basic
    // page style) stay.
    for (SInt16 i = menu->CountItems(); i >= 1; --i) {
        // The loop runs from the last item to the first so that a removal does not shift items
        // still to be looked at. The ranges leave out their base commands: 5101 to 5299 and 5301
        // to 5499 go, while 5100 and 5300 stay.
        const CommandT command = menu->GetItem(i)->command;
        if ((command > kUserSheetCommand && command <= kUserSheetCommand + kMaxMenuSheets) ||
            (command > kAlternateSheetCommand && command <= kAlternateSheetCommand + kMaxMenuSheets))
            menu->RemoveItem(i);
    }
    if (SInt16 after = menu->IndexFromCommand(CommandT(kUserSheetCommand))) {
        // The cap of 199 keeps the last user command at 5299, just below the alternate sheets'
        // base of 5300.
        const long count = std::min<long>(Preferences::sCSSPaths.Count(), kMaxMenuSheets);
        for (long n = 1; n <= count; ++n) {
            const FSSpec* file = Preferences::sCSSPaths.Get(UInt16(n));
            // A missing entry is skipped but its number is not reused, so command 5100 + n still
            // means path n of the settings.
            if (!file) continue;
            SMenuItem item;
            item.text = "  " + file->GetName();
            item.command = CommandT(kUserSheetCommand + n);
            // The position returned becomes the place for the next insertion, which keeps the
            // files in the order of the settings.
            after = menu->InsertItem(item, after);
        }
    }
    const long count = std::min<long>(long(alternateTitles.size()), kMaxMenuSheets);
    for (long n = 1; n <= count; ++n) {
        SMenuItem item;
        item.text = "  " + UTF16ToUTF8(alternateTitles[size_t(n - 1)]);
        item.command = CommandT(kAlternateSheetCommand + n);
        menu->InsertItem(item, menu->CountItems());
    }
}
