#include "document/tree/NodeObject.h"

#include "document/controller/Document.h"
#include "document/layout/TextLayoutObject.h"
#include "document/style/CSSIdentifiers.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/PresentationalStyle.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageObjectData.h"
#include "media/objects/ObjectData.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <cstring>
#include "foundation/cstringtools.h"

using namespace PresentationalStyle;

namespace {

constexpr const char* kJavaAppletType = "application/x-java-applet";
constexpr const char* kFlashClassID = "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000";
constexpr const char* kQuickTimeClassID = "clsid:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B";

// Placeholder of an image whose size nothing has told yet.
constexpr long kPlaceholderWidth = 22;
constexpr long kPlaceholderHeight = 24;
// Objects other than images without a declared dimension.
constexpr long kDefaultObjectSize = 150;

Document* PageDocument(Node* node) { return dynamic_cast<Document*>(node->GetDocument()); }

// The attribute's value as 8-bit text (a URL resolved against base when asURL); none when the
// element has no such attribute.
std::optional<std::string> ReadText(NodeElement* element, int16_t id, bool asURL = false, const char* base = nullptr) {
    NodeAttr* attribute = element->GetAttribute(id);
    const char* text = nullptr;
    if (!attribute || !attribute->GetValue(&text, base, asURL, nullptr) || !text) return std::nullopt;
    return std::string(text);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strnicmp(text.c_str(), prefix, n) == 0;
}

// Kept to the longest side a picture can have (32,768 pixels, so such a picture keeps its
// size); more gains nothing and strains the layout's sums.
int32_t ClampSize(long value) { return int32_t(std::clamp(value, -1L, 32768L)); }

}  // namespace

NodeObject::NodeObject(TreeDocument* document, int16_t tag, Download* download)
    : NodeElement(document, tag), mDownload(download) {
    Document* page = PageDocument(this);
    mData = std::make_unique<ObjectData>(page, this);
    // An element made while the parser runs is counted by the parse itself.
    SetAccounting(page && page->IsParsing() ? kAccountDone : kAccountNone);
    // Elements whose content may not be shown wait for a data kind before they replace
    // their fallback content.
    const bool waits = tag == kTagEmbed || tag == kTagApplet || tag == kTagIframe || tag == kTagObject ||
                       tag == kTagBgsound;
    SetShown(!waits);
}

NodeObject::~NodeObject() {
    if (mData) mData->Stop();
    mData.reset();
}

bool NodeObject::IsDocumentStopped() {
    Document* page = PageDocument(this);
    return page && page->IsStoppedByUser();
}

void NodeObject::SetShown(bool shown) { SetState(kStateShown, shown); }

// ---- Choosing the data ----

int NodeObject::GetDataInfo() {
    Document* page = PageDocument(this);
    mType = ReadText(this, kAttrType);
    mCodeType = ReadText(this, kAttrCodetype);
    // The codebase, resolved against the document, is the base of the URLs below. (The
    // attribute keeps one reading of its value: it is only ever read as a URL.)
    mCodebase = ReadText(this, kAttrCodebase, true, page ? page->GetURL() : nullptr);
    std::string base = mCodebase ? *mCodebase : std::string();
    bool haveBase = !base.empty();

    int answer = 0;
    bool lookForMovie = false;
    mClassName.reset();
    std::optional<std::string> classID = ReadText(this, kAttrClassid);
    if (!classID) classID = ReadText(this, kAttrObject);
    if (classID) {
        if (StartsWith(*classID, "java:")) {
            mClassName = classID->substr(5);
            if (!mCodeType) mCodeType = kJavaAppletType;
        } else if (StartsWith(*classID, "clsid")) {
            if (*classID == kFlashClassID || *classID == kQuickTimeClassID) {
                if (!mType) mType = *classID == kFlashClassID ? "application/x-shockwave-flash" : "video/quicktime";
                haveBase = false;
                lookForMovie = true;
            } else {
                answer = 1;
            }
        }
    }
    if (mTag == kTagApplet && !mType && !mCodeType) mCodeType = kJavaAppletType;

    const char* urlBase = haveBase ? base.c_str() : nullptr;
    mURL = ReadText(this, kAttrData, true, urlBase);
    if (!mURL) mURL = ReadText(this, kAttrSrc, true, urlBase);
    if (!mURL && lookForMovie) {
        for (Node* child = GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!child->IsElement() || child->GetTag() != kTagParam) continue;
            std::optional<std::string> name = ReadText(static_cast<NodeElement*>(child), kAttrName);
            if (!name || stricmp(name->c_str(), "movie") != 0) continue;
            mURL = ReadText(static_cast<NodeElement*>(child), kAttrValue, true, urlBase);
            break;
        }
    }
    if (std::optional<std::string> code = ReadText(this, kAttrCode)) mClassName = code;
    mArchive = ReadText(this, kAttrArchive);
    return answer;
}

