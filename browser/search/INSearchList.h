#pragma once

// The search-engine list the whole program shares, and the search request an engine builds.
//
// The settings store keeps the engines as a plain string list, three entries per engine
// (name, URL prefix, POST prefix), because its file code and the settings window count and
// copy entries. INSearchList is the engine-level view of such a list: engine i (1-based) is
// entries 3i - 2 to 3i. It owns nothing; the list it views must outlive it.
//
// An engine's name may start with a three-character shortcut, "[c]" or "{c}", the letter c
// choosing the engine in the location field. A name starting with "{" asks for the query in
// UTF-8, any other in ISO 8859-1.

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

class CURL;
class StringList;

struct SearchEngine {
    std::string name;
    std::string urlPrefix;
    std::string postPrefix;  // empty for a GET engine
};

class INSearchList {
public:
    // The settings store's list (Preferences::sInternetSearch).
    INSearchList();
    explicit INSearchList(StringList& inEntries) : mEntries(inEntries) {}

    // Engines: entries / 3.
    UInt16 Count() const;
    // The engine's three strings (each cut to 255 bytes, empty when absent); false when none
    // of the three entries exists.
    bool Get(UInt16 inIndex, SearchEngine& outEngine) const;
    // Replaces the engine's three strings; false when the engine does not exist.
    bool Set(UInt16 inIndex, const SearchEngine& inEngine);
    // Appends an engine; when one of its strings cannot be added, the ones already added are
    // taken out again and the list is as it was.
    bool Add(const SearchEngine& inEngine);
    void Remove(UInt16 inIndex);
    void RemoveAll();
    // Becomes a copy of the other list; the same list changes nothing.
    void Set(const INSearchList& inOther);

    // The letter of a "[c]" or "{c}" shortcut at the start of a name, 0 when there is none.
    static char ShortcutOf(std::string_view inName);
    // The name as shown: without a shortcut, unless the name is the shortcut alone.
    static std::string_view DisplayName(std::string_view inName);

    // The query bytes in the engine's charset (UTF-8 or ISO 8859-1), "?" for each character
    // the charset lacks, then form-encoded: a space becomes "+"; control bytes (0-31 and 127),
    // bytes 128-255, "&", "+", "%", '"' and "'" become "%XX" (upper-case hex); the rest stays.
    static std::string EncodeQuery(std::u16string_view inQuery, bool inUTF8);

    // Builds engine inIndex's request for the query into ioURL: a GET engine appends the
    // encoded query to its URL prefix; a POST engine posts its POST prefix and the encoded
    // query to the URL prefix. The form encoding type is always
    // "application/x-www-form-urlencoded". False (ioURL untouched) when the engine does not
    // exist, its URL prefix is empty or the query is empty.
    bool GetSearchURL(UInt16 inIndex, CURL& ioURL, std::u16string_view inQuery) const;

private:
    StringList& mEntries;
};
