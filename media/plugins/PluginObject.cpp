/*
 * Connects an element on a page with a plug-in that runs in its own host. PluginObjectData::Load
 * gathers the element's attributes and params, creates a PluginObject and calls its Start, which
 * creates the plug-in, requests its source and places it. Drawing and input then end in
 * HandleEvent, which lets one event at a time into the plug-in, while the Tolm functions serve the
 * requests that come back. Such a call can nest and even delete the instance, so Draw and
 * HandleEvent check a copy of mAlive before they touch members again. When the host dies, the
 * element draws a placeholder instead.
 */
#include "media/plugins/PluginObject.h"

#include <algorithm>
#include <cstring>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/HistoryDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/cstringtools.h"
#include "media/plugins/PluginCallback.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginInterface.h"
#include "media/plugins/Plugins.h"
#include "net/url/CURL.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LCommander.h"
#include "platform/graphics/GWorld.h"
#include "platform/services/HelperProcess.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Events.h"

// Live instances of all modules: the constructor counts up, and the destructor that brings it back
// to 0 finalizes the downloads.
int32_t PluginObject::sCount = 0;

namespace {

// At most this many parameters reach the plug-in.
constexpr size_t kMaxParams = 128;
// A second targeted request of one URL within this many ticks is the same click.
constexpr uint32_t kTargetRepeatTicks = 20;
// Null events go to a plug-in at most this often: each is a call into its host.
constexpr auto kIdleInterval = std::chrono::milliseconds(16);

// The attribute's value as UTF-8; none when it has no value.
std::optional<std::string> AttributeText(NodeAttr* inAttribute) {
    const UniChar* value = nullptr;
    if (!inAttribute || !inAttribute->GetValue(&value) || !value) return std::nullopt;
    // The value comes without a length, so the units up to the terminating zero are counted. An
    // empty value gives an empty string, which callers can tell from no value at all.
    size_t length = 0;
    while (value[length]) ++length;
    return UTF16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(value), length));
}

// The node after inNode in document order, staying inside inRoot's subtree.
Node* NextInSubtree(Node* inNode, Node* inRoot) {
    // Children come before siblings, which gives document order. For a root holding A (with child
    // B) and C, the calls yield B after A, then C after B, then null.
    if (Node* child = inNode->GetFirstChild()) return child;
    // The test against inRoot comes before the sibling step, so the walk climbs no higher than the
    // root and never strays into the root's own siblings.
    for (Node* node = inNode; node && node != inRoot; node = node->GetParent())
        if (Node* sibling = node->GetNextSibling()) return sibling;
    return nullptr;
}

std::optional<std::string> ElementText(NodeElement* inElement, int16_t inAttribute) {
    return AttributeText(inElement->GetAttribute(inAttribute));
}

}  // namespace

PluginObject::PluginObject(PluginHandler* inModule, const char* inURL) : LAttachment(msg_Event), mModule(inModule) {
    if (inURL) mURL = inURL;
    // The module hands out the number that stands for this instance in messages to and from the
    // host; it stays valid until Unregister in the destructor.
    mID = mModule->Register(this);
    ++sCount;
    if (LApplication* application = LApplication::GetApplication()) application->AddAttachment(this, nullptr, false);
}

// The flag goes down first: a Draw or HandleEvent further up the stack holds its own reference to
// it and learns that the members are gone. The module is used up to the last steps, so its Release
// must stay behind them.
PluginObject::~PluginObject() {
    *mAlive = false;
    // Every stream ends first (the plug-in hears of each), then the plug-in itself.
    Stop();
    PluginCallback::ForgetObjects(this);
    // mCreated is set once New has succeeded and cleared by HostFailed, so Destroy reaches just
    // those plug-ins that exist. An instance whose Start failed after New is still destroyed
    // properly.
    if (mCreated) mModule->Destroy(this);
    mModule->Unregister(this);
    mModule->CloseCodeResource();
    // The module goes with its last instance; the next one starts a new host.
    mModule->Release();
    if (--sCount == 0) PluginDownload::Finalize();
}

