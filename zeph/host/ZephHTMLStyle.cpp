// An element's style object (inline or computed) and the script names of the style properties.

#include "zeph/host/ZephHTML.h"

#include "zeph/host/ZephHTMLParts.h"

#include "foundation/cstringtools.h"
#include "zeph/ZephObjectFunction.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>

namespace ZephHTMLParts {

// ---- Style ----------------------------------------------------------------------------------------

// What reading a style property gives for the document's answer: its text, undefined without
// a style, the empty string without a value; a name that is no CSS property is the object's own.
ZephValue StyleReadResult(ZephTypeObject& style, const char* name, ZephDOMMessage& block) {
    // Each branch settles block.resultText: the first passes the block to TextOf, the others free
    // the text here. A new case must do one or the other, or the answer's text leaks.
    switch (block.value) {
        case kZephStyleDone: return TextOf(style.getEngine(), block, true);
        case kZephStyleNoStyle: ZephMemory::freeUnicode(block.resultText); return ZephGlobals::globalUndefined;
        case kZephStyleNoValue:
            ZephMemory::freeUnicode(block.resultText);
            return ZephGlobals::getString(style.getEngine(), nullptr, 0);
        // The qualified call skips the style's own Get, which would ask the document again and
        // come back here without end.
        default: ZephMemory::freeUnicode(block.resultText); return style.ZephTypeObject::Get(name);
    }
}

// What writing a style property does with the document's answer: done, or a refused value or
// property thrown; a name that is no CSS property is stored on the object itself.
void StyleWriteResult(ZephTypeObject& style, const char* name, ZephValue value, int32_t attributes, bool checkCanPut,
                      const ZephDOMMessage& block) {
    switch (block.value) {
        case kZephStyleDone:
        // The callers preset kZephStyleNoStyle, so a write that was never sent also ends here,
        // without an error.
        case kZephStyleNoStyle: return;
        // The error names the CSS spelling, so a refused fontSize is reported as font-size.
        case 4: ZephErrors::throwRuntimeError(31, ZephHTML::cssPropertyName(name), 12); return;
        case 5: ZephErrors::throwRuntimeError(32, ZephHTML::cssPropertyName(name), 7); return;
        // Qualified for the same reason as in the read: the overriding Put would send the name to
        // the document once more.
        default: style.ZephTypeObject::Put(name, value, attributes, checkCanPut);
    }
}

// pixelLeft ... posHeight of an element's style: a number the document reads from the style
// (in pixels, or in the style's own unit) and writes back into it.
class StyleNumberProperty final : public ZephEngineProperty {
public:
    // The base class gets undefined as its stored value; the real number is fetched on each read,
    // so nothing here can go stale when the document changes the style.
    StyleNumberProperty(Zeph* engine, const char* name, int32_t index, int32_t documentID, int32_t nodeRef,
                        int32_t domType, bool computed)
        : ZephEngineProperty(engine, name, ZephGlobals::globalUndefined, prDontEnum | prHost),
          mIndex(index),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mComputed(computed) {}

    ZephValue getValue() override {
        if (readCheckFailed()) return nullptr;
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.offset = mIndex;
        // Without a node (-2) nothing is sent and this preset is what the return below tests.
        block.value = kZephStyleNoValue;
        if (mNodeRef != -2)
            Send(getEngine(), mComputed ? kZephMsgComputedStyleNumberGet : kZephMsgStyleNumberGet, block);
        // Only an answer of 0 makes block.number valid; any other value gives undefined.
        return block.value == 0 ? ZephValue::number(block.number) : ZephGlobals::globalUndefined;
    }

