/*
 * Puts outside content into the tree: pictures, nested pages and plug-ins, with spacers and
 * background sounds handled on the way. Computing the presentational style reads the attributes,
 * decides the kind of data and makes an ObjectData of that kind. A load request then goes to that
 * data at once for a picture, or waits until layout calls InitData for the other kinds. Sizes told
 * by the data come back into mWidth and mHeight, which start from the declared or default ones.
 * Clicks, keys and cursors go to the data when they fall in the content box. The last part turns
 * image maps into link regions, titles and URLs, working in points relative to that box.
 */
#include "document/tree/NodeObject.h"

#include "document/tree/ElementDocument.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/TreeServices.h"
#include "foundation/AsciiCase.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"
#include "document/tree/ObjectData.h"
#include "document/tree/PictureStore.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "foundation/cstringtools.h"

using namespace PresentationalStyle;

namespace {

using Kind = ObjectDataFactory::Kind;

constexpr const char* kJavaAppletType = "application/x-java-applet";
constexpr const char* kFlashClassID = "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000";
constexpr const char* kQuickTimeClassID = "clsid:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B";

// Placeholder of an image whose size nothing has told yet.
constexpr long kPlaceholderWidth = 22;
// Also stands in as the height of an image whose width alone is known (GetIntrinsicDimensions).
constexpr long kPlaceholderHeight = 24;
// Objects other than images without a declared dimension.
constexpr long kDefaultObjectSize = 150;
constexpr long kDefaultNestedPageWidth = 300;

// The attribute's value as 8-bit text (a URL resolved against base when asURL); none when the
// element has no such attribute.
std::optional<std::string> ReadText(NodeElement* element, int16_t id, bool asURL = false, const char* base = nullptr) {
    NodeAttr* attribute = element->GetAttribute(id);
    const char* text = nullptr;
    // A text that is there but empty still counts as a value, so a fallback that tests for
    // presence, such as data to src, is not taken for it. The copy frees callers from the lifetime
    // of the attribute's own text.
    if (!attribute || !attribute->GetValue(&text, base, asURL, nullptr) || !text) return std::nullopt;
    return std::string(text);
}

// Searching backwards from position 0 can match at the start and nowhere else, so the rest of a
// long text is not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A prefix test lets a content type with parameters match: "text/html; charset=utf-8" starts with
// "text/html".
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strnicmp(text.c_str(), prefix, n) == 0;
}

// Kept to the longest side a picture can have (32,768 pixels, so such a picture keeps its
// size); more gains nothing and strains the layout's sums.
int32_t ClampSize(long value) { return int32_t(std::clamp(value, -1L, 32768L)); }

}  // namespace

NodeObject::NodeObject(TreeDocument* document, int16_t tag, Download* download)
    : NodeElement(document, tag), LCommander(nullptr), mDownload(download) {
    ElementDocument* page = ElementDocumentOf(this);
    // Later methods call through mData without a null test, so it holds a plain ObjectData until a
    // kind is decided.
    mData = std::make_unique<ObjectData>(this);
    // An element made while the parser runs is counted by the parse itself.
    SetAccounting(page && page->IsParsing() ? kAccountDone : kAccountNone);
    // Elements whose content may not be shown wait for a data kind before they replace
    // their fallback content.
    const bool waits =
        tag == kTagEmbed || tag == kTagApplet || tag == kTagIframe || tag == kTagObject || tag == kTagBgsound;
    // SetDataObject turns the flag on once a kind is found for the element. Pictures and generated
    // boxes (tag 0) start shown, since they have no fallback content to wait behind.
    SetShown(!waits);
}

NodeObject::~NodeObject() {
    // The data was made with a pointer to this element. Stopping and destroying it in the body
    // lets it go while the element's other members still exist, rather than somewhere in the
    // middle of their destruction.
    if (mData) mData->Stop();
    mData.reset();
}

bool NodeObject::IsDocumentStopped() {
    ElementDocument* page = ElementDocumentOf(this);
    // An element outside an ElementDocument has nobody to stop it, so it counts as running.
    return page && page->IsStoppedByUser();
}

void NodeObject::SetShown(bool shown) { SetState(kStateShown, shown); }

// ---- Choosing the data ----

int NodeObject::GetDataInfo() {
    // Reads the attributes afresh into the member fields, overwriting what was there, so a caller
    // that wants to notice a change has to save them first, as DecideData does. The answer is 1
    // for a clsid class other than the two known ones, which keeps an object element on its
    // fallback content, and 0 otherwise.
    ElementDocument* page = ElementDocumentOf(this);
    mType = ReadText(this, kAttrType);
    mCodeType = ReadText(this, kAttrCodetype);
    // The codebase, resolved against the document, is the base of the URLs below. (The
    // attribute keeps one reading of its value: it is only ever read as a URL.)
    mCodebase = ReadText(this, kAttrCodebase, true, page ? page->GetURL() : nullptr);
    std::string base = mCodebase ? *mCodebase : std::string();
    // An empty codebase is treated like a missing one: urlBase below is then null.
    bool haveBase = !base.empty();

    int answer = 0;
    bool lookForMovie = false;
    mClassName.reset();
    std::optional<std::string> classID = ReadText(this, kAttrClassid);
    if (!classID) classID = ReadText(this, kAttrObject);
    if (classID) {
        if (StartsWith(*classID, "java:")) {
            // Five characters are the length of the prefix: "java:Clock.class" leaves
            // "Clock.class".
            mClassName = classID->substr(5);
            if (!mCodeType) mCodeType = kJavaAppletType;
        } else if (StartsWith(*classID, "clsid")) {
            if (*classID == kFlashClassID || *classID == kQuickTimeClassID) {
                // A type given by the page wins over the one the class implies. For these classes
                // the codebase customarily tells where to get the control, not where its media
                // lies, so it is left out as the base for data, src and the movie parameter.
                if (!mType) mType = *classID == kFlashClassID ? "application/x-shockwave-flash" : "video/quicktime";
                haveBase = false;
                lookForMovie = true;
            } else {
                answer = 1;
            }
        }
    }
    // This gives an applet a type to be compared and loaded by, but SetDataObject has no branch
    // for the applet tag, so the element keeps showing its fallback content.
    if (mTag == kTagApplet && !mType && !mCodeType) mCodeType = kJavaAppletType;

    const char* urlBase = haveBase ? base.c_str() : nullptr;
    mURL = ReadText(this, kAttrData, true, urlBase);
    if (!mURL) mURL = ReadText(this, kAttrSrc, true, urlBase);
    if (!mURL && lookForMovie) {
        // Looks at direct children alone. The first param named movie, in any letter case, ends
        // the search even when its value gives no URL.
        for (Node* child = GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!child->IsElement() || child->GetTag() != kTagParam) continue;
            std::optional<std::string> name = ReadText(static_cast<NodeElement*>(child), kAttrName);
            if (!name || stricmp(name->c_str(), "movie") != 0) continue;
            mURL = ReadText(static_cast<NodeElement*>(child), kAttrValue, true, urlBase);
            break;
        }
    }
    // Read after classid on purpose: a code attribute replaces the class name taken from a "java:"
    // class.
    if (std::optional<std::string> code = ReadText(this, kAttrCode)) mClassName = code;
    mArchive = ReadText(this, kAttrArchive);
    return answer;
}