bool NodeObject::AcceptDataObject(const char* type, const char* url) {
    Document* page = PageDocument(this);
    const PrefsEmbed* settings = page ? &page->GetEmbedPrefs() : nullptr;
    if (ImageObjectData::AcceptData(type, url)) return !settings || settings->mShowImages;
    // Applets need Java and plug-ins an installed plug-in, and nested documents are not shown
    // by objects yet: none of them accepts anything, so only an object without a type is
    // taken (it shows its replacement).
    return type == nullptr;
}

void NodeObject::SetDataObject(const char* type, const char* url) {
    if (mTag == kTagImg || mTag == kTagImage) {
        MakeData(kKindImage);
    } else if ((mTag == kTagObject || mTag == 0) && ImageObjectData::AcceptData(type, url)) {
        MakeData(kKindImage);
    } else if (mTag == 0) {
        // Applet, plug-in and nested-document data are not built: a generated box stays an
        // image (the missing one draws its bullet).
        MakeData(kKindImage);
    } else {
        // Nothing here can show it: the kind, the data and the shown flag stay as they were.
        return;
    }
    SetShown(true);
}

void NodeObject::MakeData(uint8_t kind) {
    const bool keep = kind == kKindImage ? mData->IsImageData() : false;
    if (!keep) {
        mData->Stop();
        Document* page = PageDocument(this);
        if (kind == kKindImage) mData = std::make_unique<ImageObjectData>(page, this);
        else mData = std::make_unique<ObjectData>(page, this);
    }
    mKind = kind;
}

void NodeObject::SetContentType(const char* type) { mContentType = type ? type : ""; }