    void setValue(ZephValue value) override {
        if (writeCheckFailed()) return;
        // The conversion comes before the block is filled because it can fail; an error then
        // leaves the style untouched and stays pending for the script.
        const double number = value->toNumValue();
        if (ZephErrors::isError()) return;
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.offset = mIndex;
        block.number = number;
        // A computed style is read-only: the write is dropped silently, though the value has been
        // converted by then and a conversion error still shows. The document's answer is not
        // looked at.
        if (mNodeRef != -2 && !mComputed) Send(getEngine(), kZephMsgStyleNumberSet, block);
    }

private:
    // Position of the property's name in HTMLStyle's kNumbers list, sent as block.offset.
    int32_t mIndex;
    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mComputed;
};

// An element's style (inline, or computed): every property read and write asks the document.
class HTMLStyle final : public ZephTypeObject {
public:
    // The style holds no declarations itself, only the ids that lead to the node. The owner may be
    // null.
    HTMLStyle(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType, bool computed)
        : ZephTypeObject(engine, engine->prototypes[kProtoObject]),
          mDocumentID(documentID),
          mNodeRef(nodeRef),
          mDOMType(domType),
          mComputed(computed),
          mOwner(owner) {
        setClass(kClassStyle);
        // Marks the owner at once, before the properties below are allocated; in later collections
        // gcMarkReferences does it.
        if (owner) owner->gcMark();
        // The methods carry the document and node ids themselves, so they can address the node
        // without going through Get or Put.
        for (const auto& [name, id, arity] :
             {std::tuple{"getPropertyValue", kFnGetPropertyValue, 1}, std::tuple{"setProperty", kFnSetProperty, 2},
              std::tuple{"removeProperty", kFnRemoveProperty, 1}})
            addProperty(
                new HTMLMethodProperty(engine, name, prDontEnum, this, id, arity, documentID, nodeRef, domType, false));
        // The order is part of the message: the position is the index the document receives.
        // pixelLeft is 1 and posLeft is 7, six places on, as the pos names repeat the sides of the
        // pixel names. Moving an entry would make a name read and write another property.
        static const char* const kNumbers[] = {"pixelBottom", "pixelLeft", "pixelRight", "pixelTop",
                                               "pixelWidth",  "pixelHeight", "posBottom", "posLeft",
                                               "posRight",    "posTop",      "posWidth",  "posHeight"};
        // The bound must equal the length of kNumbers.
        for (int32_t i = 0; i < 12; ++i)
            addProperty(new StyleNumberProperty(engine, kNumbers[i], i, documentID, nodeRef, domType, computed));
    }

    // The document is asked first, and the object's own properties, such as setProperty or
    // pixelLeft, are found only when it answers with none of the three style codes. fontSize is
    // sent as font-size; a name without a table entry is sent as it stands. With node -2 the
    // preset of Ask remains and a named read gives undefined.
    ZephValue Get(const char* name) override {
        if (!name) return ZephTypeObject::Get(name);
        ZephDOMMessage block = Ask(name, mComputed ? kZephMsgComputedStyleGet : kZephMsgStyleGet);
        return StyleReadResult(*this, name, block);
    }