// A missing name or value becomes an empty text, since the plug-in gets the two in pairs; a pair
// with neither is dropped.
void PluginObject::AddParam(const char* inName, const char* inValue) {
    if (!inName && !inValue) return;
    mParams.emplace_back(inName ? inName : "", inValue ? inValue : "");
}

void PluginObject::SetMime(const char* inType) {
    if (inType) mMimeType = inType;
}

void PluginObject::SetURL(const char* inURL) { mURL = inURL ? inURL : ""; }

// The state is the module's, not the instance's: when the host fails, all instances sharing the
// module report it.
bool PluginObject::HasFailed() const { return mModule->HasFailed(); }

bool PluginObject::Start(Download* inDownload) {
    // Kept for the first stream that DownloadData opens, normally the source requested below.
    mPendingDownload = inDownload;
    mFullWindow = false;
    std::vector<std::string> names, values;
    for (const auto& [name, value] : mParams) {
        // The name has 14 letters, so comparing 15 characters takes in the terminating zero: case
        // is ignored, but a longer name with this beginning does not match. The parameter chooses
        // the mode and is not passed on.
        if (strnicmp(name.c_str(), "TolmFillWindow", 15) == 0) {
            mFullWindow = true;
            continue;
        }
        // Surplus parameters are skipped rather than ending the loop, so a fill-window parameter
        // after the 128th is still found.
        if (names.size() >= kMaxParams) continue;
        names.push_back(name);
        values.push_back(value);
    }
    if (mModule->New(this, mMimeType.c_str(), mFullWindow ? NP_FULL : NP_EMBED, names, values) != NPERR_NO_ERROR)
        return false;
    // Set before the source is requested: if that request is refused, Start fails, yet the
    // destructor must still destroy the plug-in that New made.
    mCreated = true;
    mParams.clear();
    // A refused URL ends the start here. A stream that fails to start does not, because
    // DownloadData reports that to the plug-in and answers without an error.
    if (!mURL.empty() && TolmGetURLNotify(mURL.c_str(), nullptr, false, 0) != NPERR_NO_ERROR) return false;
    mStarted = true;
    // Placed at the element's box when layout has made it; else when first drawn.
    LayoutObject* box = mElement ? LayoutObject::Of(mElement) : nullptr;
    // Without a box the placement keeps its initial size of -1, so the first Draw counts as a
    // resize and makes the surface then.
    if (!box) return !HasFailed();
    const long x = box->GetHorizontalOffset(true) + box->GetContentLeft();
    const long y = box->GetVerticalOffset(true) + box->GetContentTop();
    return SetWindowInfo(true, x, y, box->ContentWidth(), box->ContentHeight());
}

bool PluginObject::SetWindowInfo(bool inNotify, long inX, long inY, long inWidth, long inHeight) {
    if (!mStarted || HasFailed()) return false;
    // The limits keep the size from going negative and bound the surface: 4096 by 4096 pixels of 4
    // bytes are 64 MiB.
    inWidth = std::clamp(inWidth, 0L, 4096L);
    inHeight = std::clamp(inHeight, 0L, 4096L);
    const bool resized = inWidth != mWidth || inHeight != mHeight;
    // Draw comes through here at each redraw, so an unchanged placement must cost neither a call
    // into the host nor a new surface.
    if (!resized && inX == mX && inY == mY) return true;
    mX = inX;
    mY = inY;
    mWidth = inWidth;
    mHeight = inHeight;
    if (resized)
        mSurface = inWidth > 0 && inHeight > 0 ? SharedMemory::Create(size_t(inWidth) * size_t(inHeight) * 4) : nullptr;
    if (!inNotify) return true;
    // A Rect holds 16-bit numbers, in the order top, left, bottom, right. Clamping keeps far
    // positions from wrapping round: at y 40000 with height 100, top and bottom both become 32767,
    // an empty clip instead of a negative one.
    const Rect clip{short(std::clamp(inY, -32768L, 32767L)), short(std::clamp(inX, -32768L, 32767L)),
                    short(std::clamp(inY + inHeight, -32768L, 32767L)),
                    short(std::clamp(inX + inWidth, -32768L, 32767L))};
    // The surface travels only when it is new; the host keeps the one it has otherwise.
    return mModule->SetWindow(this, int32_t(inX), int32_t(inY), uint32_t(inWidth), uint32_t(inHeight), clip,
                              resized ? mSurface.get() : nullptr) == NPERR_NO_ERROR;
}