// The first kind that accepts the type and URL settles the answer. When pictures are switched off,
// an object holding a picture is refused here and is not offered to the nested page or plug-in
// kinds. Without a page or settings each accepted kind may be shown.
bool NodeObject::AcceptDataObject(const char* type, const char* url) {
    ElementDocument* page = ElementDocumentOf(this);
    const PrefsEmbed* settings = page ? page->GetPictureSettings() : nullptr;
    ObjectDataFactory& kinds = GetObjectDataFactory();
    if (kinds.Accepts(Kind::kImage, type, url)) return !settings || settings->mShowImages;
    if (kinds.Accepts(Kind::kNestedPage, type, url)) return !settings || settings->mShowFrames;
    if (kinds.Accepts(Kind::kPlugin, type, url)) return !settings || settings->mShowPlugins;
    // Applets need Java, which is not offered: only an object without a type is taken (it
    // shows its replacement).
    return type == nullptr;
}

void NodeObject::SetDataObject(const char* type, const char* url) {
    ObjectDataFactory& kinds = GetObjectDataFactory();
    // The tag limits which kinds are possible. An img is a picture and an iframe a nested page
    // whatever their type says; an object is tried as picture, page and plug-in in that order; an
    // embed can only become a plug-in.
    if (mTag == kTagImg || mTag == kTagImage) {
        MakeData(kKindImage);
    } else if ((mTag == kTagObject || mTag == 0) && kinds.Accepts(Kind::kImage, type, url)) {
        MakeData(kKindImage);
    } else if (mTag == kTagIframe || (mTag == kTagObject && kinds.Accepts(Kind::kNestedPage, type, url))) {
        MakeData(kKindHTML);
    } else if ((mTag == kTagEmbed || mTag == kTagObject) && kinds.Accepts(Kind::kPlugin, type, url)) {
        MakeData(kKindPlugin);
    } else if (mTag == 0) {
        // A generated box is never a plug-in's, and applets are not offered: it stays an
        // image (the missing one draws its bullet).
        MakeData(kKindImage);
    } else {
        // Nothing here can show it: the kind, the data and the shown flag stay as they were.
        return;
    }
    SetShown(true);
}

void NodeObject::MakeData(uint8_t kind) {
    // Data that already has the wanted kind is kept, so a new decision, for example after a change
    // of URL, does not throw away a nested page or plug-in just to make the same sort again. Other
    // kinds than these three get a fresh plain ObjectData.
    const bool keep = kind == kKindImage    ? mData->IsImageData()
                      : kind == kKindHTML   ? mData->IsHTMLData()
                      : kind == kKindPlugin ? mData->IsPluginData()
                                            : false;
    if (!keep) {
        // The old data is stopped before the assignment below destroys it. A nested page is handed
        // the margins as they stand now, so mMarginWidth and mMarginHeight have to be set before
        // this runs.
        mData->Stop();
        ObjectDataFactory& kinds = GetObjectDataFactory();
        if (kind == kKindImage)
            mData = kinds.Make(Kind::kImage, this, 0, 0);
        else if (kind == kKindHTML)
            mData = kinds.Make(Kind::kNestedPage, this, mMarginWidth, mMarginHeight);
        else if (kind == kKindPlugin)
            mData = kinds.Make(Kind::kPlugin, this, 0, 0);
        else
            mData = std::make_unique<ObjectData>(this);
    }
    mKind = kind;
}

// Kept until DecideData next decides an object element whose type is accepted, which uses it and
// empties it. Null is stored as the empty string, meaning no type was learned.
void NodeObject::SetContentType(const char* type) { mContentType = type ? type : ""; }

void NodeObject::DecideData(long declaredWidth, long declaredHeight, bool force) {
    // GetDataInfo overwrites these fields, so their old values are copied first. An absent
    // attribute and an empty one compare as different, so adding an empty attribute counts as a
    // change.
    const std::optional<std::string> oldClass = mClassName, oldCodebase = mCodebase, oldURL = mURL,
                                     oldArchive = mArchive, oldType = mType, oldCodeType = mCodeType;
    const int unsupported = GetDataInfo();
    // The style may be computed many times for one element. Without this test each computation
    // would choose the data again although nothing it depends on has changed.
    const bool changed = force || !mDecided || oldClass != mClassName || oldCodebase != mCodebase || oldURL != mURL ||
                         oldArchive != mArchive || oldType != mType || oldCodeType != mCodeType;
    mDecided = true;
    const char* loadURL = mURL ? mURL->c_str() : GetClassName();
    if (changed) {
        // SetDataObject leaves the kind alone when nothing fits, so it is cleared here: an element
        // that can no longer be shown must not keep its former kind. Its former data can remain in
        // mData, which is why users of a nested page test both mKind and the data.
        mKind = kKindNone;
        const char* type = mType ? mType->c_str() : GetCodeType();
        // AcceptDataObject, and with it the user's settings, is asked for object elements only;
        // other tags go straight to the choice by tag.
        if (mTag != kTagObject) {
            SetDataObject(type, loadURL);
        } else if (unsupported == 0 && AcceptDataObject(type, loadURL)) {
            // The type the document learned for the URL replaces a given one unless it is one
            // servers send for anything.
            ElementDocument* page = ElementDocumentOf(this);
            const char* learned = page ? page->GetObjectContentType(this) : nullptr;
            if (learned && *learned) mContentType = learned;
            std::string chosen = type ? type : "";
            const bool generic = StartsWithNoCase(mContentType, "text/plain") ||
                                 StartsWithNoCase(mContentType, "text/html") ||
                                 StartsWithNoCase(mContentType, "application/octet-stream");
            bool hasType = type != nullptr;
            // With a given type "image/gif" and a learned "image/png", the learned one is used. A
            // learned "text/html; charset=utf-8" is generic, so "image/gif" stays. An empty given
            // type is left empty too, since this line asks for a non-empty one.
            if (type && *type && !mContentType.empty() && !generic) chosen = mContentType;
            // With no type given at all, even a generic learned type is better than none.
            if (!type && !mContentType.empty()) {
                chosen = mContentType;
                hasType = true;
            }
            // A missing type is passed as null, not as an empty string, because AcceptDataObject
            // and the factory are given null for "no type" elsewhere too.
            SetDataObject(hasType ? chosen.c_str() : nullptr, loadURL);
            mContentType.clear();
        }
    }
    // A picture gets its size from the declared pixels in FinishRenderLayoutProperties, or from
    // its data through SetIntrinsicDimensions.
    if (mKind == kKindImage) return;

    // Other objects get a size whatever their content. A nested page has no size of its own:
    // it takes the 300 by 150 pixels pages give every such box, which frames and pages written
    // for other browsers are laid out around.
    const long fallback = mTag == kTagBgsound ? 0 : kDefaultObjectSize;
    const long fallbackWidth = mKind == kKindHTML ? kDefaultNestedPageWidth : fallback;
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    // Only an automatic dimension takes the default into the style: a percentage or a length
    // in other units stays for layout to resolve (a percentage of a height nothing fixes is
    // automatic there and gets the stored default).
    auto isAuto = [](const CSS2Unit* value) { return !value || value->unit == kCSSUnitAuto; };
    // Negative means no size in pixels was declared. An iframe with a width of 50% arrives here
    // with -1: mWidth becomes 300, while the style keeps its 50% because its unit is not
    // automatic.
    if (declaredWidth < 0) {
        declaredWidth = fallbackWidth;
        const CSS2Unit width = Pixels(float(fallbackWidth));
        if (style && isAuto(style->GetWidth())) style->SetWidth(&width);
    }
    if (declaredHeight < 0) {
        declaredHeight = fallback;
        const CSS2Unit height = Pixels(float(fallback));
        if (style && isAuto(style->GetHeight())) style->SetHeight(&height);
    }
    mWidth = ClampSize(declaredWidth);
    mHeight = ClampSize(declaredHeight);
}

