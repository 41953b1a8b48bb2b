// The markup tokenizer of DocumentParser: reads the decoded text one character at a time
// through ReadChar (which may suspend the thread anywhere, so everything a construct needs
// across a wait is in its locals and the parser's fields) and hands each construct to tree
// construction. Nothing is rejected: a construct that runs into the end of the text is ended
// there, or at a remembered earlier point, and reported.
//
// Positions: the line starts at 1, the column at 0. A column grows by the distance from the
// last counted index, so after a line break the next line's first character has column 1 (2
// after a carriage-return-line-feed pair, which counts as one break).

#include "document/tree/parser/DocumentParser.h"

#include "document/tree/HTMLSpace.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserChars.h"
#include "document/tree/parser/ParserDocument.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"

#include <algorithm>

namespace {

bool IsAsciiAlnum(UniChar c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

// The longest reference the resolver looks at, and the lookahead of the keywords.
constexpr long kReferenceLookahead = 12;

// Code points above 0xFFFF become a surrogate pair. 0xD7C0 is 0xD800 less 0x40, which takes off
// the 0x10000 offset in the same addition: 0x1F600 >> 10 is 0x7D, giving 0xD83D, and its low ten
// bits, 0x200, give 0xDE00.
void AppendCodePoint(std::vector<UniChar>& out, unsigned long codePoint) {
    if (codePoint == 0) return;  // the soft hyphen inserts nothing
    if (codePoint > 0xFFFF) {
        out.push_back(UniChar(0xD7C0 + (codePoint >> 10)));
        out.push_back(UniChar(0xDC00 + (codePoint & 0x3FF)));
    } else {
        out.push_back(UniChar(codePoint));
    }
}

// Returns a zero-terminated copy that the caller owns, or null when the allocation fails. The
// extra unit for the terminator means that empty text still yields a real, empty string.
UniChar* CopyOut(const std::vector<UniChar>& text) {
    auto* copy = static_cast<UniChar*>(UnicodeText::MAlloc((text.size() + 1) * sizeof(UniChar)));
    if (!copy) return nullptr;
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    return copy;
}

}  // namespace

// ---- Positions ----

void DocumentParser::AdjustCurrentPosition(UniChar c, long& position) {
    // An index that was already counted is ignored, so callers can look ahead and come back, or
    // count the same character twice, without the column growing again.
    if (position <= mLastCounted) return;
    mColumn += position - mLastCounted;
    mLastCounted = position;
    if (c == 10 || c == 13) {
        mColumn = 0;
        ++mLine;
        UniChar next;
        // For a pair, the caller's position is moved onto the line feed, so the caller's own
        // increment then leaves both behind. mLastCounted stays on the carriage return, which is
        // why the next character gets column 2.
        if (c == 13 && ReadChar(position + 1, next) && next == 10) ++position;  // the pair counts once
    }
}

// Reads the window directly instead of through ReadChar, so the caller must already have read all
// these characters, for example with MatchesAt.
void DocumentParser::Advance(long& position, int count) {
    for (int i = 0; i < count; ++i) {
        AdjustCurrentPosition(mWindow[position], position);
        ++position;
    }
}

void DocumentParser::SkipWhiteSpace(long& position) {
    UniChar c;
    while (ReadChar(position, c) && IsHTMLSpace(c)) {
        AdjustCurrentPosition(c, position);
        ++position;
    }
}

// The last counted index has to go back together with the line and column. Otherwise
// AdjustCurrentPosition would take the characters that are read again as counted and the positions
// would stand still.
void DocumentParser::RestorePosition(const SavedPosition& saved, long& position) {
    position = saved.position;
    mLine = saved.line;
    mColumn = saved.column;
    mLastCounted = saved.lastCounted;
}

// Looks ahead without moving or counting. It stops at the first difference, so it does not wait
// for characters it has no use for. With ignoreCase only the text is lowered, so the pattern
// itself must be in lower case. Text that ends inside the pattern is no match.
bool DocumentParser::MatchesAt(long position, const char* ascii, bool ignoreCase) {
    for (long i = 0; ascii[i]; ++i) {
        UniChar c;
        if (!ReadChar(position + i, c)) return false;
        if (ignoreCase ? HTMLLower(c) != UniChar(ascii[i]) : c != UniChar(ascii[i])) return false;
    }
    return true;
}

// ---- The main loop ----

void DocumentParser::ParseData(long start) {
    RefreshWindow();
    const bool nested = mEndLimit >= 0;
    long position = start;
    UniChar c;
    if (ReadChar(position, c) && c == 0xFEFF) {
        ++position;
        // Marks the character after the byte order mark as counted, so the mark takes up no
        // column.
        if (mLastCounted < position) mLastCounted = position;
    }
    while (mOwner && ReadChar(position, c)) {
        if (mStopRequested) return;
        // The limit is compared here with the start of a construct, between constructs, not while
        // one is being read.
        if (nested && position >= mEndLimit) break;
        const long before = position;
        UniChar next = 0;
        const bool hasNext = c == '<' && ReadChar(position + 1, next);
        if (c != '<') {
            // ParseText comes back at a "<" that may start markup, and the next round then chooses
            // the handler for it.
            ParseText(position);
        } else if (!hasNext || IsHTMLSpace(next)) {
            LtAndAmpParseText(position);
        } else if (next == '?') {
            ParseProcessingInformation(position);
        } else if (next == '!') {
            UniChar third;
            // The text ends right after "<!". This is reported and the characters are kept as
            // text.
            if (!ReadChar(position + 2, third)) {
                SetHTMLError(5, 0, 0, "<!");
                ParseText(position);
            } else if (third == '[') {
                // "<![" opens a CDATA section only with the full keyword. Anything else, such as
                // "<![if x]>", is a conditional marker.
                if (MatchesAt(position, "<![CDATA[", false))
                    ParseCDATA(position);
                else
                    ParseMSStuff(position);
            } else if (MatchesAt(position, "<!--", false)) {
                ParseComment(position);
            } else {
                // Doctypes and all other "<!" declarations end up here, as ParseCDATA tells them
                // apart itself.
                ParseCDATA(position);
            }
        } else if (next == '%') {
            ParseServerInformation(position);
        } else if (next == '/') {
            UniChar third;
            if (!ReadChar(position + 2, third)) {
                LtAndAmpParseText(position);
            } else {
                // Something like "</3>" is reported but still read as an end tag, so its
                // characters do not turn into text.
                if (!IsAsciiLetter(third)) SetHTMLError(32, 0, 0, "</");
                ParseETag(position);
            }
        } else if (IsAsciiLetter(next)) {
            ParseTag(position);
        } else {
            // A "<" before a digit or other sign, as in "a <3", is plain text and is not reported.
            ParseText(position);
        }
        if (!nested && !mStopRequested) SpliceWrittenText();
        // Guarantees progress: a handler that came back to where it began would otherwise be
        // called for the same character forever.
        if (position == before) ++position;
    }
    if (mStopRequested || nested || !mOwner) return;
    EndOfParse();
}

// Inserts text that was written during parsing right behind the last tag. After an end tag the
// loop's position is that same index, so the inserted text is what is read next. If the insertion
// fails, the text stays pending and is tried again after the next construct.
void DocumentParser::SpliceWrittenText() {
    if (!mPendingWritten || mPendingWrittenLength == 0 || !mTextSource) return;
    if (!mTextSource->InsertTextAt(mPendingWritten, mPendingWrittenLength, mEndOfLastTag)) return;
    // The source has changed, so the window must be renewed before more is read through it. Moving
    // mEndOfLastTag past the insertion makes a further piece, written before another tag is read,
    // land behind this one and keeps the order of writing.
    RefreshWindow();
    mEndOfLastTag += mPendingWrittenLength;
    UnicodeText::FreeUniCharString(mPendingWritten);
    mPendingWritten = nullptr;
    mPendingWrittenLength = 0;
}

void DocumentParser::EndOfParse() {
    // Without a document there are no notices, but open elements still end.
    if (mDocument && mTree) mTree->EndOfText();
    mStopRequested = true;  // the tree is complete; later repairs are off
    if (mTree) mTree->FinishOpenElements();
    if (!mFramesetAnnounced) AnnounceContentStarted();
}

// ---- Text ----

long DocumentParser::ReadReference(long position, std::vector<UniChar>& out, unsigned char mode) {
    UniChar buffer[kReferenceLookahead];
    long available = 0;
    while (available < kReferenceLookahead && ReadChar(position + 1 + available, buffer[available])) ++available;
    if (available == 0) return 0;
    // Needs a letter, or "#" with at least one character behind it. The "&" in "a & b" therefore
    // stays as text without a report.
    if (!IsAsciiLetter(buffer[0]) && !(buffer[0] == '#' && available >= 2)) return 0;
    if (buffer[0] == '#') {
        // A numeric reference without digits is no reference: it stays as written.
        long i = 1;
        const bool hex = i < available && (buffer[i] == 'x' || buffer[i] == 'X');
        if (hex) ++i;
        const bool digit =
            i < available && (IsAsciiDigit(buffer[i]) || (hex && ((buffer[i] >= 'a' && buffer[i] <= 'f') ||
                                                                  (buffer[i] >= 'A' && buffer[i] <= 'F'))));
        if (!digit) {
            // Finds the part to quote in the report. For "&#xZ;" the scan starts behind the "#",
            // takes "x" and "Z" and stops at the semicolon, so "#xZ" is reported.
            long n = 1;
            while (n < available && IsAsciiAlnum(buffer[n])) ++n;
            SetHTMLError(kEntityReportUnknown, buffer, n);
            return 0;
        }
    }
    unsigned long codePoint = 0;
    short report = 0;
    const long used = ResolveEntity(buffer, available, codePoint, mode, report);
    if (report) {
        // "#" is not alphanumeric and would end the scan at once, so a numeric reference starts at
        // 1.
        long n = buffer[0] == '#' ? 1 : 0;
        while (n < available && IsAsciiAlnum(buffer[n])) ++n;
        SetHTMLError(report, buffer, n);
    }
    // A reference can be used up and still add nothing, when its code point is 0. Callers must
    // therefore test the returned count and not whether out has grown.
    if (used > 0) AppendCodePoint(out, codePoint);
    return used;
}

// Collects one run of text. As long as nothing has to be replaced, the run is handed over straight
// from the window. The first line break or resolved reference switches to building a copy in out,
// where pending is the index of the first character not yet copied.
void DocumentParser::ParseText(long& position) {
    const long start = position;
    long pending = position;
    std::vector<UniChar> out;
    bool changed = false;
    UniChar c;
    while (ReadChar(position, c)) {
        // A "<" at the very start was already judged to be text by the caller, so it is taken
        // without a test. Without this exception the run would end before it began.
        if (c == '<' && position != start) {
            // Only a "<" that can start markup ends the run; a lone one stays in the text.
            UniChar next;
            const bool hasNext = ReadChar(position + 1, next);
            if (!hasNext || IsHTMLSpace(next)) {
                if (LtAndAmpMustBeEncoded())
                    SetHTMLError(4, 0, 0, "<");
                else
                    AddToErrorReport(kReportWarning, short(mColumn), short(mLine), 2, 0, 0, "<", 1);
            } else if (IsAsciiLetter(next) || next == '/' || next == '!' || next == '?' || next == '%') {
                break;
            }
        }
        if (c == 10 || c == 13) {
            // The text before the break must be copied first, because AdjustCurrentPosition may
            // move position onto the second half of a pair. Every kind of break becomes a single
            // 13, so "a", 13, 10, "b" becomes "a", 13, "b".
            out.insert(out.end(), mWindow + pending, mWindow + position);
            out.push_back(13);
            changed = true;
            AdjustCurrentPosition(c, position);
            pending = ++position;
            continue;
        }
        if (c == '&') {
            // The "&" is counted before the reference is read, so that a report made by
            // ReadReference comes after the position has reached it.
            AdjustCurrentPosition(c, position);
            std::vector<UniChar> resolved;
            const long used = ReadReference(position, resolved, kEntityModeText);
            if (used > 0) {
                out.insert(out.end(), mWindow + pending, mWindow + position);
                out.insert(out.end(), resolved.begin(), resolved.end());
                changed = true;
                for (long i = 1; i <= used; ++i) {
                    // Counting may change the index it is given, so it gets a copy. The real
                    // position is moved once, below, by the reference and its "&".
                    long at = position + i;
                    AdjustCurrentPosition(mWindow[at], at);
                }
                position += used + 1;
                pending = position;
                continue;
            }
            // Not a reference: pending stays where it is, so the "&" is copied with the text
            // around it.
            ++position;
            continue;
        }
        AdjustCurrentPosition(c, position);
        ++position;
    }
    if (!changed) {
        // The pointer is formed from the index only now, as the window may have moved during the
        // loop.
        if (position > start) AddTextNode(const_cast<UniChar*>(mWindow + start), position - start, 0);
        return;
    }
    out.insert(out.end(), mWindow + pending, mWindow + position);
    // The last argument is 1 for this allocated copy, which is not freed here. It is 0 wherever
    // the text lies in the window or in local storage.
    if (UniChar* copy = CopyOut(out)) AddTextNode(copy, long(out.size()), 1);
}

// Reports the lone "<" and then reads it as text. ParseText does not test the first character of
// its run, so the same "<" is not reported twice.
void DocumentParser::LtAndAmpParseText(long& position) {
    if (LtAndAmpMustBeEncoded())
        SetHTMLError(4, 0, 0, "<");
    else
        AddToErrorReport(kReportWarning, short(mColumn), short(mLine), 2, 0, 0, "<", 1);
    ParseText(position);
}

// ---- Start tags ----

void DocumentParser::TagDataAddAttributeName(const UniChar* name, long length) {
    // The slash in "<br />" reaches this point as a name of its own and is dropped. ParseTag
    // recognises self-closing separately, from the character before ">".
    if (length == 1 && name[0] == '/') return;
    AttributeValues record;
    record.name = UnicodeText::NewUniCharString(name, length);
    if (!record.name) return;  // dropped, as a record that cannot be made
    record.nameLength = length;
    record.column = mColumn;
    if (mAttributes.size() == mAttributes.capacity()) mAttributes.reserve(std::max<size_t>(8, mAttributes.size() * 2));
    // From here on the list owns the name, and DeleteTagData frees it together with any value.
    mAttributes.push_back(record);
}

// Attaches a value to the attribute added last, with its references resolved. The value is already
// complete in the window, so nothing is waited for. A "&" that starts no reference, or is the last
// character, is copied as it stands.
void DocumentParser::TagDataAddAttributeValue(const UniChar* value, long length, long column) {
    if (mAttributes.empty()) return;
    AttributeValues& record = mAttributes.back();
    std::vector<UniChar> out;
    out.reserve(size_t(length));
    for (long i = 0; i < length; ++i) {
        if (value[i] == '&' && i + 1 < length) {
            // The lookahead must not reach beyond the value into the rest of the tag. In "a&lt;b"
            // the "&" is at 1 and the length is 6, so 4 characters are offered.
            const long available = std::min(kReferenceLookahead, length - i - 1);
            const UniChar* after = value + i + 1;
            if (IsAsciiLetter(after[0]) || (after[0] == '#' && available >= 2)) {
                unsigned long codePoint = 0;
                short report = 0;
                const long used = ResolveEntity(after, available, codePoint, kEntityModeAttribute, report);
                if (report) {
                    long n = after[0] == '#' ? 1 : 0;
                    while (n < available && IsAsciiAlnum(after[n])) ++n;
                    SetHTMLError(report, after, n);
                }
                if (used > 0) {
                    AppendCodePoint(out, codePoint);
                    // Ends on the last character of the reference, and the loop's increment then
                    // moves past it. With "a&lt;b" and 3 characters used, i goes from 1 to 4 and
                    // then to 5, the "b".
                    i += used;
                    continue;
                }
            }
        }
        out.push_back(value[i]);
    }
    UnicodeText::FreeUniCharString(record.value);
    record.value = CopyOut(out);  // an empty value is an empty string, not null
    record.valueLength = record.value ? long(out.size()) : 0;
    // Replaces the column of the name; an attribute without a value keeps the name's.
    record.column = column;
}

// Frees the strings held by the records and forgets the tag name. ParseTag runs it before reading
// a tag and again once the tree has taken the tag, before any raw text is read.
void DocumentParser::DeleteTagData() {
    for (AttributeValues& record : mAttributes) {
        UnicodeText::FreeUniCharString(record.name);
        UnicodeText::FreeUniCharString(record.value);
    }
    mAttributes.clear();
    mTagNameStart = 0;
    mTagNameLength = 0;
}

void DocumentParser::ParseTag(long& position) {
    DeleteTagData();
    UniChar c;
    AdjustCurrentPosition('<', position);
    ++position;
    mTagNameStart = position;
    // The "<" has just been counted, so this is the column of the name's first character.
    const long nameColumn = mColumn + 1;
    // Stopping at "/" as well gives "<br/>" the name "br" and leaves the slash to the attribute
    // loop.
    while (ReadChar(position, c) && !IsHTMLSpace(c) && c != '>' && c != '/') {
        AdjustCurrentPosition(c, position);
        ++position;
    }
    mTagNameLength = position - mTagNameStart;

    bool complete = false;
    long lastBeforeClose = -1;  // index of the character before ">"
    if (ReadChar(position, c) && c == '>') {
        complete = true;
    } else {
        int state = 1;
        long nameStart = 0;
        long valueStart = 0;
        // States: 1 before a name, 2 in a name, 3 after a name, 4 after "=", 5 at a value.
        // "continue" looks at the same character again in the new state; "break" counts it and
        // steps on. In "<a b=c>" the name "b" runs from 3 to 4, "=" leads from state 3 to 4, "c"
        // is taken as the value from 5 to 6, and the ">" at 6 is met in state 1.
        for (;;) {
            if (!ReadChar(position, c)) {
                // The tag is still delivered when the text ends inside it, so a name that was
                // being read is saved first.
                if (state == 2) TagDataAddAttributeName(mWindow + nameStart, position - nameStart);
                SetHTMLError(26, 0, 0, nullptr);
                break;
            }
            // In state 2 the name must be stored before the tag can end, so ">" is left to that
            // state and ends the tag on the next round, in state 3. A ">" straight after "=", as
            // in "<a b=>", is reported for its missing value.
            if (c == '>' && state != 2) {
                if (state == 4 || state == 5) SetHTMLError(17, 0, 0, nullptr);
                complete = true;
                break;
            }
            switch (state) {
                case 1:
                    if (IsHTMLSpace(c)) break;
                    state = 2;
                    nameStart = position;
                    continue;  // read the name from this character
                case 2:
                    if (IsHTMLSpace(c) || c == '>' || c == '=') {
                        AdjustCurrentPosition(c, position);  // the name's column is that of its end
                        TagDataAddAttributeName(mWindow + nameStart, position - nameStart);
                        state = 3;
                        continue;  // state 3 looks at the character that ended the name
                    }
                    break;
                case 3:
                    if (c == '=') {
                        state = 4;
                    } else if (!IsHTMLSpace(c)) {
                        state = 2;
                        nameStart = position;
                        continue;
                    }
                    break;
                case 4:
                    if (!IsHTMLSpace(c)) {
                        state = 5;
                        continue;
                    }
                    break;
                case 5: {
                    const bool quoted = c == '"' || c == '\'';
                    valueStart = quoted ? position + 1 : position;  // a quoted value starts inside its quotes
                    // Derived from the distance to the tag name, not from mColumn. In "<a b=c>"
                    // with "<" in column 1, the name is in column 2 and the value starts 4
                    // characters later, in column 6.
                    const long valueColumn = nameColumn + (valueStart - mTagNameStart);
                    if (quoted) {
                        const UniChar quote = c;
                        AdjustCurrentPosition(c, position);
                        ++position;
                        const long contentStart = position;
                        bool closed = false;
                        // A ">" or white space inside quotes is part of the value; only the same
                        // kind of quote ends it.
                        while (ReadChar(position, c)) {
                            AdjustCurrentPosition(c, position);
                            if (c == quote) {
                                closed = true;
                                break;
                            }
                            ++position;
                        }
                        if (!closed) continue;  // the end of the text: reported above, value dropped
                        TagDataAddAttributeValue(mWindow + contentStart, position - contentStart, valueColumn);
                        ++position;
                        // No white space is demanded after the closing quote, so a="1"b="2" gives
                        // two attributes.
                        state = 1;
                        continue;
                    }
                    // A slash does not end an unquoted value, so a path such as "/x/y" stays
                    // whole.
                    while (ReadChar(position, c) && !IsHTMLSpace(c) && c != '>') {
                        AdjustCurrentPosition(c, position);
                        ++position;
                    }
                    if (mXHTMLRules) SetHTMLError(34, 0, 0, nullptr);
                    TagDataAddAttributeValue(mWindow + valueStart, position - valueStart, valueColumn);
                    state = 1;
                    continue;
                }
            }
            AdjustCurrentPosition(c, position);
            ++position;
        }
    }
    unsigned char selfClosing = 0;
    if (complete) {
        // A tag cut off by the end of the text never counts as self-closing, as there is no ">" to
        // look in front of.
        lastBeforeClose = position - 1;
        UniChar before;
        if (lastBeforeClose >= mTagNameStart && ReadChar(lastBeforeClose, before) && before == '/') selfClosing = 1;
        AdjustCurrentPosition('>', position);
        ++position;
    }
    // Must be set before the tree gets the tag, because written text is inserted at this index.
    // The position is read back from it afterwards, so a change made during the call decides where
    // reading goes on.
    mEndOfLastTag = position;
    // The name may have moved with the window while attributes were waited for.
    const short tag = AddTagNode(mWindow + mTagNameStart, mTagNameLength, selfClosing);
    position = mEndOfLastTag;
    DeleteTagData();
    switch (tag) {
        case kTagListing:
        case kTagPlaintext:
        case kTagXmp: ParsePlainText(position, tag); break;
        case kTagScript:
        case kTagStyle:
            // A self-closing tag has no content. Reading raw text after it would swallow the
            // markup that follows, up to some later end tag.
            if (!selfClosing) ParseScriptStyle(position, tag);
            break;
        case kTagTextarea:
            if (!selfClosing) ParseTextArea(position);
            break;
        default: break;
    }
}

// ---- End tags ----

void DocumentParser::ParseETag(long& position) {
    UniChar c;
    AdjustCurrentPosition('<', position);
    ++position;
    AdjustCurrentPosition('/', position);
    ++position;
    const long nameStart = position;
    while (ReadChar(position, c) && !IsHTMLSpace(c) && c != '/' && c != '>' && c != '<') {
        AdjustCurrentPosition(c, position);
        ++position;
    }
    const long nameLength = position - nameStart;
    bool extra = false;
    for (;;) {
        if (!ReadChar(position, c)) {
            SetHTMLError(32, 0, 0, nullptr);
            break;
        }
        // The "<" is left unread, so in "</b<i>" the end tag is closed here and "<i>" is read as
        // the next tag.
        if (c == '<') {
            SetHTMLError(32, 0, 0, nullptr);
            break;
        }
        AdjustCurrentPosition(c, position);
        ++position;
        if (c == '>') break;
        if (!IsHTMLSpace(c) && c != '/') extra = true;
    }
    if (extra) SetHTMLError(18, 0, 0, nullptr);
    mEndOfLastTag = position;
    AddEndTagNode(mWindow + nameStart, nameLength);
    position = mEndOfLastTag;
}

// ---- Comments ----

void DocumentParser::ParseComment(long& position) {
    UniChar c;
    Advance(position, 4);
    const long textStart = position;
    // Under these modes each "--" switches between inside and outside a comment part, and only a
    // ">" outside ends the comment. Thus "<!--a-- --b-->" is one comment: the second "--" opens
    // another part and the third closes it.
    const bool sgml = mStrict || mXHTMLRules || mXMLSyntax;
    if (sgml) {
        bool inside = true;
        bool haveFallback = false;
        long fallbackIndex = -1;  // the ">" right after a "--" that opened a part
        SavedPosition fallback{};
        while (ReadChar(position, c)) {
            UniChar next;
            if (c == '-' && ReadChar(position + 1, next) && next == '-') {
                AdjustCurrentPosition(c, position);
                ++position;
                AdjustCurrentPosition(next, position);
                ++position;
                inside = !inside;
                // Where a lenient reader would have ended: kept in case the comment never closes.
                if (inside && !haveFallback && !mXMLSyntax && ReadChar(position, next) && next == '>') {
                    haveFallback = true;
                    fallbackIndex = position;
                }
                continue;
            }
            AdjustCurrentPosition(c, position);
            ++position;
            // Saved only once the ">" has been passed, so that the line and column belong to the
            // character after it.
            if (position - 1 == fallbackIndex) fallback = SavePosition(position);
            if (c == '>' && !inside) {
                // The length runs up to the current position, so the text handed over includes the
                // closing "-->". The lenient rules do the same with a properly closed comment.
                AddCommentNode(mWindow + textStart, position - textStart);
                return;
            }
        }
        SetHTMLError(5, 0, 0, nullptr);
        if (haveFallback) {
            // The comment is cut at the remembered ">" and reading starts again behind it, so the
            // markup that follows is not lost in an open comment.
            AddCommentNode(mWindow + textStart, fallbackIndex + 1 - textStart);
            RestorePosition(fallback, position);
        } else {
            AddCommentNode(mWindow + textStart, position - textStart);
        }
        return;
    }

    // Lenient rules.
    if (ReadChar(position, c) && c == '>') {
        AdjustCurrentPosition(c, position);
        ++position;
        SetHTMLError(5, 0, 0, nullptr);
        return;
    }
    long pairs = 0;
    bool haveGreater = false;
    SavedPosition afterGreater{};
    long greaterAt = 0;
    while (ReadChar(position, c)) {
        UniChar next;
        if (c == '-' && ReadChar(position + 1, next) && next == '-') {
            ++pairs;
            UniChar third;
            if (ReadChar(position + 2, third) && third == '>') {
                Advance(position, 3);
                // The first "-->" ends the comment whatever the count; the count only decides on
                // the report. "<!-- a -- b -->" has two pairs and is reported, "<!-- a -->" has
                // one and is not.
                if (pairs % 2 == 0) SetHTMLError(5, 0, 0, nullptr);
                AddCommentNode(mWindow + textStart, position - textStart);
                return;
            }
            AdjustCurrentPosition(c, position);
            ++position;  // on at the second dash, so "---" is two pairs
            continue;
        }
        AdjustCurrentPosition(c, position);
        ++position;
        // The first ">" is kept for a comment that never closes. "<!-- a > b" then becomes a
        // comment with " a ", and reading goes on at " b" with the saved line and column.
        if (c == '>' && !haveGreater) {
            haveGreater = true;
            greaterAt = position - 1;
            afterGreater = SavePosition(position);
        }
    }
    SetHTMLError(5, 0, 0, nullptr);
    if (haveGreater) {
        AddCommentNode(mWindow + textStart, greaterAt - textStart);
        RestorePosition(afterGreater, position);
    } else {
        AddCommentNode(mWindow + textStart, position - textStart);
    }
}

// ---- Declarations and CDATA ----

void DocumentParser::ParseCDATA(long& position) {
    UniChar c;
    AdjustCurrentPosition('<', position);  // the start is the column of the "<"
    const long startColumn = mColumn;
    const long startLine = mLine;
    if (MatchesAt(position, "<![CDATA[", false)) {
        Advance(position, 9);
        const long contentStart = position;
        while (ReadChar(position, c)) {
            if (c == ']' && MatchesAt(position, "]]>", false)) {
                const long contentEnd = position;
                Advance(position, 3);
                AddCDATANode(mWindow + contentStart, contentEnd - contentStart, startColumn, startLine);
                return;
            }
            AdjustCurrentPosition(c, position);
            ++position;
        }
        SetHTMLError(7, 0, 0, nullptr);
        AddCDATANode(mWindow + contentStart, position - contentStart, startColumn, startLine);
        return;
    }

    Advance(position, 2);
    const long textStart = position;
    const bool doctype = MatchesAt(textStart, "doctype", true);
    bool subsetOpen = false;
    long lastGreater = -1;
    while (ReadChar(position, c)) {
        AdjustCurrentPosition(c, position);
        ++position;
        if (c == '[') subsetOpen = true;
        if (c == ']') subsetOpen = false;
        if (c == '>') {
            // Excludes the ">". "doctype" alone has 7 characters, so 8 means that something
            // follows it; a bare "<!doctype>" is handed on as an ordinary declaration.
            const long length = position - 1 - textStart;
            if (doctype && length >= 8 && subsetOpen) {
                // Remembered in case the "[" is never closed. The doctype is then cut at the last
                // ">" seen inside the subset.
                lastGreater = position - 1;
                continue;  // a ">" inside the internal subset
            }
            if (doctype && length >= 8)
                SetDoctype(mWindow + textStart, length);
            else
                AddCDATANode(mWindow + textStart, length, startColumn, startLine);
            return;
        }
    }
    if (lastGreater < 0) {
        SetHTMLError(7, 0, 0, nullptr);
        AddCDATANode(mWindow + textStart, position - textStart, startColumn, startLine);
    } else {
        SetDoctype(mWindow + textStart, lastGreater - textStart);
    }
}

// ---- Other constructs ----

void DocumentParser::ParseProcessingInformation(long& position) {
    UniChar c;
    Advance(position, 2);
    const long textStart = position;
    while (ReadChar(position, c)) {
        AdjustCurrentPosition(c, position);
        ++position;
        if (c == '>') {
            AddProcessingInfo(mWindow + textStart, position - 1 - textStart);
            return;
        }
    }
    SetHTMLError(6, 0, 0, nullptr);
    AddProcessingInfo(mWindow + textStart, position - textStart);
}

// A ">" inside the block does not end it, only "%>" does. Without one the rest of the text belongs
// to the block. The content is kept as a comment node, except in a data document, where it is
// dropped.
void DocumentParser::ParseServerInformation(long& position) {
    SetHTMLError(10, 0, 0, nullptr);
    UniChar c;
    Advance(position, 2);
    const long textStart = position;
    long textEnd = -1;
    while (ReadChar(position, c)) {
        if (c == '%' && MatchesAt(position, "%>", false)) {
            textEnd = position;
            Advance(position, 2);
            break;
        }
        AdjustCurrentPosition(c, position);
        ++position;
    }
    if (textEnd < 0) textEnd = position;
    if (!mDataDocument) AddCommentNode(mWindow + textStart, textEnd - textStart);
}

// Skips the marker itself and creates no node. What stands between "<![if x]>" and "<![endif]>" is
// read as ordinary markup.
void DocumentParser::ParseMSStuff(long& position) {
    SetHTMLError(14, 0, 0, nullptr);
    UniChar c;
    bool haveGreater = false;
    SavedPosition afterGreater{};
    Advance(position, 3);
    while (ReadChar(position, c)) {
        if (c == ']' && MatchesAt(position, "]>", false)) {
            Advance(position, 2);
            return;
        }
        AdjustCurrentPosition(c, position);
        ++position;
        if (c == '>' && !haveGreater) {
            haveGreater = true;
            afterGreater = SavePosition(position);
        }
    }
    // Without "]>" only the part up to the first ">" is given up. With no ">" either, the rest of
    // the text has been skipped.
    if (haveGreater) RestorePosition(afterGreater, position);
}

// ---- Raw-text elements ----

void DocumentParser::ParseScriptStyle(long& position, short tag) {
    // White space is skipped only to see whether a CDATA section follows. If none does, the
    // position goes back, since spaces in front of the code belong to the content.
    const SavedPosition saved = SavePosition(position);
    SkipWhiteSpace(position);
    if (MatchesAt(position, "<![CDATA[", false)) {
        ParseCDATA(position);
        return;
    }
    RestorePosition(saved, position);
    // Taken before the leading line breaks are dropped, so the node's start is the place right
    // after the tag.
    const long startColumn = mColumn;
    const long startLine = mLine;
    UniChar c;
    while (ReadChar(position, c) && (c == 10 || c == 13)) {
        AdjustCurrentPosition(c, position);
        ++position;
    }
    const char* name = tag == kTagScript ? "script" : "style";
    const long nameLength = tag == kTagScript ? 6 : 5;
    // Script comments hide end tags unless the site's compatibility setting says otherwise.
    const bool commentsHide = tag == kTagScript && mCompatibility.mComs == 0;
    bool inComment = false;
    const long contentStart = position;
    bool ended = false;
    while (ReadChar(position, c)) {
        if (inComment) {
            if (c == '-' && MatchesAt(position, "-->", false)) {
                Advance(position, 3);
                inComment = false;
                continue;
            }
        } else if (c == '<') {
            if (commentsHide && MatchesAt(position, "<!--", false)) {
                // Only the "<" is stepped over below, so the dashes of the opener are looked at
                // again and "<!-->" opens and closes at once.
                inComment = true;
            } else if (MatchesAt(position, "</", false) && MatchesAt(position + 2, name, true)) {
                UniChar after;
                // The name must end here, so "</scripts>" does not end a script. The position
                // stays on the "<", and ParseData then reads the end tag.
                if (ReadChar(position + 2 + nameLength, after) && (after == '>' || IsHTMLSpace(after))) {
                    ended = true;
                    break;
                }
            }
        }
        AdjustCurrentPosition(c, position);
        ++position;
    }
    if (!ended) SetHTMLError(tag == kTagScript ? 8 : 9, 0, 0, nullptr);
    AddCDATANode(mWindow + contentStart, position - contentStart, startColumn, startLine);
}

// References are resolved but tags are not, so "<b>" stays as text. The content goes to the tree
// in pieces: runs from the window, resolved references and one 13 for each line break. The end tag
// itself is left for ParseData.
void DocumentParser::ParseTextArea(long& position) {
    UniChar c;
    long pending = position;
    auto flush = [&](long end) {
        if (end > pending) AddTextNode(const_cast<UniChar*>(mWindow + pending), end - pending, 0);
    };
    while (ReadChar(position, c)) {
        if (c == '<' && MatchesAt(position, "</textarea", true)) {
            // 10 is the length of "</textarea". White space may stand before the ">", but with
            // anything else there the characters are content. This lookahead uses its own index
            // and counts nothing.
            long at = position + 10;
            UniChar d;
            while (ReadChar(at, d) && IsHTMLSpace(d)) ++at;
            if (ReadChar(at, d) && d == '>') break;
        }
        if (c == 10 || c == 13) {
            // The text before the break must reach the tree before the break does, and before
            // pending moves on.
            flush(position);
            AdjustCurrentPosition(c, position);
            ++position;
            pending = position;
            UniChar cr = 13;
            AddTextNode(&cr, 1, 0);
            continue;
        }
        if (c == '&') {
            AdjustCurrentPosition(c, position);
            std::vector<UniChar> resolved;
            const long used = ReadReference(position, resolved, kEntityModeText);
            if (used > 0) {
                flush(position);
                // A reference that inserts nothing leaves resolved empty, and then no node is
                // added.
                if (!resolved.empty()) AddTextNode(resolved.data(), long(resolved.size()), 0);
                for (long i = 1; i <= used; ++i) {
                    long at = position + i;
                    AdjustCurrentPosition(mWindow[at], at);
                }
                position += used + 1;
                pending = position;
                continue;
            }
            ++position;
            continue;
        }
        AdjustCurrentPosition(c, position);
        ++position;
    }
    flush(position);
}

// Hands the content over exactly as written: references stay unresolved and line breaks unchanged,
// in contrast to ParseText. It stops in front of the matching end tag, or takes everything up to
// the end of the text if there is none.
void DocumentParser::ParsePlainText(long& position, short tag) {
    const char* closer = tag == kTagListing ? "</listing" : tag == kTagPlaintext ? "</plaintext" : "</xmp";
    const long closerLength = long(std::char_traits<char>::length(closer));
    UniChar c;
    const long contentStart = position;
    while (ReadChar(position, c)) {
        if (c == '<' && MatchesAt(position, closer, true)) {
            long at = position + closerLength;
            UniChar d;
            while (ReadChar(at, d) && IsHTMLSpace(d)) ++at;
            if (ReadChar(at, d) && d == '>') break;
        }
        AdjustCurrentPosition(c, position);
        ++position;
    }
    if (position > contentStart) AddTextNode(const_cast<UniChar*>(mWindow + contentStart), position - contentStart, 0);
}