    // Works the other way round from Get: own and inherited properties are tried first, which
    // spares a message for the methods and number properties. ownOnly matters only for that first
    // test.
    bool HasProperty(const char* name, bool ownOnly) override {
        if (ZephTypeObject::HasProperty(name, ownOnly) || !name) return true;
        ZephDOMMessage block = Ask(name, mComputed ? kZephMsgComputedStyleGet : kZephMsgStyleGet);
        // Only the answer's code is needed here, but the text that came with it still has to be
        // freed.
        ZephMemory::freeUnicode(block.resultText);
        // A CSS property without a value counts as present, in step with Get, which returns an
        // empty string for it.
        return block.value == kZephStyleDone || block.value == kZephStyleNoValue;
    }

    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        // On a computed style the value is stored on the object itself and no message goes out.
        if (!name || mComputed) {
            ZephTypeObject::Put(name, value, attributes, checkCanPut);
            return;
        }
        const char* css = ZephHTML::cssPropertyName(name);
        ZephTypeString* text = nullptr;
        // Type 1 is null: it skips ToString, which would give a text, and leaves the pointer null
        // so that an empty text of length 0 is sent below.
        if (!(value.getType() == 1)) {
            text = value->ToString();
            if (!text || ZephErrors::isError()) return;
        }
        // The block only points into this string, so it must live until Send has returned.
        std::u16string cssName(css, css + std::strlen(css));
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.text = cssName.data();
        block.textLength = int32_t(cssName.size());
        block.text2 = text ? text->getUnicode() : u"";
        block.text2Length = text ? text->getLength() : 0;
        // Preset for the case where nothing is sent; StyleWriteResult then ends quietly.
        block.value = kZephStyleNoStyle;
        if (mNodeRef != -2) Send(getEngine(), kZephMsgStyleSet, block);
        // Passes the script's name and the unconverted value, so a name that is no CSS property is
        // stored just as the script wrote it.
        StyleWriteResult(*this, name, value, attributes, checkCanPut, block);
    }

protected:
    // Keeps the owner alive as long as the script can reach the style, even if nothing else refers
    // to the owner.
    void gcMarkReferences() override {
        ZephTypeObject::gcMarkReferences();
        if (mOwner) mOwner->gcMark();
    }

private:
    // Sends one read for a property and returns the whole block. The caller then owns resultText
    // and must free it or pass it on.
    ZephDOMMessage Ask(const char* name, int32_t message) {
        const char* css = ZephHTML::cssPropertyName(name);
        std::u16string cssName(css, css + std::strlen(css));
        ZephDOMMessage block = Block(mDocumentID, mNodeRef, mDOMType);
        block.text = cssName.data();
        block.textLength = int32_t(cssName.size());
        block.value = kZephStyleNoStyle;
        if (mNodeRef != -2) Send(getEngine(), message, block);
        // cssName ends with this function, so the pointer into it is cleared before the block is
        // returned.
        block.text = nullptr;
        return block;
    }

    int32_t mDocumentID;
    int32_t mNodeRef;
    int32_t mDOMType;
    bool mComputed;
    // A raw pointer, possibly null, that stays valid through the marking in gcMarkReferences.
    ZephTypeObject* mOwner;
};

// A rule of the page's script style rules, named by its selector: a tag, an id, a class with a
// tag (or "all" for any), or a contextual selector made of those. Reads and writes of its
// properties go to the document's rule for that selector.
class RuleStyle final : public ZephTypeObject {
public:
    // The two message ids decide which kind of rule is meant (tag, id, class or contextual); the
    // rest of the class is the same for all kinds.
    RuleStyle(Zeph* engine, std::string selector, std::string className, int32_t getID, int32_t setID)
        : ZephTypeObject(engine, engine->prototypes[kProtoObject]),
          mSelector(std::move(selector)),
          mClass(std::move(className)),
          mGetID(getID),
          mSetID(setID) {
        setClass(kClassStyle);
    }

    // The selector text of the rule: the selector, with "." and the class when there is one
    // ("all" standing for any tag).
    std::string toCSSRuleString() const {
        // Without a class the selector is returned unchanged, even when it is "all".
        if (mClass.empty()) return mSelector;
        // Selector P with class intro gives P.intro, while all with intro gives .intro. The
        // comparison ignores case, so ALL works too.
        return stricmp(mSelector.c_str(), "all") == 0 ? "." + mClass : mSelector + "." + mClass;
    }

    ZephValue Get(const char* name) override {
        if (!name) return ZephTypeObject::Get(name);
        // The null value makes Ask send an empty second text, as a read has none.
        ZephDOMMessage block = Ask(name, mGetID, nullptr);
        return StyleReadResult(*this, name, block);
    }

    bool HasProperty(const char* name, bool ownOnly) override {
        if (ZephTypeObject::HasProperty(name, ownOnly) || !name) return true;
        // Reached only for names the object itself lacks; the answer's text is not needed and is
        // freed at once.
        ZephDOMMessage block = Ask(name, mGetID, nullptr);
        ZephMemory::freeUnicode(block.resultText);
        return block.value == kZephStyleDone || block.value == kZephStyleNoValue;
    }