// ---- Loading ----

void NodeObject::Initialize(bool load, bool handlers) {
    // A generated image is never styled by the cascade: its data is decided here.
    if (mTag == 0 && !mDecided) DecideData(-1, -1, true);
    NodeElement::Initialize(load, handlers);
}

void NodeObject::LoadObject(bool force) {
    // Forcing gets past a document the user has stopped. A spacer has no content, so even a forced
    // request does nothing for it.
    if ((IsDocumentStopped() && !force) || mTag == kTagSpacer) return;
    // The load may happen much later, from InitData, and Load takes no argument; the state carries
    // the forcing over to it.
    SetState(kStateForced, force);
    SetState(kStateLoadRequested, true);
    // A download handed to the constructor is already under way, so an element that has one loads
    // now whatever its kind.
    if (mKind != kKindImage && !mDownload) {
        // The contents of a head are not laid out, so a background sound there would wait for
        // InitData in vain.
        if (mTag == kTagBgsound && GetParent() && GetParent()->GetTag() == kTagHead) Load();
        // Other kinds wait for layout (InitData).
        return;
    }
    Load();
}

void NodeObject::Load() {
    // Tested again because the user may have stopped the document between the request and layout.
    // Leaving here keeps kStateLoadRequested set, so a later InitData can still carry out the
    // request.
    if (IsDocumentStopped() && !(mState & kStateForced)) return;
    SetState(kStateLoadRequested, false);
    // The same fallback as in DecideData: without a URL the class name serves as the address, and
    // without a type the code type is used.
    const char* url = mURL ? mURL->c_str() : GetClassName();
    const char* type = mType ? mType->c_str() : GetCodeType();
    mData->Load(url, mState & kStateForced, mDownload, type);
}

void NodeObject::InitData() {
    // The load starts before the element gives back its count, so the page does not drop the count
    // while this data is still unstarted. Marking the accounting done first means the count is
    // given back once, and GetHTMLLayoutProperties, which asks for kAccountNone, does not take it
    // again.
    if (mState & kStateLoadRequested) Load();
    if (GetAccounting() == kAccountCounted) {
        SetAccounting(kAccountDone);
        if (ElementDocument* page = ElementDocumentOf(this)) page->DecreaseDownloadCount();
    }
}

long NodeObject::StartLoading(void* id) {
    // A second start while one is open is not passed to the data and answers 0. Together with
    // FinishLoading, which answers 1 only when a start was open, this lets a caller keep a
    // balanced count from the return values.
    if (mState & kStateLoading) return 0;
    SetState(kStateLoading, true);
    mData->StartLoading(id);
    return 1;
}

long NodeObject::FinishLoading(void* id, short status) {
    const bool counted = mState & kStateLoading;
    SetState(kStateLoading, false);
    // The data hears of every finish, even one without a recorded start, such as when the result
    // was known before loading began.
    mData->FinishLoading(id, status);
    return counted ? 1 : 0;
}

bool NodeObject::IsBusy() { return (mState & kStateLoading) || mData->IsBusy(); }
void NodeObject::SetDataID(void* id) { mData->SetDataID(id); }
bool NodeObject::IsMissing() { return NodeElement::IsMissing() || mData->IsMissing(); }

void NodeObject::LoadMissing() {
    NodeElement::LoadMissing();
    mData->LoadMissing();
}

void NodeObject::Reload() {
    NodeElement::Reload();
    mData->Reload();
}

void NodeObject::StartAnimation() {
    NodeElement::StartAnimation();
    mData->StartAnimation();
}

void NodeObject::StopAnimation() {
    NodeElement::StopAnimation();
    mData->StopAnimation();
}

long NodeObject::GetAnimationStatus() { return NodeElement::GetAnimationStatus() | mData->GetAnimationStatus(); }

TreeDocument* NodeObject::GetHTMLDocument() {
    // Both tests are needed before the cast. The kind can be cleared while the old page data
    // remains, and a copy being made has its kind before it has data of that kind.
    return mKind == kKindHTML && mData->IsHTMLData() ? static_cast<NestedPageData*>(mData.get())->GetDocument()
                                                     : nullptr;
}

ScrollingArea* NodeObject::GetNestedScrollArea() {
    return mKind == kKindHTML && mData->IsHTMLData() ? static_cast<NestedPageData*>(mData.get())->GetScrollArea()
                                                     : nullptr;
}

bool NodeObject::AdjustNestedCursor(Point local, const EventRecord& event, SInt16& cursor) {
    long left = 0, top = 0, width = 0, height = 0;
    if (mKind != kKindHTML || !mData->IsHTMLData() || !GetContentBox(left, top, width, height)) return false;
    // A Rect is filled in the order top, left, bottom, right. PtInRect leaves out the right and
    // bottom edges, so a point at left + width is already outside.
    const Rect box{int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width)};
    if (!::PtInRect(local, &box)) return false;
    return static_cast<NestedPageData*>(mData.get())->AdjustCursor(local, box, event, cursor);
}