void PluginObject::Draw(long inX, long inY, long inWidth, long inHeight) {
    // mDrawing stops a second Draw that arrives while the plug-in is still painting for the first
    // one.
    if (!mStarted || HasFailed() || mDrawing) return;
    if (!SetWindowInfo(true, inX, inY, inWidth, inHeight) || !mSurface) return;
    const std::shared_ptr<bool> alive = mAlive;
    mDrawing = true;
    // If another event is already with the plug-in, this one is not handed on, and the copy below
    // shows what the surface holds from before.
    HandleEvent(NPEventUpdate, 0, 0, 0);
    // The update may have deleted this instance. Nothing of it may be touched then, not even to
    // reset mDrawing.
    if (!*alive) return;
    mDrawing = false;
    // The plug-in may have died while painting: its placeholder is drawn instead.
    if (HasFailed() || !mSurface) return;
    GrafPort picture{int32_t(mWidth), int32_t(mHeight)};
    // The rows lie close together at 4 bytes a pixel, so a surface 300 wide has rows of 1200
    // bytes.
    picture.SetPixelsFromARGB(static_cast<const uint8_t*>(mSurface->Data()), int32_t(mWidth * 4), int32_t(mWidth),
                              int32_t(mHeight));
    CGrafPtr port = nullptr;
    GetGWorld(&port);
    if (!port) return;
    const Rect from{0, 0, short(mHeight), short(mWidth)};
    // The target has the size of the surface, not of the box passed in, so nothing is scaled: a
    // box 5000 wide gets the 4096 pixels that exist.
    const Rect to{short(inY), short(inX), short(inY + mHeight), short(inX + mWidth)};
    CopyBits(&picture, port, &from, &to, srcAlphaOver, nullptr);
}

int16_t PluginObject::HandleEvent(uint16_t inWhat, uint32_t inMessage, int32_t inH, int32_t inV, uint16_t inModifiers) {
    // A plug-in that runs the event loop inside its handler gets no second event meanwhile.
    if (!mStarted || HasFailed() || mInCall) return 0;
    mInCall = true;
    const std::shared_ptr<bool> alive = mAlive;
    const int16_t answer = mModule->HandleEvent(this, inWhat, inMessage, inH, inV, inModifiers);
    // The answer is a local and can be returned even when the instance is gone; the member can be
    // reset only while it lives.
    if (*alive) mInCall = false;
    return answer;
}

int16_t PluginObject::HandleMouse(uint16_t inWhat, const EventRecord& inEvent, Point inInside) {
    // Adds the placement last set by SetWindowInfo: with the box at 100, 40, a click at 5, 7
    // inside it reaches the plug-in as 105, 47.
    return HandleEvent(inWhat, 0, int32_t(mX + inInside.h), int32_t(mY + inInside.v), inEvent.modifiers);
}

void PluginObject::ExecuteSelf(MessageT inMessage, void* ioParam) {
    SetExecuteHost(true);
    const auto* event = static_cast<const EventRecord*>(ioParam);
    // The message is tested first because ioParam is an EventRecord for msg_Event; for other
    // messages it must not be read as one.
    if (inMessage != msg_Event || !event || event->what != keyUp || !mElement) return;
    // Only the instance with the keyboard focus hears keys: a released key tells what was typed.
    if (LCommander::GetTarget() != dynamic_cast<LCommander*>(mElement)) return;
    HandleEvent(NPEventKeyUp, uint32_t(event->message), 0, 0, event->modifiers);
}

void PluginObject::HostFailed() {
    // Nothing of the plug-in is called again; the page redraws the element as a placeholder.
    mStarted = false;
    // Keeps the destructor from sending Destroy to a host that no longer answers.
    mCreated = false;
    if (mDocument && mElement) mDocument->RefreshNode(mElement, false);
}