    void Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) override {
        if (!name) {
            ZephTypeObject::Put(name, value, attributes, checkCanPut);
            return;
        }
        // null removes the declaration (an empty value).
        ZephTypeString* text = nullptr;
        if (value.getType() != 1) {
            text = value->ToString();
            if (!text || ZephErrors::isError()) return;
        }
        // Same path as a read, but with the set message and the value's text; a null pointer goes
        // out as an empty text.
        ZephDOMMessage block = Ask(name, mSetID, text);
        StyleWriteResult(*this, name, value, attributes, checkCanPut, block);
    }

private:
    // Shared by reads and writes. The rule text is built anew for each message, and the caller
    // takes over any resultText in the returned block.
    ZephDOMMessage Ask(const char* name, int32_t message, ZephTypeString* value) {
        const char* css = ZephHTML::cssPropertyName(name);
        const std::u16string cssName(css, css + std::strlen(css));
        const std::string rule = toCSSRuleString();
        const std::u16string ruleText(rule.begin(), rule.end());
        // No node is involved, hence -2; the document finds the rule by the selector in text3.
        ZephDOMMessage block = Block(getEngine()->getDocumentID(), -2, 6);
        block.text = cssName.data();
        block.textLength = int32_t(cssName.size());
        block.text2 = value ? value->getUnicode() : u"";
        block.text2Length = value ? value->getLength() : 0;
        block.text3 = ruleText.data();
        block.text3Length = int32_t(ruleText.size());
        block.value = kZephStyleNoStyle;
        // An empty selector names no rule, so nothing is sent and the preset stays: reads give
        // undefined and writes are dropped.
        if (!mSelector.empty()) Send(getEngine(), message, block);
        // Two of these point into strings that end here and the third into the value's text, so
        // none may leave with the block.
        block.text = block.text2 = block.text3 = nullptr;
        return block;
    }

    std::string mSelector;
    // Empty for a rule without a class, including contextual rules, whose classes are already part
    // of the selector.
    std::string mClass;
    int32_t mGetID;
    int32_t mSetID;
};

constexpr int32_t kClassStyleSelector = 94;
constexpr int32_t kClassStyleClass = 95;

// The document's tags, ids and classes, and the object of one class: every name gives a new
// rule (or, on classes, a new class object); nothing can be stored on them.
class StyleArray final : public ZephTypeObject {
public:
    // The arguments select one of three roles: a class name makes the object of that class, a
    // nonzero getID makes tags or ids, and neither makes the classes object. The null prototype
    // leaves toString as the only property of its own.
    StyleArray(Zeph* engine, int32_t getID, int32_t setID, std::string className)
        : ZephTypeObject(engine, nullptr), mGetID(getID), mSetID(setID), mClass(std::move(className)) {
        setClass(mClass.empty() ? kClassStyleSelector : kClassStyleClass);
        // Must be the qualified Put, since this class's own Put throws for every name.
        ZephTypeObject::Put("toString", new ZephObjectFunction(engine, "toString", 0, 0), prDontEnum, false);
    }

    ZephValue Get(const char* name) override {
        // The qualified HasProperty finds just what is really stored; the override below says true
        // to everything and would send each name to the base class.
        if (!name || ZephTypeObject::HasProperty(name, true)) return ZephTypeObject::Get(name);
        Zeph* engine = getEngine();
        ZephTypeObject* made = nullptr;
        // The class test has to come first, because the object of a class also has getID 0 and
        // would otherwise make another StyleArray. For classes.intro.P, the first read makes a
        // StyleArray with class intro, and the second a RuleStyle with selector P and class intro,
        // whose rule text is P.intro.
        if (!mClass.empty())
            made = new RuleStyle(engine, name, mClass, kZephMsgClassRuleGet, kZephMsgClassRuleSet);
        else if (mGetID != 0)
            made = new RuleStyle(engine, name, "", mGetID, mSetID);
        else
            made = new StyleArray(engine, 0, 0, name);
        return made ? ZephValue(made) : ZephGlobals::globalUndefined;
    }

