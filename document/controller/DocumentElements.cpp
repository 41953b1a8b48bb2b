// What the page's elements tell and ask their document while the tree is built: style and
// link elements add sheets, meta elements apply their http-equiv headers, base and title
// elements set the base URL and the title, body and font elements set the page colours,
// font size and family, and link elements name the page's icon, feeds and related pages.

#include "document/controller/Document.h"
#include "foundation/OnlineTools.h"
#include "net/load/Prefetch.h"

#include "document/controller/DocumentServices.h"
#include "document/tree/computed/DisplayProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeScript.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/LoadServices.h"
#include "net/store/Cookie.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string UTF8(const UniChar* text) {
    if (text == nullptr) return {};
    char* bytes = UnicodeText::UnicodeToUTF8(text, -1);
    std::string out = bytes != nullptr ? bytes : "";
    std::free(bytes);
    return out;
}

}  // namespace

void Document::GetSitePreferences(const char* url, PrefsScript& prefs) {
    prefs = mScript;
    if (url == nullptr || *url == 0) return;
    PrefsDisplay display;
    PrefsEmbed embed;
    PrefsNetwork network;
    PrefsCookie cookie;
    PrefsCompatibility compatibility;
    GetDocumentServices().GetPreferences(url, display, embed, prefs, network, cookie, compatibility);
    FreePrefsNetwork(network);
}

// Scripts: an external script is fetched while the parser waits for it (its element gets
// the text, or is told that the load ended without one). A page without an engine to run it
// tells the element at once, so the parser does not wait for text that is never used.
void Document::AddJavaScript(const char* url, const char* charset, Node* element, bool defer) {
    if (element == nullptr || !element->IsElement() || element->GetTag() != kTagScript) return;
    auto* script = static_cast<NodeScript*>(element);
    if (mEngine == nullptr || url == nullptr || *url == 0) {
        script->SetLoadEnded(true);
        return;
    }
    CURL resolved(GetBaseURL(), url);
    if (resolved.GetURL() == nullptr) {
        script->SetLoadEnded(true);
        return;
    }
    // A deferred file does not hold the parse: it is fetched and run once the page is parsed.
    if (defer && (mFlags & kParsing)) {
        mDeferredScripts.push_back({NodeRef::For(element), resolved.GetURL(), charset != nullptr ? charset : ""});
        return;
    }
    LoadExternalFile(resolved.GetURL(), nullptr, kExternalScript, element, nullptr, 0, nullptr, true,
                     charset != nullptr && *charset != 0 ? charset : nullptr);
}

void Document::LoadDeferredScripts() {
    std::vector<DeferredScriptFile> scripts = std::move(mDeferredScripts);
    mDeferredScripts.clear();
    for (const DeferredScriptFile& script : scripts) {
        Node* element = script.element.Resolve();
        if (element == nullptr) continue;
        LoadExternalFile(script.url.c_str(), nullptr, kExternalScript, element, nullptr, 0, nullptr, true,
                         script.charset.empty() ? nullptr : script.charset.c_str());
    }
}

void Document::AddJavaScript(const UniChar* text, long length, long column, long line, uint8_t kind, const char* src,
                             const UniChar* forValue, const UniChar* event, bool) {
    if (mEngine == nullptr || text == nullptr) return;
    GetDocumentScripting().AddJavaScript(*this, text, length, column, line, kind, src, forValue, event);
}

// Style sheets ----------------------------------------------------------------------------------------

const UniChar* Document::GetDefaultStyleSheetType() {
    return static_cast<const Document*>(this)->GetDefaultStyleSheetType();
}

void Document::AddStyleSheet(const UniChar* text, long length, int16_t media, const char* base, long column,
                             long line, Node* element) {
    AddStyleSheet(text, length, short(media), base, nullptr, column, line, element, false, nullptr);
}

void Document::StyleSheetChanged() { ReflowCSS(false); }

void Document::ReflowCSS(bool) {
    // The sheets apply again to the whole tree before the next layout.
    ReflowCSS();
    if (mRoot != nullptr) ScheduleLayout(false, nullptr);
}

Node* Document::GetBodyNode() {
    Node* root = mRoot;
    if (root == nullptr) return nullptr;
    if (root->IsElement() && (root->GetTag() == kTagBody || root->GetTag() == kTagFrameset)) return root;
    // The html element may sit below a root node.
    if (!root->IsElement()) {
        Node* html = root->GetFirstChild();
        while (html != nullptr && !html->IsElement()) html = html->GetNextSibling();
        if (html == nullptr) return nullptr;
        root = html;
    }
    // A wrapper the parser put round the body (a nesting correction) is looked into.
    for (Node* child = root->GetFirstChild(); child != nullptr;) {
        if (child->IsElement() && (child->GetTag() == kTagBody || child->GetTag() == kTagFrameset)) return child;
        if (child->GetNestingCorrection() != nullptr && child->GetFirstChild() != nullptr) {
            child = child->GetFirstChild();
            continue;
        }
        while (child != nullptr && child->GetNextSibling() == nullptr && child->GetParent() != root)
            child = child->GetParent();
        child = child != nullptr ? child->GetNextSibling() : nullptr;
    }
    return nullptr;
}

// Page relations -------------------------------------------------------------------------------------