// ---- Requests of the plug-in ----

int16_t PluginObject::TolmGetURLNotify(const char* inURL, const char* inTarget, bool inNotifies, uint64_t inNotify) {
    const char* base = mDocument ? mDocument->GetBaseURL() : nullptr;
    CURL url(base, inURL ? inURL : "");
    const bool targeted = inTarget && *inTarget;
    // Without a target the URL must be one that can be downloaded into a stream. With a target it
    // is opened as a page, so this check does not apply.
    if (!targeted && !url.Supported()) return NPERR_INVALID_URL;
    if (url.GetSchemeType() == kURLJavaScript) {
        const char* text = url.GetURL();
        if (text && (std::strstr(text, "__flashplugin_unique__") || std::strstr(text, "__swmenu__unique__")))
            return NPERR_INVALID_URL;
    }
    return GetURL(url, inTarget, inNotifies, inNotify);
}

int16_t PluginObject::TolmPostURLNotify(const char* inURL, const char* inTarget, const std::string& inBuffer,
                                        bool inNotifies, uint64_t inNotify) {
    const char* base = mDocument ? mDocument->GetBaseURL() : nullptr;
    CURL url(base, inURL ? inURL : "");
    if (!url.Supported()) return NPERR_INVALID_URL;
    if (url.GetSchemeType() == kURLFTP) return NPERR_INVALID_PARAM;
    // Header lines, an empty line, then the body; without that form the whole buffer is the body.
    std::string headers, body = inBuffer;
    if (!inBuffer.empty() && inBuffer[0] == '\n') {
        body = inBuffer.substr(1);
    } else {
        size_t at = std::string::npos, skip = 0;
        // The first separator of either form wins. "A: b\r\n\r\nx=1" is cut at 4 and 4 characters
        // are skipped, giving the header "A: b" and the body "x=1". A buffer starting with a
        // newline was handled above and has no headers.
        for (size_t i = 0; i + 1 < inBuffer.size(); ++i) {
            if (inBuffer[i] == '\n' && inBuffer[i + 1] == '\n') {
                at = i, skip = 2;
                break;
            }
            if (inBuffer.compare(i, 4, "\r\n\r\n") == 0) {
                at = i, skip = 4;
                break;
            }
        }
        if (at != std::string::npos && inBuffer.size() - at >= 3) {
            headers = inBuffer.substr(0, at);
            body = inBuffer.substr(std::min(inBuffer.size(), at + skip));
        }
    }
    if (!headers.empty()) url.SetRequestHeaders(headers);
    url.SetPost(body.data(), long(body.size()));
    if (body.empty()) url.SetPost("", 0);
    return GetURL(url, inTarget, inNotifies, inNotify);
}

int16_t PluginObject::GetURL(CURL& inURL, const char* inTarget, bool inNotifies, uint64_t inNotify) {
    if (!inTarget || !*inTarget) return DownloadData(inURL, inNotifies, inNotify);
    if (!mDocument) return NPERR_NO_ERROR;
    const std::string text = inURL.GetURL() ? inURL.GetURL() : "";
    const uint32_t now = TickCount();
    // A repeat is dropped but answered as a success. With a request at tick 1000 the limit is
    // 1020: the same URL at 1010 is ignored and does not extend the limit, at 1020 it opens again,
    // and another URL opens at once.
    if (text == mLastTargetURL && now < mTargetTimeLimit) return NPERR_NO_ERROR;
    mLastTargetURL = text;
    mTargetTimeLimit = now + kTargetRepeatTicks;
    const std::u16string target = UTF8ToUTF16(inTarget);
    std::vector<UniChar> name(target.begin(), target.end());
    name.push_back(0);
    inURL.SetTarget(name.data());
    // There is one place for a waiting page, so a further targeted request before the next idle
    // time replaces the earlier one.
    mPendingOpen = std::make_unique<CURL>(inURL);
    StartIdling();
    return NPERR_NO_ERROR;
}