    // Any name can become a rule, so each one is reported as present.
    bool HasProperty(const char*, bool) override { return true; }

    void Put(const char*, ZephValue, int32_t, bool) override { ZephErrors::throwRuntimeError(24); }

private:
    int32_t mGetID;
    int32_t mSetID;
    std::string mClass;
};

// With getID 0 this makes the classes object; otherwise both ids are handed to the rules it
// creates.
ZephTypeObject* MakeStyleArray(Zeph* engine, int32_t getID, int32_t setID) {
    return new StyleArray(engine, getID, setID, "");
}

ZephValue Contextual(Zeph* engine, ZephList* arguments) {
    const int32_t count = ZephList::countOf(arguments);
    if (count == 0) return ZephGlobals::globalUndefined;
    std::string selector;
    for (int32_t i = 0; i < count; ++i) {
        auto* rule = dynamic_cast<RuleStyle*>(arguments->getValue(i).asObject());
        if (!rule) return ZephGlobals::globalUndefined;
        const std::string text = rule->toCSSRuleString();
        if (text.empty()) return ZephGlobals::globalUndefined;
        selector += text + " ";
    }
    // Drops the space after the last part. The string cannot be empty here, since count is at
    // least 1 and each part was checked.
    selector.pop_back();
    // The class is left empty so that toCSSRuleString returns the joined text as it is; the result
    // can therefore be an argument of another contextual call.
    auto* made = new RuleStyle(engine, selector, "", kZephMsgContextualRuleGet, kZephMsgContextualRuleSet);
    return made ? ZephValue(made) : ZephGlobals::globalUndefined;
}

// A nonzero computed gives the read-only form, which uses the computed-style messages.
ZephTypeObject* MakeStyle(Zeph* engine, ZephTypeObject* owner, int32_t documentID, int32_t nodeRef, int32_t domType,
                          int32_t computed) {
    return new HTMLStyle(engine, owner, documentID, nodeRef, domType, computed != 0);
}

struct StyleName {
    const char* script;
    const char* css;
};