void NodeObject::NestedMouseLeave() {
    if (mKind == kKindHTML && mData->IsHTMLData()) static_cast<NestedPageData*>(mData.get())->MouseLeave();
}

ZephTypeObject* NodeObject::GetScriptReference() {
    if (mKind != kKindHTML) return NodeElement::GetScriptReference();
    // A wrapper that exists is returned as it is, so scripts keep seeing one and the same object
    // for this element.
    if (ZephTypeObject* wrapper = GetScriptWrapper()) return wrapper;
    Zeph* engine = mDocument ? mDocument->GetScriptEngine() : nullptr;
    if (!engine) return nullptr;
    TreeDocument* nested = GetHTMLDocument();
    // The nested page's own engine goes with the wrapper when there is a nested document by now;
    // otherwise null is passed.
    return GetTreeServices().CreateDOMContainerElement(&mScriptWrapper, engine, GetNodeReference(), GetDOMType(),
                                                       nested ? nested->GetScriptEngine() : nullptr);
}

bool NodeObject::PointInContent(Point local, Point& inside) {
    long left = 0, top = 0, width = 0, height = 0;
    if (!mData->TakesEvents() || !GetContentBox(left, top, width, height)) return false;
    const Rect box{int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width)};
    if (!::PtInRect(local, &box)) return false;
    // With the box at left 10, top 20, a local point of h 15, v 50 becomes h 5, v 30. The caller's
    // point is written on success only.
    inside = Point{int32_t(local.v - top), int32_t(local.h - left)};
    return true;
}

bool NodeObject::AdjustContentCursor(Point local, const EventRecord& event) {
    Point inside{};
    return PointInContent(local, inside) && mData->AdjustCursor(event, inside);
}

bool NodeObject::HandleKeyPress(const EventRecord& event) {
    if (mData->TakesEvents()) {
        const char key = char(event.message & charCodeMask);
        // With the command key down, the content is offered copy, paste and cut alone; other
        // command keys skip it and go up the chain of commanders. Plain keys are offered first and
        // go up only when the content does not take them.
        const bool edit = key == 'c' || key == 'C' || key == 'v' || key == 'V' || key == 'x' || key == 'X';
        if ((!(event.modifiers & cmdKey) || edit) && mData->HandleKeyPress(event)) return true;
    }
    return LCommander::HandleKeyPress(event);
}

void NodeObject::BeTarget() { mData->BeTarget(); }

void NodeObject::DontBeTarget() { mData->DontBeTarget(); }

bool NodeObject::ClickSelf(const SMouseDownEvent& event) {
    Point inside{};
    if (PointInContent(event.whereLocal, inside)) {
        // Keys the content does not take go on to the page view.
        LView* view = GetTreeLayout().GetHostView(this);
        if (auto* page = dynamic_cast<LCommander*>(view); page && GetSuperCommander() != page) SetSuperCommander(page);
        // Made the target before the click is passed on, so that keys typed afterwards reach this
        // content.
        if (!IsTarget()) SwitchTarget(this);
        mData->ClickSelf(event.macEvent, inside);
        // The release ends the click the content saw begin, wherever it comes.
        LWindow* window = view ? view->GetWindow() : nullptr;
        // Without a window the mouse cannot be followed, so the content gets the press but no
        // release.
        if (!window) return true;
        const Point release = UEventLoop::TrackMouse(*window, event.wherePort, [](Point) {});
        EventRecord up = event.macEvent;
        up.what = mouseUp;
        // The two port points differ from the content's by a fixed offset, so their difference can
        // be added directly. A press at h 5 inside the content and port h 100, released at port h
        // 112, ends at h 17.
        inside.h += release.h - event.wherePort.h;
        inside.v += release.v - event.wherePort.v;
        // The press may have ended the content (its script took the element away).
        mData->EventMouseUp(up, inside);
        return true;
    }
    long left = 0, top = 0, width = 0, height = 0;
    // Reached when the data itself did not take the point. A nested page gets the event and its
    // box in the view's coordinates, and if it declines, the click is handled like that of an
    // ordinary element.
    if (mKind == kKindHTML && mData->IsHTMLData() && GetContentBox(left, top, width, height)) {
        const Rect box{int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width)};
        if (::PtInRect(event.whereLocal, &box) && static_cast<NestedPageData*>(mData.get())->Click(event, box))
            return true;
    }
    return NodeElement::ClickSelf(event);
}

DOMType NodeObject::GetDOMType() {
    switch (mKind) {
        case kKindImage: return 13;
        case kKindHTML: return mTag == kTagObject ? 42 : 41;
        case kKindPlugin: return mTag == kTagObject ? 42 : 15;
        case kKindJava: return mTag == kTagObject ? 42 : 14;
        default: return NodeElement::GetDOMType();
    }
}

Node* NodeObject::CloneSelf(TreeDocument* document, NodeForm* form) {
    Node* made = NodeElement::CloneSelf(document, form);
    // The base class makes the node; when the result is not a NodeObject there is nothing of this
    // class to copy, and it is returned untouched.
    auto* copy = dynamic_cast<NodeObject*>(made);
    if (!copy) return made;
    copy->mWidth = mWidth;
    copy->mHeight = mHeight;
    copy->mNaturalWidth = mNaturalWidth;
    copy->mNaturalHeight = mNaturalHeight;
    copy->mMarginWidth = mMarginWidth;
    copy->mMarginHeight = mMarginHeight;
    copy->mState = mState;
    copy->mSizeKnown = mSizeKnown;
    copy->mKind = mKind;
    copy->mIgnoredObjectTags = mIgnoredObjectTags;
    // What the source decided to show: a copy laid out nowhere yet has not decided, and a
    // picture copied without its address drew as a missing one (a printed page lost them all).
    copy->mClassName = mClassName;
    copy->mCodebase = mCodebase;
    copy->mURL = mURL;
    copy->mArchive = mArchive;
    copy->mType = mType;
    copy->mCodeType = mCodeType;
    copy->mContentType = mContentType;
    // This may reach a decision of its own from the copied attributes. MakeData after it settles
    // on the source's kind, and GetDataFrom comes last so that it works on data of that kind.
    copy->GetHTMLLayoutProperties();
    copy->MakeData(mKind);
    copy->mData->GetDataFrom(mData.get());
    // A copy of a picture loads at once (from the cache, as the page's own); a copy of a frame
    // or plug-in would make and load a whole document or instance for a node that may never
    // be shown, so it loads when laid out in a page, as the parser's own do.
    if (mKind == kKindImage)
        copy->Load();
    else
        copy->SetState(kStateLoadRequested, true);
    return copy;
}