void PluginObject::SpendTime(const EventRecord&) {
    // Idling serves a single open and is started again by the next targeted request. The URL moves
    // into a local because Open may delete this instance, and its members with it, while the URL
    // is still in use.
    StopIdling();
    std::unique_ptr<CURL> open = std::move(mPendingOpen);
    // The last thing done here: the open may end this instance with its page.
    if (open && mDocument)
        mDocument->Open(*open, nullptr, nullptr, mDocument->GetWebArchive(), kOpenDocFromPage, false, false, false);
}

int16_t PluginObject::DownloadData(const CURL& inURL, bool inNotifies, uint64_t inNotify) {
    auto* stream = new PluginDownload(this);
    mStreams.push_back(stream);
    Download* pending = mPendingDownload;
    // Cleared before Start so that no later stream, including one requested during that call, can
    // take the same download.
    mPendingDownload = nullptr;
    if (!stream->Start(inURL, inNotifies, inNotify, mDocument, pending)) {
        // The stream told the plug-in (a notification with a network error) and is gone.
        Remove(stream);
        delete stream;
    }
    return NPERR_NO_ERROR;
}

// Takes the stream off the list without deleting it; a stream that is not listed is no error.
void PluginObject::Remove(PluginDownload* inStream) { std::erase(mStreams, inStream); }

void PluginObject::Stop() {
    // Each stream leaves the list before it is deleted, because ending it calls the plug-in.
    // Whatever that call removes or adds, the loop holds no iterator that could go stale and runs
    // until the list is empty.
    while (!mStreams.empty()) {
        PluginDownload* stream = mStreams.back();
        mStreams.pop_back();
        delete stream;
    }
    PluginDownload::ForgetEnded(this);
}

void PluginObject::TolmStatus(const char* inText) {
    if (!mDocument || !inText) return;
    std::string text(inText);
    if (text.size() > 255) text.resize(255);
    mDocument->BroadcastMessage(msg_DocumentStatusText, text.data());
}

void PluginObject::TolmInvalidateRect(long, long, long, long) {
    // The element is redrawn whole: the plug-in paints all of its surface at each update.
    if (mDocument && mElement) mDocument->RefreshNode(mElement, false);
}

int16_t PluginObject::TolmDestroyStream(uint32_t inStream, int16_t) {
    // Only this instance's own streams: a number of another instance's names nothing here.
    if (PluginDownload* stream = PluginDownload::Find(inStream, this)) stream->Destroy();
    return NPERR_NO_ERROR;
}

int16_t PluginObject::TolmRequestRead(uint32_t inStream, const std::vector<std::pair<int32_t, uint32_t>>& inRanges) {
    PluginDownload* stream = PluginDownload::Find(inStream, this);
    return stream ? stream->RequestRead(inRanges) : int16_t(NPERR_STREAM_NOT_SEEKABLE);
}

int16_t PluginObject::TolmGetValue(int32_t inVariable, uint32_t& outValue) {
    // Zeroed first, so an unknown variable gives 0 along with its error, and one answered without
    // a value means no.
    outValue = 0;
    switch (inVariable) {
        case NPNVjavascriptEnabledBool: outValue = PluginCallback::ScriptsAllowed(mDocument) ? 1 : 0; return 0;
        case NPNVasdEnabledBool: return 0;
        case NPNVisOfflineBool: outValue = Preferences::sOfflineMode ? 1 : 0; return 0;
        case NPNVWindowNPObject: outValue = PluginCallback::GetObject(this, false); return 0;
        case NPNVPluginElementNPObject: outValue = PluginCallback::GetObject(this, true); return 0;
        default: return NPERR_GENERIC_ERROR;
    }
}

// ---- The element's data ----

PluginObjectData::PluginObjectData(Document* inDocument, NodeElement* inElement)
    : ObjectData(inElement), mDocument(inDocument) {}

// reset clears the pointer before it deletes, so calls that come back while the plug-in is shut
// down find no instance here.
PluginObjectData::~PluginObjectData() { mInstance.reset(); }