// Must stay in ascending byte order of the script name, as the lookup is a binary search; capitals
// sort before small letters. Names spelled alike in both forms, such as color, need no entry.
// align, cssFloat and styleFloat all lead to float.
constexpr StyleName kStyleNames[] = {
    {"align", "float"},
    {"backgroundAttachment", "background-attachment"},
    {"backgroundColor", "background-color"},
    {"backgroundImage", "background-image"},
    {"backgroundPosition", "background-position"},
    {"backgroundRepeat", "background-repeat"},
    {"borderBottom", "border-bottom"},
    {"borderBottomColor", "border-bottom-color"},
    {"borderBottomStyle", "border-bottom-style"},
    {"borderBottomWidth", "border-bottom-width"},
    {"borderCollapse", "border-collapse"},
    {"borderColor", "border-color"},
    {"borderLeft", "border-left"},
    {"borderLeftColor", "border-left-color"},
    {"borderLeftStyle", "border-left-style"},
    {"borderLeftWidth", "border-left-width"},
    {"borderRight", "border-right"},
    {"borderRightColor", "border-right-color"},
    {"borderRightStyle", "border-right-style"},
    {"borderRightWidth", "border-right-width"},
    {"borderSpacing", "border-spacing"},
    {"borderStyle", "border-style"},
    {"borderTop", "border-top"},
    {"borderTopColor", "border-top-color"},
    {"borderTopStyle", "border-top-style"},
    {"borderTopWidth", "border-top-width"},
    {"borderWidth", "border-width"},
    {"captionSide", "caption-side"},
    {"counterIncrement", "counter-increment"},
    {"counterReset", "counter-reset"},
    {"cssFloat", "float"},
    {"cueAfter", "cue-after"},
    {"cueBefore", "cue-before"},
    {"emptyCells", "empty-cells"},
    {"fontFamily", "font-family"},
    {"fontSize", "font-size"},
    {"fontSizeAdjust", "font-size-adjust"},
    {"fontStretch", "font-stretch"},
    {"fontStyle", "font-style"},
    {"fontVariant", "font-variant"},
    {"fontWeight", "font-weight"},
    {"letterSpacing", "letter-spacing"},
    {"lineHeight", "line-height"},
    {"listStyle", "list-style"},
    {"listStyleImage", "list-style-image"},
    {"listStylePosition", "list-style-position"},
    {"listStyleType", "list-style-type"},
    {"marginBottom", "margin-bottom"},
    {"marginLeft", "margin-left"},
    {"marginRight", "margin-right"},
    {"marginTop", "margin-top"},
    {"markerOffset", "marker-offset"},
    {"maxHeight", "max-height"},
    {"maxWidth", "max-width"},
    {"minHeight", "min-height"},
    {"minWidth", "min-width"},
    {"outlineColor", "outline-color"},
    {"outlineStyle", "outline-style"},
    {"outlineWidth", "outline-width"},
    {"paddingBottom", "padding-bottom"},
    {"paddingLeft", "padding-left"},
    {"paddingRight", "padding-right"},
    {"paddingTop", "padding-top"},
    {"pageBreakAfter", "page-break-after"},
    {"pageBreakBefore", "page-break-before"},
    {"pageBreakInside", "page-break-inside"},
    {"pauseAfter", "pause-after"},
    {"pauseBefore", "pause-before"},
    {"pitchRange", "pitch-range"},
    {"playDuring", "play-during"},
    {"speakHeader", "speak-header"},
    {"speakNumeral", "speak-numeral"},
    {"speakPunctuation", "speak-punctuation"},
    {"speechRate", "speech-rate"},
    {"styleFloat", "float"},
    {"tableLayout", "table-layout"},
    {"textAlign", "text-align"},
    {"textDecoration", "text-decoration"},
    {"textIndent", "text-indent"},
    {"textShadow", "text-shadow"},
    {"textTransform", "text-transform"},
    {"unicodeBidi", "unicode-bidi"},
    {"verticalAlign", "vertical-align"},
    {"voiceFamily", "voice-family"},
    {"whiteSpace", "white-space"},
    {"wordSpacing", "word-spacing"},
    {"zIndex", "z-index"},
};
static_assert(std::size(kStyleNames) == 87);

// Runs at compile time and demands a strict rise, so a duplicate name fails as well as a misplaced
// one. The string_view wrappers compare the characters; bare pointers would compare addresses.
constexpr bool StyleNamesSorted() {
    for (size_t i = 1; i < std::size(kStyleNames); ++i) {
        if (std::string_view(kStyleNames[i - 1].script) >= std::string_view(kStyleNames[i].script)) return false;
    }
    return true;
}
static_assert(StyleNamesSorted());

}  // namespace ZephHTMLParts

namespace P = ZephHTMLParts;

// Returns either a string of the static table or the caller's own pointer, so the result must not
// outlive scriptName. Null gives null, which callers that measure the result have to rule out
// first.
const char* ZephHTML::cssPropertyName(const char* scriptName) {
    if (!scriptName) return nullptr;
    const std::string_view wanted(scriptName);
    const auto* end = std::end(P::kStyleNames);
    const auto* found =
        std::lower_bound(std::begin(P::kStyleNames), end, wanted,
                         [](const P::StyleName& entry, std::string_view name) { return entry.script < name; });
    // lower_bound gives the first entry not below the name, which need not be a match: color lands
    // on counterIncrement and is returned unchanged. A name sorting after zIndex lands on end,
    // which must be tested before found is read.
    return found != end && found->script == wanted ? found->css : scriptName;
}