// ---- Presentation ----

void NodeObject::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    // The style is about to change, so a size taken under the old one no longer holds off the
    // declared size in FinishRenderLayoutProperties.
    mSizeKnown = false;
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (style) {
        long space = 0;
        if (ReadNumber(this, kAttrHspace, space)) {
            const CSS2Unit margin = Pixels(float(space));
            style->SetMarginLeft(&margin);
            style->SetMarginRight(&margin);
        }
        if (ReadNumber(this, kAttrVspace, space)) {
            const CSS2Unit margin = Pixels(float(space));
            style->SetMarginTop(&margin);
            style->SetMarginBottom(&margin, false);
        }

        // border, else frameborder: a number, else a boolean; a negative number is none.
        long border = -1;
        NodeAttr* attribute = GetAttribute(int16_t(kAttrBorder));
        if (!attribute) attribute = GetAttribute(int16_t(kAttrFrameborder));
        if (attribute) {
            long number = 0;
            bool flag = false;
            // The number is tried first, so border="3" gives 3. A value that reads only as a
            // boolean gives 1 or 0, and 0 counts as given: it suppresses the default frames chosen
            // below.
            if (attribute->GetValue(number))
                border = number;
            else if (attribute->GetValue(flag))
                border = flag ? 1 : 0;
        }
        // Nothing was given, so the tag decides. Helper nodes, which do not come from the page's
        // own markup as ordinary elements do, get no default frame.
        if (border < 0 && !IsHelperNode()) {
            if (mTag == kTagIframe) {
                border = 1;
            } else {
                // Inside a link an image is framed, unless a table cell comes first.
                for (Node* n = GetParent(); n; n = n->GetParent()) {
                    if (!n->IsElement()) continue;
                    if (n->GetDisplayComputedType() == kCSSValueTableCell) break;
                    if (n->GetTag() == kTagA && n->GetAttribute(int16_t(kAttrHref))) {
                        border = 1;
                        break;
                    }
                }
            }
        }
        // A border of 0 writes zero widths and leaves the border style alone; a larger one is
        // drawn outset on the four sides.
        if (border >= 0) {
            const CSS2Unit width = Pixels(float(border));
            for (auto set : {&LayoutProperties::SetBorderWidthTop, &LayoutProperties::SetBorderWidthLeft,
                             &LayoutProperties::SetBorderWidthBottom, &LayoutProperties::SetBorderWidthRight})
                (style->*set)(&width);
            if (border > 0) {
                for (auto set : {&LayoutProperties::SetBorderStyleTop, &LayoutProperties::SetBorderStyleLeft,
                                 &LayoutProperties::SetBorderStyleBottom, &LayoutProperties::SetBorderStyleRight})
                    (style->*set)(kCSSValueOutset);
            }
        }

        // Has to come before DeclaredSize below, which reads the width and height back out of the
        // style.
        ApplyWidthAndHeight(this, style);
        switch (ReadValueID(this, kAttrAlign)) {
            case kValueAbsbottom:
            case kValueBottom: SetVerticalAlign(style, kCSSValueBottom); break;
            case kValueAbsmiddle:
            case kValueMiddle: SetVerticalAlign(style, kCSSValueMiddle); break;
            case kValueBaseline: SetVerticalAlign(style, kCSSValueBaseline); break;
            case kValueTop: SetVerticalAlign(style, kCSSValueTop); break;
            // Left and right take the element out of the line as a float, while the values above
            // only move it within the line.
            case kValueLeft: style->SetFloat(kCSSValueLeft); break;
            case kValueRight: style->SetFloat(kCSSValueRight); break;
            default: break;
        }

        bool flag = false;
        // A missing attribute, an unreadable one and a false one each clear the state, so removing
        // the attribute takes effect at the next computation.
        SetState(kStateDeclare, (attribute = GetAttribute(int16_t(kAttrDeclare))) && attribute->GetValue(flag) && flag);
        flag = false;
        SetState(kStateIsMap, (attribute = GetAttribute(int16_t(kAttrIsmap))) && attribute->GetValue(flag) && flag);

        if (mTag == kTagSpacer) {
            CSS2Unit size;
            // A size of 20 gives a horizontal spacer 20 wide and 1 high, and a vertical one 1 wide
            // and 20 high that also breaks the line as a block. Other types keep whatever width
            // and height the attributes set above.
            if (ReadLength(this, kAttrSize, size)) {
                const CSS2Unit one = Pixels(1);
                switch (ReadValueID(this, kAttrType)) {
                    case kValueHorizontal:
                        style->SetWidth(&size);
                        style->SetHeight(&one);
                        break;
                    case kValueVertical:
                        style->SetDisplay(kCSSValueBlock);
                        style->SetWidth(&one);
                        style->SetHeight(&size);
                        break;
                    default: break;
                }
            }
            SetShown(true);
        } else {
            // The margins of a nested page: the page's own unless given (-1: its body's).
            int16_t marginWidth = -1, marginHeight = -1;
            if (ElementDocument* page = ElementDocumentOf(this)) page->GetMargins(marginWidth, marginHeight);
            long margin = 0;
            // The left margin is read only when there is no usable margin width. Values are kept
            // within 0 to 32,767, the range of the 16-bit field, so -1 can still mean "not given".
            if (ReadNumber(this, kAttrMarginwidth, margin) || ReadNumber(this, kAttrLeftmargin, margin))
                marginWidth = int16_t(std::clamp<long>(margin, 0, INT16_MAX));
            if (ReadNumber(this, kAttrMarginheight, margin) || ReadNumber(this, kAttrTopmargin, margin))
                marginHeight = int16_t(std::clamp<long>(margin, 0, INT16_MAX));
            // Stored before DecideData, because making a nested page there passes these margins to
            // it.
            mMarginWidth = marginWidth;
            mMarginHeight = marginHeight;
            long width = -1, height = -1;
            DeclaredSize(width, height);
            DecideData(width, height, false);
        }
        // An element showing its fallback content must not impose its own borders, size or float
        // on that content, so the presentational style is emptied again.
        if (!IsReplaced()) style->Reset();
    }

    // The page's load waits for a shown object until layout has started its data.
    if (GetAccounting() == kAccountNone && !IsHidden() && !mData->GetDataID() && IsInTree() && IsReplaced()) {
        ElementDocument* page = ElementDocumentOf(this);
        // When the page declines the count, the accounting stays at kAccountNone and the next
        // style computation asks again.
        if (page && page->IncreaseDownloadCount(false)) SetAccounting(kAccountCounted);
    }
}

