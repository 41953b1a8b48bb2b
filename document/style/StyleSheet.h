#pragma once

// StyleSheet: one style sheet as the document and the cascade see it: the rulesets its parser
// holds, a media mask, a title, an enabled state and whether ids and classes match exactly.
// Sheets are made from 8-bit text (the built-in sheets), from UTF-16 text (style elements,
// loaded sheets, style attributes), from a file (the user's sheets), empty for later filling,
// or as a copy for another document.

#include "document/values/CSSValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSS2Parser;
class CSS2Ruleset;
class CSS2SelectorScope;
class FSSpec;
class LMenuBar;
class Node;
class StyleDocument;

// The origin of a sheet in the cascade.
enum StyleSheetType : int16_t {
    kStyleSheetUserAgent = 0,  // the built-in default, access-key and quirks sheets
    kStyleSheetUser = 1,
    kStyleSheetAuthor = 2,     // the page's sheets
    kStyleSheetAttribute = 3,  // a style attribute
};

class StyleSheet {
public:
    enum : uint8_t { kFlagReport = 1, kFlagDisabled = 2, kFlagStrict = 4 };

    // 8-bit text (Mac OS Roman unless it starts with a UTF byte-order mark or pattern),
    // parsed at once without a URL.
    StyleSheet(const char* text, long length, StyleDocument* document, short media, bool report);
    // UTF-16 text parsed at once: style attributes (inline, with the attribute's position).
    StyleSheet(const UniChar* text, long length, StyleDocument* document, short media, const char* url, bool isInline,
               long startLine, long startColumn, bool report);
    // The whole file, read and parsed at once; an unreadable file gives an empty sheet.
    StyleSheet(const FSSpec& file, StyleDocument* document, short media, bool report);
    // Empty, reporting problems, filled later by SetData.
    StyleSheet(StyleDocument* document, short media);
    // A copy for another document (null keeps the source's): media, title and disabled
    // state, rulesets deep-copied; no reports, no owner.
    StyleSheet(const StyleSheet* source, StyleDocument* document);
    virtual ~StyleSheet();

    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    void SetTitle(const UniChar* title);
    const UniChar* GetTitle() const { return mTitle.empty() ? nullptr : mTitle.data(); }
    // Sets the sheet's mask and that of every ruleset parsed, @media blocks included.
    void SetMedia(short media);
    short GetMedia() const { return mMedia; }
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return mFlags & kFlagDisabled; }
    bool IsStrict() const { return mFlags & kFlagStrict; }
    void SetOwnerNode(Node* node) { mOwnerNode = node; }
    Node* GetOwnerNode() const { return mOwnerNode; }
    void SetOwnerParser(CSS2Parser* parser) { mOwnerParser = parser; }
    CSS2Parser* GetOwnerParser() const { return mOwnerParser; }
    CSS2Parser* GetParser() const { return mParser.get(); }

    void SetData(const UniChar* text, long length, const char* url, bool isInline, long startLine, long startColumn);
    void SetData(const char* text, long length, const char* url);
    void SetData(const FSSpec& file);

    // The next ruleset after `previous` (null to start) whose selector group matches the node
    // for the media, with the matching chain's specificity and pseudo-element flags. A group
    // that matches through several chains comes back once per chain: the cursor names the
    // chain to try next inside `previous` (null: go on with the next ruleset).
    CSS2Ruleset* FindNextMatchingRuleset(CSS2Ruleset* previous, Node* node, StyleSheetType origin, long& specificity,
                                         short& pseudoFlags, short media, CSS2SelectorScope** cursor) const;

    // The style-sheet menu (kMenuID) of the bar, rebuilt: after its "None" item (command
    // kUserSheetCommand) one item per user style-sheet file of the settings (command
    // kUserSheetCommand + n), and after its fixed items the alternate sheet titles of the
    // front page (command kAlternateSheetCommand + n). Nothing without the menu.
    static constexpr short kMenuID = 137;
    static constexpr long kUserSheetCommand = 5100, kAlternateSheetCommand = 5300, kMaxMenuSheets = 199;
    static void SetupCSSMenu(LMenuBar& bar, const std::vector<std::u16string>& alternateTitles);

private:
    CSS2Parser* mOwnerParser = nullptr;  // not owned: the importing sheet's parser
    CSSText mTitle;                      // zero-terminated when set
    std::unique_ptr<CSS2Parser> mParser;
    StyleDocument* mDocument = nullptr;  // not owned
    short mMedia = 0;
    Node* mOwnerNode = nullptr;  // not owned: the link or style element
    uint8_t mFlags = 0;
};
