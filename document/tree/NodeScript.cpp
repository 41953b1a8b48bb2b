/*
 * Decides whether a script element's code may run and passes its text to the document, taken from
 * a src file or from a child node. FinishRenderLayoutProperties does the work and can run twice
 * for one file: first to request it, then again from SetScriptData when the text arrives later.
 * mState links the two: -1 while the request is being made, 1 while arrived text is being run, 0
 * otherwise. JavaScriptSupported turns the type or language into a bit that is tested against the
 * script preferences.
 */
#include "document/tree/NodeScript.h"

#include "document/tree/ElementDocument.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/PrefsRecords.h"

namespace {

// The prefix must be given in lower case, since just the text is folded. A text shorter than the
// prefix does not match.
bool BeginsNoCase(const UniChar* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        if (*text == 0 || UnicodeText::ToLower(*text) != UniChar(static_cast<unsigned char>(*prefix))) return false;
    }
    return true;
}

bool EqualsExactly(const UniChar* text, const char* word) {
    for (; *word; ++word, ++text) {
        // A text that ends early differs here, its 0 against a letter, so nothing past its end is
        // read.
        if (*text != UniChar(static_cast<unsigned char>(*word))) return false;
    }
    return *text == 0;
}

// The bit of a version text "1.0" to "1.6"; 0 for any other text.
uint8_t VersionBit(const UniChar* version) {
    static const char* const kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"};
    for (int i = 0; i < 6; ++i) {
        if (EqualsExactly(version, kVersions[i])) return uint8_t(1u << i);
    }
    // 1.6 breaks the shift pattern (1.5 gives 1 << 5 = 0x20) because 0x40 is the bit of "jscript"
    // in JavaScriptSupported.
    return EqualsExactly(version, "1.6") ? 0x80 : 0;
}

const UniChar* ValueOf(Node* element, int16_t id) {
    NodeAttr* attribute = element->GetAttribute(id);
    const UniChar* value = nullptr;
    if (attribute) attribute->GetValue(&value);
    return value;
}

}  // namespace

NodeScript::~NodeScript() { ClearScriptText(); }

void NodeScript::ClearScriptText() {
    UnicodeText::FreeUniCharString(mScriptText);
    mScriptText = nullptr;
    mScriptLength = 0;
}

void NodeScript::SetScriptData(const UniChar* text, long length) {
    const bool hadText = mScriptText != nullptr;
    ClearScriptText();
    if (text) {
        if (length < 0) length = UnicodeText::UniCharStringLength(text);
        mScriptText = UnicodeText::NewUniCharString(text, length);
        // An empty text still counts as delivered.
        if (!mScriptText) mScriptText = UnicodeText::NewUniCharString(UniChar(0));
        mScriptLength = length;
    }
    // Text that arrives while the request is still being made (mState -1) is just stored, and the
    // running FinishRenderLayoutProperties picks it up. In state 0 nobody is waiting for it, so
    // the run is started from here.
    if (!hadText && mScriptText && mState == 0) {
        mState = 1;
        FinishRenderLayoutProperties();
        mState = 0;
    }
}

uint8_t NodeScript::JavaScriptSupported(const UniChar* type, const UniChar* language) {
    // A type that is not empty decides alone; the language counts just when the type is missing or
    // empty.
    if (type && *type) {
        static const char* const kTypes[] = {"text/javascript", "text/ecmascript", "application/x-javascript"};
        bool known = false;
        for (const char* prefix : kTypes) known = known || BeginsNoCase(type, prefix);
        if (!known) return 0;
        // The version follows a semicolon or stands directly in the type:
        // "text/javascript;version=1.2" and "text/javascript1.2" both give 0x04. A type with
        // neither gives 0x01, and an unlisted version gives 0, so the script does not run.
        for (const UniChar* p = type; *p; ++p) {
            if (*p == ';') {
                ++p;
                while (IsHTMLSpace(*p)) ++p;
                if (BeginsNoCase(p, "version=")) p += 8;
                return *p == 0 ? 0x01 : VersionBit(p);
            }
            if (IsAsciiDigit(*p)) return VersionBit(p);
        }
        return 0x01;
    }
    if (!language) return 0x01;
    struct Language {
        const char* name;
        uint8_t bit;
    };
    static const Language kLanguages[] = {
        {"jscript", 0x40},       {"javascript", 0x01},    {"javascript1.0", 0x01}, {"livescript", 0x01},
        {"javascript1.1", 0x02}, {"javascript1.2", 0x04}, {"javascript1.3", 0x08}, {"javascript1.4", 0x10},
        {"javascript1.5", 0x20}, {"javascript1.6", 0x80},
    };
    for (const Language& l : kLanguages) {
        if (UnicodeText::UniCharStringICompare(l.name, language) == 0) return l.bit;
    }
    return 0;
}

