/*
 * Backs the node tree in tests by noting what it asks for and leaving real style work to the base
 * TreeServices. After a cascade or a style copy, UpdateBox carries the node's computed display,
 * position and float into its FakeLayoutObject, so the box follows the style. Script objects are
 * mere tokens, made once per cache slot and owned here. The constructor registers the object and
 * its sheets globally, and the destructor sets both back to null, so lifetimes must not overlap.
 */
#include "tests/fakes/FakeTreeServices.h"

#include "document/tree/Node.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeDisplay.h"
#include "tests/fakes/FakeLayoutObject.h"

#include <cctype>

namespace {

// The length is an upper bound: a zero unit or a null text ends the copy earlier. Units from 128
// up become '?', one char per unit.
std::string Narrow(const UniChar* text, long length) {
    std::string s;
    for (long i = 0; text && i < length && text[i]; ++i) s.push_back(text[i] < 128 ? char(text[i]) : '?');
    return s;
}

// What the element's style pass will write into its box: the kinds of the display, the
// position kind and the float kind.
void UpdateBox(Node* node) {
    FakeLayoutObject* box = FakeLayoutObject::Of(node);
    if (!box || !node->IsElement()) return;
    const int16_t display = node->GetDisplayComputedType();
    box->mBlock = NodeDisplay::DisplayIsBlock(display);
    box->mInline = NodeDisplay::DisplayIsInline(display);
    box->mTable = display == kCSSValueTable || display == kCSSValueInlineTable;
    box->mTableCell = display == kCSSValueTableCell;
    box->mTableRow = display == kCSSValueTableRow;
    const LayoutProperties* style = node->GetLayoutProperties();
    const int16_t position = style->GetPosition();
    // Static and any keyword not listed fall through to 0.
    box->mPosition = position == kCSSValueRelative   ? 1
                     : position == kCSSValueAbsolute ? 2
                     : position == kCSSValueFixed    ? 3
                                                     : 0;
    const int16_t floating = style->GetFloat();
    // The float lives in the low four bits and the high four are kept: flags 0x52 with a left
    // float become 0x51.
    box->mFlags = uint8_t((box->mFlags & 0xF0) | (floating == kCSSValueLeft ? 1 : floating == kCSSValueRight ? 2 : 0));
}

}  // namespace

FakeTreeServices::FakeTreeServices() {
    SetTreeServices(this);
    SetDefaultCascadeDocument(&mSheets);
}

FakeTreeServices::~FakeTreeServices() {
    SetTreeServices(nullptr);
    SetDefaultCascadeDocument(nullptr);
}

NodeLayoutBox* FakeTreeServices::CreateLayoutBox(Node* node, LayoutBoxKind) {
    ++mLayoutBoxesMade;
    return new FakeLayoutObject(node);
}

void FakeTreeServices::ApplyStyleSheets(Node* node, long line, long column, bool full) {
    ++mStylesApplied;
    // The cascade has to come first, since UpdateBox reads the computed style it leaves behind.
    TreeServices::ApplyStyleSheets(node, line, column, full);
    UpdateBox(node);
}

void FakeTreeServices::CopyComputedStyle(Node* from, Node* to) {
    mStyleCopies.emplace_back(from, to);
    TreeServices::CopyComputedStyle(from, to);
    UpdateBox(to);
}

void FakeTreeServices::InheritStyle(Node* from, Node* to) {
    mStyleInherits.emplace_back(from, to);
    TreeServices::InheritStyle(from, to);
}

ZephTypeObject* FakeTreeServices::CreateDOMElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                                   int32_t domType) {
    if (!engine) return nullptr;
    // A filled slot is returned untouched and unrecorded, so mWrappersMade counts objects made,
    // not calls.
    if (!*cache) {
        // Only the int's address matters, as a unique identity that stays put when the vector
        // grows. It must never be dereferenced as a ZephTypeObject.
        mWrappers.push_back(std::make_unique<int>(int(mWrappers.size())));
        *cache = reinterpret_cast<ZephTypeObject*>(mWrappers.back().get());
        ++mWrappersMade;
        mWrapperNodeReferences.push_back(nodeReference);
        mWrapperDOMTypes.push_back(domType);
    }
    return *cache;
}

ZephTypeObject* FakeTreeServices::CreateDOMContainerElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                                            int32_t domType, Zeph* childEngine) {
    // Decided before the call below, which fills *cache and so hides whether the object is new.
    const bool made = engine && !*cache;
    ZephTypeObject* wrapper = CreateDOMElement(cache, engine, nodeReference, domType);
    if (made) mContainerChildEngines.push_back(childEngine);
    return wrapper;
}

void FakeTreeServices::DeleteStyleSheet(StyleSheet* sheet) {
    mDeletedSheets.push_back(sheet);
    TreeServices::DeleteStyleSheet(sheet);
}

// Nine is the length of "internal-", so this is a prefix test; a null or shorter text gives false.
bool FakeTreeServices::IsInternalImageURL(const UniChar* text) { return Narrow(text, 9) == "internal-"; }
