// The body and frameset elements.

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/DisplayProperties.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBody.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/PresentationalStyle.h"
#include "foundation/settings/Preferences.h"

using namespace PresentationalStyle;

namespace {

// The default page margins when there is no page document.
constexpr int16_t kDefaultMargin = 8;

RGBColor RGBOf(const CSS2Color& color) { return RGBColor{color.red, color.green, color.blue}; }

}  // namespace

// Turns the body's attributes into style values, after the base class has done its part. Text and
// link colours also go to the document, when there is one.
void NodeBody::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);

    if (AuthorColorsAllowed(this)) {
        CSS2Color color;
        if (ReadColor(this, kAttrText, color)) {
            if (document) document->SetTextColor(RGBOf(color));
            style->SetColor(&color);
        }
        if (document && ReadColor(this, kAttrAlink, color)) document->SetActiveLinkColor(RGBOf(color));
        if (document && ReadColor(this, kAttrVlink, color)) document->SetVisitedLinkColor(RGBOf(color));
        if (document && ReadColor(this, kAttrLink, color)) document->SetLinkColor(RGBOf(color));
        if (ReadColor(this, kAttrBgcolor, color)) style->SetBackgroundColor(&color);
    }

    int16_t horizontal = kDefaultMargin;
    int16_t vertical = kDefaultMargin;
    if (document) document->GetMargins(horizontal, vertical);
    const bool pageMargins = !Preferences::sDefaultBorderFixed;
    long value = 0;
    long left = horizontal;
    // The first attribute that reads as a number wins, so leftmargin beats marginwidth, whereas
    // marginheight beats topmargin below. With the fixed border setting on, these four are ignored
    // and the default stays.
    if (pageMargins && (ReadNumber(this, kAttrLeftmargin, value) || ReadNumber(this, kAttrMarginwidth, value)))
        left = value;
    // A missing right margin copies the left one: leftmargin 20 alone gives 20 on both sides.
    // Unlike the left, rightmargin is read even when the border setting is fixed; bottommargin
    // follows the same pattern with the top.
    const long right = ReadNumber(this, kAttrRightmargin, value) ? value : left;
    long top = vertical;
    if (pageMargins && (ReadNumber(this, kAttrMarginheight, value) || ReadNumber(this, kAttrTopmargin, value)))
        top = value;
    const long bottom = ReadNumber(this, kAttrBottommargin, value) ? value : top;
    const CSS2Unit l = Pixels(float(left)), r = Pixels(float(right)), t = Pixels(float(top)), b = Pixels(float(bottom));
    style->SetMarginLeft(&l);
    style->SetMarginRight(&r);
    style->SetMarginTop(&t);
    style->SetMarginBottom(&b, false);

    if (NodeAttr* background = GetAttribute(int16_t(kAttrBackground))) {
        const char* url = nullptr;
        if (background->GetValue(&url, nullptr, true, nullptr) && url && *url) style->SetBackgroundImage(url);
    }
    if (ReadValueID(this, kAttrBgproperties) == kValueFixed) style->SetBackgroundScrolling(false);

    Node* parent = GetParent();
    // A body directly inside an html element is left without a family here; one placed anywhere
    // else, or with no parent, gets the default text or sans family from the settings.
    if (!parent || !parent->IsElement() || parent->GetTag() != kTagHtml) {
        FontFamilyList family;
        family.generic = Preferences::sSerifIsText ? kCSSValueDefaultFamilyText : kCSSValueDefaultFamilySans;
        style->SetFontFamily(&family);
    }
}

void NodeBody::Initialize(bool load, bool handlers) {
    NodeElement::Initialize(load, handlers);
    ElementDocument* document = ElementDocumentOf(this);
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!document || !style) return;
    // The document's text colour is replaced by the one the computed style holds at this point,
    // which may differ from the text attribute's. Colours given as a keyword are not passed on,
    // since only the red, green and blue parts are copied.
    if (const CSS2Color* color = style->GetColor(); color && color->keyword == 0) document->SetTextColor(RGBOf(*color));
}

// Counts one finished download. From 2, the first call only lowers the count, the second reaches 0
// and reports the load, and a further call returns at once, so the count never drops below zero.
void NodeFrameset::DecreaseDownloadCount() {
    if (mLoading == 0) return;
    if (--mLoading == 0) {
        // Set before the document is told, so that code run from OnLoadFrameset already finds the
        // frameset loaded.
        mLoaded = true;
        if (ElementDocument* document = ElementDocumentOf(this)) document->OnLoadFrameset(this);
    }
}