bool PluginObjectData::AcceptData(const char* inMIMEType, const char* inURL) {
    UInt16 type = 0;
    return Plugins::FindPlugin(inURL, inMIMEType, &type) != nullptr;
}

// Answers true even when no plug-in starts. That failure shows as a null mInstance with mTried
// set, which Draw turns into the placeholder.
bool PluginObjectData::Load(const char* inURL, bool, Download* inDownload, const char* inMIMEType) {
    SetLoaded(true);
    // The previous plug-in is shut down before its successor is created.
    mInstance.reset();
    mTried = true;
    std::unique_ptr<PluginObject> instance = Plugins::Create(inURL, inMIMEType, mDocument);
    if (!instance) return true;
    instance->SetElement(mElement);
    if (inMIMEType && *inMIMEType) instance->AddParam("TYPE", inMIMEType);

    long width = 0, height = 0;
    if (mElement) mElement->GetIntrinsicDimensions(width, height, false);
    instance->AddParam("WIDTH", std::to_string(std::max(0L, width)).c_str());
    instance->AddParam("HEIGHT", std::to_string(std::max(0L, height)).c_str());
    ElementList* names = mElement && mElement->GetDocument() ? mElement->GetDocument()->GetElementList(0) : nullptr;
    if (mElement && mElement->GetTag() == kTagEmbed) {
        if (inURL && *inURL) instance->AddParam("SRC", inURL);
        for (NodeAttr* attribute = mElement->GetFirstAttribute(); attribute;
             attribute = static_cast<NodeAttr*>(attribute->GetNextSibling())) {
            const int16_t id = attribute->GetID();
            // These four are left to the parameters added above, which carry the size and the type
            // and URL passed to Load, not the raw attribute texts.
            if (id == kAttrHeight || id == kAttrSrc || id == kAttrType || id == kAttrWidth) continue;
            const char* name = names ? names->GetAttributeName(id, 0) : ElementList::AttributeName(id);
            const std::optional<std::string> value = AttributeText(attribute);
            instance->AddParam(name ? name : "", value ? value->c_str() : nullptr);
        }
    } else if (mElement) {
        const std::optional<std::string> data = ElementText(mElement, kAttrData),
                                         code = ElementText(mElement, kAttrCode);
        if (auto name = ElementText(mElement, kAttrName)) instance->AddParam("NAME", name->c_str());
        if (auto codebase = ElementText(mElement, kAttrCodebase)) instance->AddParam("CODEBASE", codebase->c_str());
        if (auto archive = ElementText(mElement, kAttrArchive)) instance->AddParam("ARCHIVE", archive->c_str());
        if (data) instance->AddParam("DATA", data->c_str());
        if (code) instance->AddParam("CODE", code->c_str());
        // True when a URL, data or code already says what to show; otherwise the params below are
        // searched for a source.
        const bool named = (inURL && *inURL) || data || code;
        if (!data && !code && inURL && *inURL) instance->AddParam("DATA", inURL);
        bool sourceFound = false;
        // The params of the whole subtree, in document order.
        for (Node* node = mElement->GetFirstChild(); node; node = NextInSubtree(node, mElement)) {
            if (!node->IsElement() || node->GetTag() != kTagParam) continue;
            auto* param = static_cast<NodeElement*>(node);
            const std::optional<std::string> name = ElementText(param, kAttrName);
            if (!name) continue;
            const std::optional<std::string> value = ElementText(param, kAttrValue);
            if (!named) {
                // The first movie, src or data param with a value gives the source, resolved
                // against the page's address. With movie "a.swf" followed by src "b.swf", a.swf is
                // requested, and both still reach the plug-in as parameters.
                if (!sourceFound && value &&
                    (stricmp(name->c_str(), "movie") == 0 || stricmp(name->c_str(), "src") == 0 ||
                     stricmp(name->c_str(), "data") == 0)) {
                    sourceFound = true;
                    CURL source(mDocument ? mDocument->GetBaseURL() : nullptr, value->c_str());
                    instance->SetURL(source.GetURL());
                }
                if (stricmp(name->c_str(), "loop") == 0) continue;
            }
            instance->AddParam(name->c_str(), value ? value->c_str() : nullptr);
        }
    }
    PluginObject* started = instance.get();
    // Stored before Start because the plug-in can call back during it, and GetInstance must find
    // the instance by then.
    mInstance = std::move(instance);
    if (!started->Start(inDownload)) {
        mInstance.reset();
        return true;
    }
    if (mDocument && mElement) mDocument->RefreshNode(mElement, false);
    StartIdling();
    return true;
}

