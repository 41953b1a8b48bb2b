#pragma once

// The text-drawing style of one run of text (font from a CSS family list, size, letter
// spacing, colour, face, imposed width, and what text layout handles itself), and the
// cache that shares one text-layout style (platform/text/TextStyle.h) among runs whose
// drawing fields are equal. Those fields are packed into a 16-byte StyleKey compared as
// raw bytes; each document owns a StyleCache and a global one serves text outside
// documents.

#include <cstdint>
#include <span>

#include "document/style/StyleCache.h"
#include "platform/toolbox/Types.h"

struct FontFamilyList;

class StyleObject {
public:
    // Start-up and shut-down of the global cache.
    static void Initialize();
    static void Finalize();

    // A style in a document's cache (the document passes its own), or in the global cache
    // when none is given: the one there is when the style is asked for, since a style may
    // outlive a global cache (a tool drawing page after page ends and starts the setup).
    explicit StyleObject(StyleCache* inCache = nullptr);
    virtual ~StyleObject();

    // Copies every field but the cache; drops the held handle.
    void Set(const StyleObject& inOther);

    void SetFont(UInt32 inFontID);
    // Chooses the font from a CSS family list: its generic keyword (0 when none) and family
    // names in order, each a zero-terminated UTF-16 string; no names and keyword 0 means
    // sans-serif.
    void SetFont(SInt32 inGenericKeyword, std::span<const UniChar* const> inFamilyNames);
    // The same for a computed font-family (null: none set anywhere). Each distinct list is
    // resolved by name once: every text run of a page asks, and most share a handful of lists.
    void SetFont(const FontFamilyList* inFamilies);
    void SetFontSize(SInt16 inPoints);
    // Text drawn at no size (a page's font-size of 0): SetFontSize(0) means the default size.
    void SetZeroFontSize();
    void SetWeight(SInt32 inKeyword);
    void SetStyle(SInt32 inKeyword);
    void SetStretch(SInt32 inKeyword);
    void SetLetterSpacing(SInt32 inPixels);
    void SetImposeWidth(SInt32 inPixels);
    void SetColor(const RGBColor& inColor);
    RGBColor GetColor() const;
    void SetTransform(SInt32 inKeyword);
    SInt32 GetTransform() const;
    void SetWhiteSpace(SInt32 inKeyword);
    SInt32 GetWhiteSpace() const;

    // The shared style for the current key, fetched when the key changed; may be null.
    TextStyleRef GetStyleObject();

    const StyleKey& GetKey() const { return key; }
    StyleCache* GetCache() const { return cache ? cache : sStyleCache; }

    // The font id of a QuickDraw family number's plain face.
    static UInt32 GetDefaultFontID(SInt16 inFamily);
    // The font-name cache: false when the name was never looked up.
    static bool FontCacheGetID(const UniChar* inName, SInt32& outID);
    static void FontCacheAddID(const UniChar* inName, SInt32 inID);

    // Fields written by text layout.
    SInt16 wordSpacing = 0;  // 12 bits signed in effect: clamped to -2048..2047 by text layout
    UInt8 whiteSpace = 0;    // 0 normal, 1 pre, 2 nowrap, 3 pre-wrap, 4 pre-line, 5 the cell nowrap marker
    bool smallCaps = false;
    UInt8 decoration = 0;  // 5 bits
    UInt8 transform = 0;   // 0 none, 1 capitalize, 2 uppercase, 3 lowercase
    bool ltr = true;
    UInt8 spaceWidth = 0;     // 7 bits; 0 means not measured
    SInt16 imposedWidth = 0;  // the width last given to SetImposeWidth
    // What a style made beside a node's main style is for: 1 the smaller capitals of
    // small-caps text, 2 the spaces of word-spaced text (their letter spacing); 0 otherwise.
    UInt8 companion = 0;

    static StyleCache* sStyleCache;

private:
    void DropHandle() { style = nullptr; }
    void ClearWidths() {
        spaceWidth = 0;
        imposedWidth = 0;
    }

    StyleCache* cache;             // not owned; null: the global cache
    TextStyleRef style = nullptr;  // borrowed from the cache; null when the key changed
    UInt32 globalGeneration = 0;   // of the global cache the handle came from
    static UInt32 sGlobalGeneration;
    StyleKey key;
};