void NodeObject::DeclaredSize(long& width, long& height) {
    // -1 stands for "not declared in pixels". Percentages and automatic sizes end up as -1 too,
    // since their size is not known before layout.
    width = height = -1;
    const LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    if (const CSS2Unit* w = style->GetWidth(); w && w->unit == kCSSUnitPixels) width = GetPixels(*w, 0);
    if (const CSS2Unit* h = style->GetHeight(); h && h->unit == kCSSUnitPixels) height = GetPixels(*h, 0);
}

void NodeObject::UpdateDataURL() {
    long width = -1, height = -1;
    DeclaredSize(width, height);
    // Forced because the attributes may read the same while the type learned for the URL has
    // changed, which the comparison in DecideData does not look at.
    DecideData(width, height, true);
    if (!IsReplaced())
        if (LayoutProperties* style = GetLayoutPropertiesIfAny()) style->Reset();
}

void NodeObject::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
    // A size told by the data is not overwritten. Until then each declared dimension replaces its
    // own field and leaves the other alone.
    if (mSizeKnown) return;
    long width = -1, height = -1;
    DeclaredSize(width, height);
    if (width >= 0) mWidth = ClampSize(width);
    if (height >= 0) mHeight = ClampSize(height);
}

void NodeObject::ChangeSize(long width, long height, void* dataID) {
    const UniChar* alt = GetAltText();
    // The handle may not be the data's yet: a failure the cache remembers is told while the
    // data is still asking for the image.
    if (mTag != 0 && alt && *alt && dataID && mData->IsImageData() && GetPictureStore().IsMissing(dataID)) {
        long declaredWidth = -1, declaredHeight = -1;
        DeclaredSize(declaredWidth, declaredHeight);
        mWidth = ClampSize(declaredWidth);
        mHeight = ClampSize(declaredHeight);
        mSizeKnown = false;
        NodeMayHaveChanged();
        if (GetParent() && GetDocument()) GetDocument()->Reflow(this);
        return;
    }
    NodeElement::ChangeSize(width, height, dataID);
}

void NodeObject::SetIntrinsicDimensions(long width, long height, bool natural) {
    // The same size again needs no update of the control, but it may be the first time it is told
    // as the natural one, so that is still recorded.
    if (mSizeKnown && mWidth == width && mHeight == height) {
        if (natural) {
            mNaturalWidth = ClampSize(width);
            mNaturalHeight = ClampSize(height);
        }
        return;
    }
    mWidth = ClampSize(width);
    mHeight = ClampSize(height);
    // The new size and this flag are in place before UpdateControl, so whatever it asks of the
    // element gets the new values.
    mSizeKnown = true;
    UpdateControl();
    if (natural) {
        mNaturalWidth = mWidth;
        mNaturalHeight = mHeight;
    }
}

void NodeObject::GetIntrinsicDimensions(long& width, long& height, bool natural) {
    if (mTag == 0) {
        if (mWidth < 0 || IsMissing()) {
            // A generated image without a usable picture is a square of four fifths of the font
            // size: 12 by 12 pixels for a font of 15.
            width = height = long(GetFontSize() * 4 / 5);
            return;
        }
    } else if (mWidth < 0) {
        width = kPlaceholderWidth;
        height = kPlaceholderHeight;
        // A helper node gets half the placeholder, 11 by 12, and no room for alternative text.
        if (IsHelperNode()) {
            width /= 2;
            height /= 2;
            return;
        }
        // The alternative text widens the placeholder, up to 600 pixels more.
        const UniChar* alt = GetAltText();
        if (!alt || !*alt) return;
        long length = 0;
        while (alt[length]) ++length;
        // Limited before the cast, since converting a float beyond the range of a 16-bit integer
        // is undefined.
        const int16_t size = int16_t(std::clamp(GetFontSize(), 1.0f, 32767.0f));
        const long textWidth = GetTreeLayout().MeasureSansText(alt, length, size);
        // A negative width means the text could not be measured; the plain placeholder stands.
        if (textWidth < 0) return;
        // A text 100 pixels wide gives 22 + 112 = 134. The cap makes 622 the widest placeholder.
        width += std::min(textWidth + 12, 600L);
        return;
    }
    // Both natural sides have to be known; with one missing, the current size is given instead.
    if (natural && mNaturalWidth >= 1 && mNaturalHeight >= 1) {
        width = mNaturalWidth;
        height = mNaturalHeight;
        return;
    }
    width = mWidth;
    // A width declared alone: the placeholder's height until the data knows better.
    height = mHeight >= 0 ? mHeight : kPlaceholderHeight;
}

const UniChar* NodeObject::GetAltText() {
    if (mTag != kTagImg) return nullptr;
    NodeAttr* attribute = GetAttribute(int16_t(kAttrAlt));
    const UniChar* text = nullptr;
    if (attribute) attribute->GetValue(&text);
    return text;
}

// While the fallback content shows, the element is a plain inline around it, whatever display its
// style asks for.
int16_t NodeObject::GetDisplayType() { return IsReplaced() ? NodeElement::GetDisplayType() : int16_t(kDisplayInline); }

// ---- Image maps ----
// A client-side map (usemap naming a map element whose area elements, or links with a shape,
// cut the image into link regions) and a server-side map (ismap inside a link: the click
// position goes with the link's URL). Points are relative to the image's content box.

bool NodeObject::IsMapArea(Node* node) {
    return node->IsElement() &&
           (node->GetTag() == kTagArea || (node->GetTag() == kTagA && node->GetAttribute(int16_t(kAttrShape))));
}

namespace {

enum class AreaShape { Rect, Circle, Poly, Default };

AreaShape AreaShapeOf(Node* area) {
    NodeAttr* shape = area->GetAttribute(int16_t(kAttrShape));
    // A missing or unknown shape is a rectangle.
    switch (shape ? shape->GetValueID() : 0) {
        case kValueCircle: return AreaShape::Circle;
        case kValuePoly:
        case kValuePolygon: return AreaShape::Poly;
        case kValueDefault: return AreaShape::Default;
        default: return AreaShape::Rect;
    }
}

const UniChar* MapAttributeText(Node* node, int16_t id) {
    NodeAttr* attribute = node->GetAttribute(id);
    const UniChar* text = nullptr;
    if (attribute) attribute->GetValue(&text);
    return text;
}

}  // namespace

const UniChar* NodeObject::GetMapName() {
    const UniChar* name = MapAttributeText(this, int16_t(kAttrUsemap));
    // "#nav" gives "nav". A lone "#" gives null, the same as no usemap at all.
    if (name && *name == '#') ++name;
    return name && *name ? name : nullptr;
}