void PluginObjectData::Draw(long inX, long inY, long inWidth, long inHeight, RGBColor*) {
    // An element taken out of its tree draws nothing, not even the placeholder.
    if (mElement && !mElement->GetParent()) return;
    if (mInstance && mInstance->IsStarted() && !mInstance->HasFailed()) {
        mInstance->Draw(inX, inY, inWidth, inHeight);
        if (!mInstance->HasFailed()) return;
    }
    // No plug-in could start, or it crashed or stopped answering: the placeholder.
    if (mTried) ObjectData::Draw(inX, inY, inWidth, inHeight, kMissingPicture, nullptr, 0);
}

void PluginObjectData::Stop() {
    // Ends the streams only; the plug-in itself keeps running, drawing and taking events.
    if (mInstance) mInstance->Stop();
}

bool PluginObjectData::IsBusy() { return mInstance && mElement && mElement->GetParent() && mInstance->IsBusy(); }

// The gate for input and idle events: null also for an element no longer in a tree, so a detached
// plug-in hears nothing through here.
PluginObject* PluginObjectData::Running() const {
    if (!mInstance || !mElement || !mElement->GetParent()) return nullptr;
    return mInstance->IsStarted() && !mInstance->HasFailed() ? mInstance.get() : nullptr;
}

bool PluginObjectData::TakesEvents() { return Running() != nullptr; }

bool PluginObjectData::ClickSelf(const EventRecord& inEvent, Point inInside) {
    PluginObject* instance = Running();
    if (!instance) return false;
    // The plug-in's answer is ignored: a click on a running plug-in counts as taken. Keys and the
    // cursor do depend on the answer.
    instance->HandleMouse(NPEventMouseDown, inEvent, inInside);
    return true;
}

void PluginObjectData::EventMouseUp(const EventRecord& inEvent, Point inInside) {
    if (PluginObject* instance = Running()) instance->HandleMouse(NPEventMouseUp, inEvent, inInside);
}

bool PluginObjectData::AdjustCursor(const EventRecord& inEvent, Point inInside) {
    PluginObject* instance = Running();
    return instance && instance->HandleMouse(NPEventAdjustCursor, inEvent, inInside) != 0;
}

bool PluginObjectData::HandleKeyPress(const EventRecord& inEvent) {
    PluginObject* instance = Running();
    if (!instance) return false;
    // A repeating key keeps its own event number, so the plug-in can tell it from a first press.
    const uint16_t what = inEvent.what == autoKey ? uint16_t(autoKey) : uint16_t(NPEventKeyDown);
    return instance->HandleEvent(what, uint32_t(inEvent.message), 0, 0, inEvent.modifiers) != 0;
}

void PluginObjectData::BeTarget() {
    if (PluginObject* instance = Running()) instance->HandleEvent(NPEventGetFocus, 0, 0, 0);
}

void PluginObjectData::DontBeTarget() {
    if (PluginObject* instance = Running()) instance->HandleEvent(NPEventLoseFocus, 0, 0, 0);
}

void PluginObjectData::SpendTime(const EventRecord& inEvent) {
    PluginObject* instance = Running();
    if (!instance) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastIdle < kIdleInterval) return;
    // Noted before the call, so idle time arriving during it is held off as well, and no member is
    // touched once the plug-in may have removed the element. At 16 ms, about 62 null events a
    // second go out at most.
    mLastIdle = now;
    instance->HandleEvent(NPEventNull, 0, inEvent.where.h, inEvent.where.v, inEvent.modifiers);
}
