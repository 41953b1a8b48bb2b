/*
 * Keeps a bullet's square in step with the font: the constructor takes a first size from the
 * cascade, or from the preferences without one, and Initialize replaces it with the element's own
 * font size.
 */
#include "document/tree/NodeBullet.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/CascadeSettings.h"
#include "document/tree/TreeLayout.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>

namespace {

// The cast truncates, so 16 gives 12.8 and then 12; the clamp keeps it within int16_t.
int16_t FourFifths(float size) { return int16_t(std::clamp(size * 4 / 5, 0.0f, 32767.0f)); }

}  // namespace

NodeBullet::NodeBullet(TreeDocument* document, int16_t kind) : NodeElement(document, 0), mKind(kind) {
    CascadeSettings* cascade = GetCascadeSettings(this);
    mSize = FourFifths(cascade ? cascade->GetFontSize() : float(Preferences::sFontSize));
}

void NodeBullet::Initialize(bool load, bool handlers) {
    NodeElement::Initialize(load, handlers);
    mSize = FourFifths(GetFontSize());
}

void NodeBullet::GetIntrinsicDimensions(long& width, long& height, bool) { width = height = mSize; }

void NodeBullet::DrawSelf(Rect& update) { GetTreeLayout().DrawBullet(*this, update); }