Node* NodeObject::FindMapNode() {
    const UniChar* name = GetMapName();
    if (!name || !mDocument) return nullptr;
    const std::vector<Node*>* maps = mDocument->GetNodeList(DocumentNodeList::kMaps);
    if (!maps) return nullptr;
    for (Node* map : *maps) {
        // Maps without a name are passed over, and of several with the same name the first in the
        // document's list is used.
        const UniChar* own = map->GetNameAttribute();
        if (!own || UnicodeText::UniCharStringCompare(own, name) != 0) continue;
        // Nesting repair may have moved the areas into a map of its own.
        Node* moved = map->GetNestingCorrection();
        if (!map->GetFirstChild() && moved && moved->IsElement() && moved->GetTag() == kTagMap) return moved;
        return map;
    }
    return nullptr;
}

Node* NodeObject::GetNextArea(Node* map, Node* current) {
    // Walks the map's subtree in document order, going into each node before its siblings, and
    // returns the next area after current, or the first when current is null. Current has to lie
    // inside map: the climb ends on meeting map, which is itself not returned.
    Node* n = current ? current : map;
    while (true) {
        if (n->GetFirstChild()) {
            n = n->GetFirstChild();
        } else {
            while (n != map && !n->GetNextSibling()) n = n->GetParent();
            if (n == map || !n) return nullptr;
            n = n->GetNextSibling();
        }
        if (IsMapArea(n)) return n;
    }
}

void NodeObject::DrawSelf(Rect& update) { GetTreeLayout().DrawObject(*this, update); }

bool NodeObject::GetContentBox(long& left, long& top, long& width, long& height) {
    const NodeLayoutBox* layout = GetLayoutObject();
    Rect box;
    // The arguments are left untouched on failure. Callers set them to 0 beforehand, and
    // GetCoordinateValue relies on that: it ignores the answer, and percentages of an image not
    // yet laid out come to 0.
    if (!layout || !layout->IsLayouted() || !GetTreeLayout().GetContentBox(this, box)) return false;
    left = box.left;
    top = box.top;
    width = box.right - box.left;
    height = box.bottom - box.top;
    return true;
}

long NodeObject::GetCoordinateValue(const UniChar* coords, long& index, bool horizontal, bool radius) {
    // Reads one number and moves index past it, so repeated calls step through the list. Anything
    // that is not a digit separates numbers. When none is left index becomes -1, and further calls
    // return 0 without reading.
    if (index < 0 || !coords) return 0;
    while (coords[index] && !IsAsciiDigit(coords[index])) ++index;
    if (!coords[index]) {
        index = -1;
        return 0;
    }
    // The cap of 134,217,727 is applied after each digit. Ten times that plus 9 is 1,342,177,279,
    // which still fits in 32 bits, so a very long row of digits cannot overflow.
    long value = 0;
    while (IsAsciiDigit(coords[index])) value = std::min(value * 10 + (coords[index++] - '0'), 0x7FFFFFFL);
    // Fractions are dropped, not rounded: "12.7" reads as 12, and "12.5%" of a width of 200 as 12
    // * 200 / 100 = 24.
    if (coords[index] == '.') {
        ++index;
        while (IsAsciiDigit(coords[index])) ++index;
    }
    if (coords[index] == '%') {
        ++index;
        long left = 0, top = 0, width = 0, height = 0;
        GetContentBox(left, top, width, height);
        // A circle's radius in percent refers to the shorter side, other values to the side they
        // run along.
        const long size = radius ? std::min(width, height) : horizontal ? width : height;
        value = value * size / 100;
    }
    return value;
}

bool NodeObject::HitsArea(Node* area, long x, long y) {
    const AreaShape shape = AreaShapeOf(area);
    // Answers before the coordinates are looked at, because a default area needs none.
    if (shape == AreaShape::Default) return true;
    const UniChar* coords = MapAttributeText(area, int16_t(kAttrCoords));
    if (!coords) return false;
    long index = 0;
    switch (shape) {
        case AreaShape::Rect: {
            const long left = GetCoordinateValue(coords, index, true, false);
            const long top = GetCoordinateValue(coords, index, false, false);
            const long right = GetCoordinateValue(coords, index, true, false);
            const long bottom = GetCoordinateValue(coords, index, false, false);
            // The four edges belong to the area: "0,0,10,10" is hit at 10,10. A right edge left of
            // the left one makes an area that cannot be hit.
            return left <= x && x <= right && top <= y && y <= bottom;
        }
        case AreaShape::Circle: {
            const long cx = GetCoordinateValue(coords, index, true, false);
            const long cy = GetCoordinateValue(coords, index, false, false);
            const long r = GetCoordinateValue(coords, index, true, true);
            // Computed in doubles, since squaring large coordinates could overflow a long. With
            // centre 50,50 and radius 10, the point 56,58 lies at distance 10 and is still a hit.
            return double(r) >= std::sqrt(double(x - cx) * double(x - cx) + double(y - cy) * double(y - cy));
        }
        case AreaShape::Poly: {
            const long firstX = GetCoordinateValue(coords, index, true, false);
            const long firstY = GetCoordinateValue(coords, index, false, false);
            // Not even one whole point was given.
            if (index < 0) return false;
            long x1 = firstX, y1 = firstY;
            int crossings = 0;
            bool closed = false;
            while (!closed) {
                long x2 = GetCoordinateValue(coords, index, true, false);
                long y2 = GetCoordinateValue(coords, index, false, false);
                // The list has ended, so the last edge leads back to the first point. A single
                // number left over at the end is dropped with it.
                if (index < 0) {
                    x2 = firstX;
                    y2 = firstY;
                    closed = true;
                }
                // Counts the edges that pass above the point; an odd count means inside. One end
                // of each edge's span is left out, so a corner shared by two edges is not counted
                // twice, and upright edges are skipped, which also avoids dividing by zero. In the
                // square "0,0,10,0,10,10,0,10" the point 5,5 has just the top edge above it: one
                // crossing, inside.
                if (x1 != x2 && ((x1 < x && x <= x2) || (x2 < x && x <= x1)) &&
                    y1 + (y2 - y1) * (x - x1) / (x2 - x1) < y)
                    ++crossings;
                x1 = x2;
                y1 = y2;
            }
            return (crossings & 1) != 0;
        }
        case AreaShape::Default: break;
    }
    return true;
}