// Downloadable fonts of that format are not built: those links are not followed.
void Document::AddPFRFont(const char*) {}

void Document::PrefetchAdd(const char* url, bool marked) {
    if (url == nullptr || Preferences::sPrefetch == 0 || Preferences::sOfflineMode != 0) return;
    if (Preferences::sSecureLinkPrefetch != 0 && !marked) return;
    if (strnicmp(url, "http://", 7) != 0) return;
    std::unique_ptr<Prefetch>& prefetcher = mPrefetchers[mPrefetchIndex];
    if (prefetcher == nullptr) {
        prefetcher = std::make_unique<Prefetch>(mURL);
        prefetcher->AddListener(this);
    }
    prefetcher->Add(url);
    // A link the parse reaches after the page's data ended is fetched as well (the end of the
    // data started only the prefetchers that existed then).
    if (!(mFlags & kLoading)) prefetcher->StartIdling();
    mPrefetchIndex = (mPrefetchIndex + 1) % kPrefetchers;
}

void Document::AddRSSFeed(const char* url, const UniChar* name) {
    if (url == nullptr || *url == 0) return;
    CURL resolved(GetBaseURL(), url);
    const std::string address = resolved.GetURL() != nullptr ? resolved.GetURL() : url;
    for (const PageLink& feed : mFeeds)
        if (feed.url == address) return;
    mFeeds.push_back({0, address, ToU16String(name), 0});
    BroadcastMessage(msg_DocumentFeeds, nullptr);
}

void Document::AddStdLink(int16_t relation, const char* url, const UniChar* name, int8_t direction) {
    if (url == nullptr || *url == 0) return;
    // The links bar shows and follows the address without the user name and password it may
    // carry; a link named twice (same address, same title) is offered once.
    const std::string address = CURL::WithoutCredentials(url);
    const std::u16string title = ToU16String(name);
    for (const PageLink& link : mStdLinks)
        if (link.url == address && link.name == title) return;
    mStdLinks.push_back({relation, address, title, direction});
}

// http-equiv headers --------------------------------------------------------------------------------

void Document::SetCookie(const char* cookie) {
    if (cookie == nullptr || *cookie == 0 || GetURL() == nullptr) return;
    // The page's own cookies (document.cookie, a meta element): the store keeps HttpOnly ones from them.
    Cookie::Add(&mURL, cookie, &mCookie, Cookie::Source::kPage);
}

void Document::SetLinkHeader(const UniChar* content, Node* element) {
    const std::string value = UTF8(content);
    SetLinkHeader(value.c_str(), element);
}

bool Document::IsKioskMode() { return GetOnlineToolsHost().IsKioskMode(); }

// Colours, fonts and margins ---------------------------------------------------------------------------

long Document::GetLinkVisitedState(const UniChar* url) {
    if (url == nullptr || *url == 0) return 0;
    const char* base = GetBaseURL();
    const char* charset = GetCharset();
    const std::string_view baseText = base != nullptr ? base : "";
    const std::string_view charsetText = charset != nullptr ? charset : "";
    const std::string_view kept = mResolvedLinksBase;
    if (kept.size() != baseText.size() + 1 + charsetText.size() || !kept.starts_with(baseText) ||
        kept[baseText.size()] != '\n' || !kept.ends_with(charsetText)) {
        mResolvedLinks.clear();
        mResolvedLinksBase.assign(baseText);
        mResolvedLinksBase += '\n';
        mResolvedLinksBase += charsetText;
    }
    auto [entry, added] =
        mResolvedLinks.try_emplace(std::u16string(reinterpret_cast<const char16_t*>(url)), std::string());
    if (added) {
        // The base is parsed once for all the links that resolve against it (parsing it took a
        // third of each link's time), as CURL(base, url, charset) would parse it each time.
        thread_local std::string parsedText;
        thread_local std::optional<CURL> parsedBase;
        CURL resolved;
        if (base == nullptr) {
            resolved.SetURL(base, url, charset);
        } else {
            if (!parsedBase || parsedText != baseText) {
                parsedBase.emplace(base);
                parsedText.assign(baseText);
            }
            resolved.SetURL(*parsedBase, url, charset);
        }
        if (const char* text = resolved.GetURL()) entry->second = text;
    }
    // The history is asked every time: a link becomes visited while the page is shown.
    return !entry->second.empty() && GetDocumentServices().IsInGlobalHistory(entry->second.c_str()) ? 1 : 0;
}

void Document::SetDefaultFontFamily(const FontFamilyList* family) {
    if (family == nullptr) {
        mDefaultFontFamily.reset();
    } else {
        mDefaultFontFamily = std::make_unique<FontFamilyList>(*family);
    }
}

void Document::GetMargins(int16_t& horizontal, int16_t& vertical) {
    if (mMarginH >= 0) horizontal = mMarginH;
    if (mMarginV >= 0) vertical = mMarginV;
}

// A frameset whose frames have loaded asks nothing more of the document: each frame's view
// shows its own page as it loads.
void Document::OnLoadFrameset(Node*) {}

// The only caller (a cell's last paragraph losing its bottom margin) changes the element's
// computed style itself; the document has nothing to add.
void Document::SetCSSProperty(Node*, const char*, const char*) {}
