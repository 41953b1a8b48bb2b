/*
 * Plays the page document for element code: requests are written to mCalls as text lines, and
 * questions are answered from fields a test can set. The Text helpers turn arguments into strings
 * and Join puts them behind the call's name, so these helpers fix the log format that tests
 * compare against. Some calls do more than log: SetBaseURL and SetDefaultStyleSheetType keep their
 * value, and loading a script by URL can end that load on the spot. The question methods defined
 * here leave no line in the log.
 */
#include "tests/fakes/FakeElementDocument.h"

#include "document/tree/computed/DisplayProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeScript.h"
#include "foundation/UnicodeText.h"

#include <cstdlib>

namespace {

// Null text reads "null" while empty text reads as nothing, so a log line tells them apart. The
// converter's buffer belongs to the caller: it is copied into the string before being freed, and a
// null buffer counts as empty.
std::string Text(const UniChar* text, long length = -1) {
    if (!text) return "null";
    char* bytes = UnicodeText::UnicodeToUTF8(text, length);
    std::string s = bytes ? bytes : "";
    std::free(bytes);
    return s;
}

std::string Text(const char* text) { return text ? text : "null"; }

std::string Join(std::initializer_list<std::string> parts) {
    std::string out;
    // The separator depends on what is already in out, so the first part must not be empty. Later
    // empty parts still get one: "SetTitle" with an empty title gives "SetTitle | ".
    for (const std::string& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out;
}

}  // namespace

void FakeElementDocument::GetSitePreferences(const char* url, PrefsScript& prefs) {
    // Starts from a full copy, so switching scripts off for a listed URL changes the caller's
    // record and leaves mScript as it was.
    prefs = mScript;
    if (url && mScriptsOffFor.count(url)) prefs.mRunScripts = 0;
}

void FakeElementDocument::AddJavaScript(const char* url, const char* charset, Node* element, bool defer) {
    mCalls.push_back(Join({"LoadScript", Text(url), Text(charset), defer ? "defer" : "now"}));
    // The load ends before this call returns, so the caller must cope with a script that is
    // finished at once. The test on element matters because mEndLoadAtOnce is null by default and
    // would equal a null element.
    if (element && element == mEndLoadAtOnce) mEndLoadAtOnce->SetLoadEnded(true);
}

void FakeElementDocument::AddJavaScript(const UniChar* text, long length, long column, long line, uint8_t kind,
                                        const char* src, const UniChar* forValue, const UniChar* event, bool defer) {
    mCalls.push_back(Join({"RunScript", Text(text, length), std::to_string(column) + ":" + std::to_string(line),
                           std::to_string(kind), Text(src), Text(forValue), Text(event), defer ? "defer" : "now"}));
}

Node* FakeElementDocument::GetBodyNode() {
    // Looks only at direct children of mRoot and takes the first match; with no root the loop does
    // not run.
    for (Node* child = mRoot ? mRoot->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (child->IsElement() && (child->GetTag() == kTagBody || child->GetTag() == kTagFrameset)) return child;
    }
    return nullptr;
}

const UniChar* FakeElementDocument::GetDefaultStyleSheetType() {
    // The pointer leads into the vector and holds only until the type is next set. It relies on
    // the closing zero that SetDefaultStyleSheetType appends, so a test filling the vector itself
    // must add one.
    return mDefaultStyleType.empty() ? nullptr : mDefaultStyleType.data();
}

void FakeElementDocument::AddStyleSheet(const UniChar* text, long length, int16_t media, const char* base, long column,
                                        long line, Node*) {
    // The element argument is not logged, so a test cannot tell from this line which node sent the
    // sheet.
    mCalls.push_back(Join({"InlineSheet", Text(text, length), std::to_string(media), Text(base),
                           std::to_string(column) + ":" + std::to_string(line)}));
}

void FakeElementDocument::AddStyleSheet(const char* url, int16_t media, Node*, bool alternate, const UniChar* title) {
    mCalls.push_back(
        Join({"LinkedSheet", Text(url), std::to_string(media), alternate ? "alternate" : "preferred", Text(title)}));
}

bool FakeElementDocument::DisableStyleSheet(bool disabled, Node*) {
    // The word describes the sheet, not the flag: disabled true is logged as "off".
    mCalls.push_back(Join({"DisableStyleSheet", disabled ? "off" : "on"}));
    return true;
}

void FakeElementDocument::ReflowCSS(bool flag) { mCalls.push_back(Join({"ReflowCSS", flag ? "1" : "0"})); }
void FakeElementDocument::AddPFRFont(const char* url) { mCalls.push_back(Join({"AddPFRFont", Text(url)})); }
void FakeElementDocument::SetFavIcon(const char* url) { mCalls.push_back(Join({"SetFavIcon", Text(url)})); }

void FakeElementDocument::PrefetchAdd(const char* url, bool flag) {
    mCalls.push_back(Join({"PrefetchAdd", Text(url), flag ? "1" : "0"}));
}

void FakeElementDocument::AddRSSFeed(const char* url, const UniChar* name) {
    mCalls.push_back(Join({"AddRSSFeed", Text(url), Text(name)}));
}

void FakeElementDocument::AddStdLink(int16_t relation, const char* url, const UniChar* name, int8_t direction) {
    mCalls.push_back(Join({"AddStdLink", std::to_string(relation), Text(url), Text(name), std::to_string(direction)}));
}

void FakeElementDocument::SetCookie(const char* cookie) { mCalls.push_back(Join({"SetCookie", Text(cookie)})); }

void FakeElementDocument::SetHTTPRefresh(const UniChar* content, const char* url) {
    mCalls.push_back(Join({"SetHTTPRefresh", Text(content), Text(url)}));
}

void FakeElementDocument::SetContentType(const char* type, int8_t rank) {
    mCalls.push_back(Join({"SetContentType", Text(type), std::to_string(rank)}));
}

bool FakeElementDocument::SetCharset(const char* charset, int8_t rank) {
    mCalls.push_back(Join({"SetCharset", Text(charset), std::to_string(rank)}));
    return true;
}

void FakeElementDocument::SetDefaultStyleSheetType(const UniChar* type) {
    mCalls.push_back(Join({"SetDefaultStyleSheetType", Text(type)}));
    mDefaultStyleType.clear();
    for (const UniChar* c = type; c && *c; ++c) mDefaultStyleType.push_back(*c);
    // The zero is added only to a real type, so null or empty text leaves the vector empty and the
    // getter answers null. "text/css" is stored as nine units.
    if (!mDefaultStyleType.empty()) mDefaultStyleType.push_back(0);
}

void FakeElementDocument::SetDefaultStyleSheet(const UniChar* title, bool flag) {
    mCalls.push_back(Join({"SetDefaultStyleSheet", Text(title), flag ? "1" : "0"}));
}

void FakeElementDocument::SetLinkHeader(const UniChar* content, Node*) {
    mCalls.push_back(Join({"SetLinkHeader", Text(content)}));
}

void FakeElementDocument::SetBaseURL(const char* url, const UniChar* target) {
    mCalls.push_back(Join({"SetBaseURL", Text(url), Text(target)}));
    // A null url is logged but keeps the earlier base, as when only a target is given.
    if (url) mBaseURL = url;
}

void FakeElementDocument::SetTitle(const UniChar* title, long length) {
    mCalls.push_back(Join({"SetTitle", Text(title, length)}));
}

// The link text is compared as UTF-8 exactly as passed, without resolving it against the base URL,
// so mVisited must hold the same spelling.
long FakeElementDocument::GetLinkVisitedState(const UniChar* url) { return mVisited.count(Text(url)) ? 1 : 0; }

void FakeElementDocument::SetDefaultFontFamily(const FontFamilyList* family) {
    std::string names;
    // The names share one log field, joined by commas, as in "Arial,Times". The family pointer
    // must not be null.
    for (const CSSText& name : family->names) names += (names.empty() ? "" : ",") + Text(name.data());
    mCalls.push_back(Join({"SetDefaultFontFamily", names}));
}

void FakeElementDocument::GetMargins(int16_t& horizontal, int16_t& vertical) {
    horizontal = mMarginH;
    vertical = mMarginV;
}

void FakeElementDocument::SetCSSProperty(Node* node, const char* property, const char* value) {
    // A null node is logged as tag 0.
    mCalls.push_back(Join({"SetCSSProperty", std::to_string(node ? node->GetTag() : 0), Text(property), Text(value)}));
}
