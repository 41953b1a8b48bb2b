#pragma once

// Find: the search words of the settings (the find dialog's keyword, AND and NOT strings with
// the case switch) and what every searcher shares: parsing the words, finding the earliest of
// them in a text, the boolean match of a whole text, the description of a search, and the
// result pages that file and cache searches write. Keywords are words parted by spaces, or
// phrases in double or single quotes. Where a search goes (the front window, the internet, a
// folder, the disk cache) is the browser's side (browser/find/FindTargets.h).

#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

// A window whose text can be searched: the Find and Find Again commands call Search on the
// front window (again: go on after the last hit; else start over). The base only beeps.
class FindText {
public:
    virtual ~FindText() = default;
    virtual bool Search(bool inAgain);
};

// Where the find dialog sends a search (Preferences::sSearchTarget).
enum : UInt8 {
    kSearchFrontWindow = 0,
    kSearchFiles = 1,
    kSearchArchiveCD = 2,
    kSearchInternet = 3,
    kSearchCache = 4,
};

class Find {
public:
    static void Initialize() {}
    // Deletes the result files of this run.
    static void Finalize();

    // The next keyword of a length-prefixed string from a 1-based index (below 1: 1), which
    // moves past it; its length, 0 at the end. An unclosed quote runs to the end.
    static int GetKeyword(const unsigned char* keywords, int& index, std::string& keyword);

    // The earliest occurrence of any keyword of the settings in text[start, length): its
    // position and length. On equal positions the earlier keyword wins. False when none occurs
    // or there are no keywords. Case counts only with the case switch on.
    static bool FindNext(const UniChar* text, long length, long start, long& position, long& hitLength);
    // The same on 8-bit text (bytes of the system encoding, UTF-8), case folded in ASCII only.
    static bool FindNext(const char* text, long length, long start, long& position, long& hitLength);
    // The latest occurrence that lies wholly in text[start, length), for searching backward.
    static bool FindPrev(const UniChar* text, long length, long start, long& position, long& hitLength);

    // Whether any keyword of the settings occurs in the length-prefixed string.
    static bool ContainsKeywords(const unsigned char* text);
    // The boolean match of a text: every keyword of inAND occurs, none of inNOT, and, unless
    // inKeywords holds none, at least one of inKeywords. Without inExactCase, ASCII letters
    // match in either case. The strings are length-prefixed.
    static bool KeyMatch(std::string_view text, const unsigned char* inKeywords, const unsigned char* inAND,
                         const unsigned char* inNOT, bool inExactCase);
    static bool KeyMatch(const char* text, const unsigned char* inKeywords, const unsigned char* inAND,
                         const unsigned char* inNOT, bool inExactCase);

    // The description of the current search: the keywords, then a space and the AND string,
    // then a space, "¬[", the NOT string and "]" (the parts that are not empty), cut to 255
    // bytes on a character boundary.
    static void GetKeyString(Str255 outText);
    static std::string GetKeyString();

    // --- Result pages ---
    // Result files are numbered from 0 in each run; the next new one takes this number.
    static SInt32 sSearchResultFileCount;
    // The numbered result file in the private temporary folder (string 131/9, the number and
    // ".html"), created empty when it does not exist; false when it cannot be made.
    static bool GetSearchResultFile(SInt32 inNumber, FSSpec& outFile);
    static void RemoveSearchResultFile(SInt32 inNumber);
    // Empties the file and writes the page's head with the search description; the open
    // file's reference, 0 on failure. CloseResultFile writes the page's end and closes it.
    static SInt16 OpenResultFile(const FSSpec& inFile);
    static void CloseResultFile(SInt16 inFileRef);
    // Appends item inItem of string list 502, or text, to an open result file (0: nothing).
    static void WriteResultItem(SInt16 inFileRef, SInt16 inItem);
    static void WriteResult(SInt16 inFileRef, std::string_view inText);
    // The text with "&", "<", ">" and '"' written as character references.
    static std::string EscapeHTML(std::string_view inText);
};