void NodeScript::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    if (!document) return;
    const PrefsScript& prefs = document->GetScriptPrefs();
    if (!prefs.mRunScripts) return;

    const char* src = nullptr;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrSrc))) {
        // An empty src counts as none, so the child text is used.
        if (!attribute->GetValue(&src, nullptr, true, nullptr) || (src && !*src)) src = nullptr;
    }
    const UniChar* type = ValueOf(this, kAttrType);
    const UniChar* language = ValueOf(this, kAttrLanguage);
    const UniChar* forValue = ValueOf(this, kAttrFor);
    const UniChar* event = ValueOf(this, kAttrEvent);
    const char* charset = nullptr;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrCharset)))
        attribute->GetValue(&charset, nullptr, false, nullptr);
    bool defer = false;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrDefer))) attribute->GetValue(defer);

    if ((JavaScriptSupported(type, language) & prefs.mSwitches) == 0) return;

    const UniChar* text = nullptr;
    long length = 0;
    long column = 0;
    long line = 0;
    UniChar* delivered = nullptr;  // owned here while it runs
    // Taken before any script runs, because a script can destroy this element. The check at the
    // end then compares handles without touching a member first.
    const NodeRef self = NodeRef::For(this);
    if (mState == 1) {
        // Ownership moves to the local variable, so a SetScriptData call made while the script
        // runs cannot free the text under it.
        delivered = mScriptText;
        length = mScriptLength;
        mScriptText = nullptr;
        mScriptLength = 0;
        text = delivered;
    } else {
        mState = -1;
        ClearScriptText();
        if (src) {
            PrefsScript site = prefs;
            document->GetSitePreferences(src, site);
            // With scripts switched off for the source's site, the file is not requested and the
            // child text is used instead.
            if (!site.mRunScripts) src = nullptr;
        }
        if (src) {
            mSourceURL = src;
            mLoadEnded = false;
            document->AddJavaScript(mSourceURL.c_str(), charset, this, defer);
            // The flag was cleared just before the call, so true means the load ended during it;
            // the child text then takes the file's place.
            if (mLoadEnded) {
                mSourceURL.clear();
                src = nullptr;
            } else {
                mState = 0;
                // Text delivered during the call is run below. If none came, text stays null,
                // nothing runs now, and SetScriptData starts the run later.
                delivered = mScriptText;
                length = mScriptLength;
                mScriptText = nullptr;
                mScriptLength = 0;
                text = delivered;
            }
        }
        if (!src) {
            // The first CDATA child supplies the whole script; its column and line go along with
            // the text.
            for (Node* child = GetFirstChild(); child; child = child->GetNextSibling()) {
                if (child->GetNodeType() != kNodeTypeCDATA) continue;
                auto* cdata = static_cast<NodeCDATA*>(child);
                text = cdata->GetText();
                length = cdata->GetLength();
                column = cdata->mColumn;
                line = cdata->mLine;
                break;
            }
            mState = 0;
        }
    }
    if (text) {
        const char* source = mSourceURL.empty() ? nullptr : mSourceURL.c_str();
        document->AddJavaScript(text, length, column, line, 0, source, forValue, event, defer);
    }
    UnicodeText::FreeUniCharString(delivered);
    // A file's text has been run (or waits behind the script running now): the element's
    // listeners hear of it after it, unless the script took the element away.
    if (delivered != nullptr && self.Resolve() == this)
        if (ElementDocument* now = ElementDocumentOf(this)) now->ScriptFileRan(this);
}