void NodeObject::DecideData(long declaredWidth, long declaredHeight, bool force) {
    const std::optional<std::string> oldClass = mClassName, oldCodebase = mCodebase, oldURL = mURL,
                                     oldArchive = mArchive, oldType = mType, oldCodeType = mCodeType;
    const int unsupported = GetDataInfo();
    const bool changed = force || !mDecided || oldClass != mClassName || oldCodebase != mCodebase ||
                         oldURL != mURL || oldArchive != mArchive || oldType != mType || oldCodeType != mCodeType;
    mDecided = true;
    const char* loadURL = mURL ? mURL->c_str() : GetClassName();
    if (changed) {
        mKind = kKindNone;
        const char* type = mType ? mType->c_str() : GetCodeType();
        if (mTag != kTagObject) {
            SetDataObject(type, loadURL);
        } else if (unsupported == 0 && AcceptDataObject(type, loadURL)) {
            // The type the document learned for the URL replaces a given one unless it is one
            // servers send for anything.
            Document* page = PageDocument(this);
            const char* learned = page ? page->GetObjectContentType(this) : nullptr;
            if (learned && *learned) mContentType = learned;
            std::string chosen = type ? type : "";
            const bool generic = StartsWithNoCase(mContentType, "text/plain") ||
                                 StartsWithNoCase(mContentType, "text/html") ||
                                 StartsWithNoCase(mContentType, "application/octet-stream");
            bool hasType = type != nullptr;
            if (type && *type && !mContentType.empty() && !generic) chosen = mContentType;
            if (!type && !mContentType.empty()) {
                chosen = mContentType;
                hasType = true;
            }
            SetDataObject(hasType ? chosen.c_str() : nullptr, loadURL);
            mContentType.clear();
        }
    }
    if (mKind == kKindImage) return;

    // Other objects get a size whatever their content.
    const long fallback = mTag == kTagBgsound ? 0 : kDefaultObjectSize;
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (declaredWidth < 0) {
        declaredWidth = fallback;
        const CSS2Unit width = Pixels(float(fallback));
        if (style) style->SetWidth(&width);
    }
    if (declaredHeight < 0) {
        declaredHeight = fallback;
        const CSS2Unit height = Pixels(float(fallback));
        if (style) style->SetHeight(&height);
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
    if ((IsDocumentStopped() && !force) || mTag == kTagSpacer) return;
    SetState(kStateForced, force);
    SetState(kStateLoadRequested, true);
    if (mKind != kKindImage && !mDownload) {
        if (mTag == kTagBgsound && GetParent() && GetParent()->GetTag() == kTagHead) Load();
        // Other kinds wait for layout (InitData).
        return;
    }
    Load();
}

void NodeObject::Load() {
    if (IsDocumentStopped() && !(mState & kStateForced)) return;
    SetState(kStateLoadRequested, false);
    const char* url = mURL ? mURL->c_str() : GetClassName();
    const char* type = mType ? mType->c_str() : GetCodeType();
    mData->Load(url, mState & kStateForced, mDownload, type);
}

void NodeObject::InitData() {
    if (mState & kStateLoadRequested) Load();
    if (GetAccounting() == kAccountCounted) {
        SetAccounting(kAccountDone);
        if (Document* page = PageDocument(this)) page->DecreaseDownloadCount();
    }
}

long NodeObject::StartLoading(void* id) {
    if (mState & kStateLoading) return 0;
    SetState(kStateLoading, true);
    mData->StartLoading(id);
    return 1;
}

long NodeObject::FinishLoading(void* id, short status) {
    const bool counted = mState & kStateLoading;
    SetState(kStateLoading, false);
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
    copy->GetHTMLLayoutProperties();
    copy->MakeData(mKind);
    copy->mData->GetDataFrom(mData.get());
    copy->Load();
    return copy;
}

// ---- Presentation ----

void NodeObject::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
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
            if (attribute->GetValue(number)) border = number;
            else if (attribute->GetValue(flag)) border = flag ? 1 : 0;
        }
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

        ApplyWidthAndHeight(this, style);
        switch (ReadValueID(this, kAttrAlign)) {
        case kValueAbsbottom:
        case kValueBottom: SetVerticalAlign(style, kCSSValueBottom); break;
        case kValueAbsmiddle:
        case kValueMiddle: SetVerticalAlign(style, kCSSValueMiddle); break;
        case kValueBaseline: SetVerticalAlign(style, kCSSValueBaseline); break;
        case kValueTop: SetVerticalAlign(style, kCSSValueTop); break;
        case kValueLeft: style->SetFloat(kCSSValueLeft); break;
        case kValueRight: style->SetFloat(kCSSValueRight); break;
        default: break;
        }

        bool flag = false;
        SetState(kStateDeclare, (attribute = GetAttribute(int16_t(kAttrDeclare))) && attribute->GetValue(flag) && flag);
        flag = false;
        SetState(kStateIsMap, (attribute = GetAttribute(int16_t(kAttrIsmap))) && attribute->GetValue(flag) && flag);

        if (mTag == kTagSpacer) {
            CSS2Unit size;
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
            long width = -1, height = -1;
            DeclaredSize(width, height);
            DecideData(width, height, false);
        }
        if (!IsReplaced()) style->Reset();
    }

    // The page's load waits for a shown object until layout has started its data.
    if (GetAccounting() == kAccountNone && !IsHidden() && !mData->GetDataID() && IsInTree() && IsReplaced()) {
        Document* page = PageDocument(this);
        if (page && page->IncreaseDownloadCount()) SetAccounting(kAccountCounted);
    }
}

void NodeObject::DeclaredSize(long& width, long& height) {
    width = height = -1;
    const LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    if (const CSS2Unit* w = style->GetWidth(); w && w->unit == kCSSUnitPixels) width = GetPixels(*w, 0);
    if (const CSS2Unit* h = style->GetHeight(); h && h->unit == kCSSUnitPixels) height = GetPixels(*h, 0);
}

void NodeObject::UpdateDataURL() {
    long width = -1, height = -1;
    DeclaredSize(width, height);
    DecideData(width, height, true);
    if (!IsReplaced())
        if (LayoutProperties* style = GetLayoutPropertiesIfAny()) style->Reset();
}

void NodeObject::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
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
    if (mTag != 0 && alt && *alt && dataID && mData->IsImageData() && GlobalImageCache::IsMissing(dataID)) {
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
    if (mSizeKnown && mWidth == width && mHeight == height) {
        if (natural) {
            mNaturalWidth = ClampSize(width);
            mNaturalHeight = ClampSize(height);
        }
        return;
    }
    mWidth = ClampSize(width);
    mHeight = ClampSize(height);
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
            width = height = long(GetFontSize() * 4 / 5);
            return;
        }
    } else if (mWidth < 0) {
        width = kPlaceholderWidth;
        height = kPlaceholderHeight;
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
        const int16_t size = int16_t(std::clamp(GetFontSize(), 1.0f, 32767.0f));
        if (!TextLayoutObject::SetStdText(alt, length, size, nullptr)) return;
        const long textWidth = TextLayoutObject::GetStdTextWidth(length, nullptr, nullptr);
        width += std::min(textWidth + 12, 600L);
        return;
    }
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

int16_t NodeObject::GetDisplayType() { return IsReplaced() ? NodeElement::GetDisplayType() : int16_t(kDisplayInline); }
