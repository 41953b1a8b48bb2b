/*
 * Gives the tree a layout that measures nothing and draws nothing, and holds the single layout
 * object GetTreeLayout hands out. The inert one serves until SetTreeLayout installs another, so
 * callers need no null check.
 */
#include "document/tree/TreeLayout.h"

namespace {

TreeLayout gWithoutLayout;
TreeLayout* gTreeLayout = &gWithoutLayout;

}  // namespace

TreeLayout::~TreeLayout() = default;

bool TreeLayout::GetContentBox(Node*, Rect&) { return false; }
long TreeLayout::GetBoxHeight(Node*) { return 0; }
void TreeLayout::PlaceContent(Node*, Node*, Point) {}

void TreeLayout::DrawBox(Node&, Rect&) {}
void TreeLayout::DrawBullet(NodeBullet&, Rect&) {}
void TreeLayout::DrawObject(NodeObject&, Rect&) {}

void TreeLayout::PlaceScrollArea(Node&) {}
bool TreeLayout::ClickScrollArea(Node&, const SMouseDownEvent&) { return false; }

LView* TreeLayout::GetHostView(Node*) { return nullptr; }
Point TreeLayout::GetHostOffset(Node*) { return Point{}; }
void TreeLayout::GetViewSize(Node*, int32_t& width, int32_t& height) { width = height = 0; }

long TreeLayout::MeasureStdText(const UniChar*, long, int16_t, const RGBColor&, long* ascent, long* height) {
    if (ascent) *ascent = 0;
    if (height) *height = 0;
    return 0;
}
void TreeLayout::DrawStdText(const Rect&, long, long, long) {}
// Answers -1, not the 0 of MeasureStdText, so a caller can tell this result from an empty width.
long TreeLayout::MeasureSansText(const UniChar*, long, int16_t) { return -1; }

int32_t TreeLayout::GetFirstLetter(const UniChar*, int32_t) { return 0; }
float TreeLayout::XHeightRatio(Node*) { return 0.5f; }
void TreeLayout::FinishTextLayout(TextLayoutObject*) {}

TreeLayout& GetTreeLayout() { return *gTreeLayout; }

// Null brings the inert layout back. The pointer is stored but never deleted here, so the caller
// must keep the object alive while it is installed.
void SetTreeLayout(TreeLayout* layout) { gTreeLayout = layout ? layout : &gWithoutLayout; }