Region NodeObject::GetAreaRegion(Node* area) {
    long left = 0, top = 0, width = 0, height = 0;
    if (!GetContentBox(left, top, width, height)) return Region();
    const AreaShape shape = AreaShapeOf(area);
    const UniChar* coords = MapAttributeText(area, int16_t(kAttrCoords));
    if (shape != AreaShape::Default && !coords) return Region();
    // Coordinates are whole pixels of the image, their right and bottom ones included (as the
    // hit tests take them); the region is placed at the content box.
    const auto at = [&](long x, long y) {
        // Half the 32-bit range on each side keeps the distance between two such points within 32
        // bits, so the widths and heights of the shapes below do not overflow.
        return Point{int32_t(std::clamp<long>(top + y, INT32_MIN / 2, INT32_MAX / 2)),
                     int32_t(std::clamp<long>(left + x, INT32_MIN / 2, INT32_MAX / 2))};
    };
    long index = 0;
    switch (shape) {
        case AreaShape::Default: {
            const Point a = at(0, 0), b = at(width, height);
            return Region(Rect{a.v, a.h, b.v, b.h});
        }
        case AreaShape::Rect: {
            const long x1 = GetCoordinateValue(coords, index, true, false);
            const long y1 = GetCoordinateValue(coords, index, false, false);
            const long x2 = GetCoordinateValue(coords, index, true, false);
            const long y2 = GetCoordinateValue(coords, index, false, false);
            if (x2 < x1 || y2 < y1) return Region();  // never hit either
            // A Rect leaves out its right and bottom edges while HitsArea includes them, hence the
            // added 1: "0,0,10,10" covers 11 by 11 pixels.
            const Point a = at(x1, y1), b = at(x2 + 1, y2 + 1);
            return Region(Rect{a.v, a.h, b.v, b.h});
        }
        case AreaShape::Circle: {
            const long cx = GetCoordinateValue(coords, index, true, false);
            const long cy = GetCoordinateValue(coords, index, false, false);
            const long r = GetCoordinateValue(coords, index, true, true);
            // The same added pixel: a radius of 10 around 50 runs from 40 up to but not including
            // 61.
            const Point a = at(cx - r, cy - r), b = at(cx + r + 1, cy + r + 1);
            return Region::FromOval(Rect{a.v, a.h, b.v, b.h});
        }
        case AreaShape::Poly: {
            std::vector<Point> points;
            while (true) {
                const long x = GetCoordinateValue(coords, index, true, false);
                const long y = GetCoordinateValue(coords, index, false, false);
                // Ends the list, leaving out an x that has no y, as HitsArea does.
                if (index < 0) break;
                points.push_back(at(x, y));
            }
            // Fewer than three points enclose nothing.
            if (points.size() < 3) return Region();
            return Region::FromPolygon(points);
        }
    }
    return Region();
}

const char* NodeObject::GetUrlFromArea(Node* area, long x, long y, const UniChar** target, bool* hit,
                                       bool* sameDocument) {
    // There are three answers: a URL, the empty string for a nohref area, and null. Null covers
    // both a miss and a hit without a link, so a caller that needs to tell them apart passes hit.
    // The point is relative to the content box.
    if (target) *target = nullptr;
    if (hit) *hit = false;
    if (!HitsArea(area, x, y)) return nullptr;
    if (hit) *hit = true;
    if (target) *target = MapAttributeText(area, int16_t(kAttrTarget));
    NodeAttr* href = area->GetAttribute(int16_t(kAttrHref));
    const char* url = nullptr;
    if (href && href->GetValue(&url, mDocument ? mDocument->GetBaseURL() : nullptr, true, sameDocument) && url)
        return url;
    // A nohref area is hit without a link: it still answers (the empty string).
    return area->GetAttribute(int16_t(kAttrNohref)) ? "" : nullptr;
}

Node* NodeObject::GetArea(long x, long y, bool lastHit) {
    if (mKind != kKindImage) return nullptr;
    Node* map = FindMapNode();
    long left = 0, top = 0, width = 0, height = 0;
    if (!map || !GetContentBox(left, top, width, height)) return nullptr;
    x -= left;
    y -= top;
    Node* silent = nullptr;  // an area that was hit without answering
    for (Node* area = GetNextArea(map, nullptr); area; area = GetNextArea(map, area)) {
        bool hit = false;
        // The first area that answers wins, even over one hit earlier without an answer. If areas
        // A and B are both hit and neither answers, A is returned, or B when lastHit is set.
        if (GetUrlFromArea(area, x, y, nullptr, &hit, nullptr)) return area;
        if (hit && (lastHit || !silent)) silent = area;
    }
    return silent;
}

const char* NodeObject::GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument) {
    const char* own = NodeElement::GetLinkURL(target, where, sameDocument);
    if (!where) return own;
    // A server-side map needs a link around the image to carry the position, and when there is one
    // it goes before a client-side map.
    const bool serverMap = IsMap() && own;
    if (!GetMapName() && !serverMap) return own;
    long left = 0, top = 0, width = 0, height = 0;
    if (!GetContentBox(left, top, width, height)) return own;
    const long x = where->h - left, y = where->v - top;
    if (serverMap) {
        CURL url(own);
        const std::string position = std::to_string(x) + "," + std::to_string(y);
        url.SetSearchPart(position.c_str());
        // The text inside url dies with it on return, so the result is kept in a member. The
        // pointer handed out holds until the next call that builds such a URL.
        mPositionURL = url.GetURL() ? url.GetURL() : own;
        return mPositionURL.c_str();
    }
    const char* answer = nullptr;
    if (Node* map = FindMapNode()) {
        // The search stops at the first answer, and the empty string is one: a nohref area hides
        // the areas after it and the link around the image.
        for (Node* area = GetNextArea(map, nullptr); area && !answer; area = GetNextArea(map, area)) {
            const UniChar* areaTarget = nullptr;
            answer = GetUrlFromArea(area, x, y, &areaTarget, nullptr, sameDocument);
            // The target is collected separately because GetUrlFromArea writes it for an area that
            // is hit without answering as well. Once an area answers, its target, even a null one,
            // replaces that of the surrounding link.
            if (answer && target) *target = areaTarget;
        }
    }
    // No area answered: the link around the image applies if there is one, and the empty string if
    // not.
    if (!answer) answer = own ? own : "";
    // Also reached by an area without a target of its own, which so gets the document's default.
    if (target && (!*target || !**target) && mDocument) *target = mDocument->GetBaseTarget();
    return answer;
}

UniChar* NodeObject::GetTitleString(Point& where) {
    if (Node* map = GetMapName() ? FindMapNode() : nullptr) {
        long left = 0, top = 0, width = 0, height = 0;
        if (GetContentBox(left, top, width, height)) {
            for (Node* area = GetNextArea(map, nullptr); area; area = GetNextArea(map, area)) {
                const UniChar* title = MapAttributeText(area, int16_t(kAttrTitle));
                // Areas without a title are passed over, so a titled area further on that also
                // covers the point can still answer. The text is copied because the attribute
                // keeps its own. With no match the element's own title is used.
                if (title && *title && HitsArea(area, where.h - left, where.v - top))
                    return UnicodeText::NewUniCharString(title, -1);
            }
        }
    }
    return NodeElement::GetTitleString(where);
}
