// Lengths in whole pixels, font sizes and line heights of nodes, from the values of their
// computed style. Font sizes and line heights are cached per node; both walks up the
// ancestors run in loops, since markup decides how deep a tree is.

#include "document/tree/Node.h"

#include "document/tree/CascadeSettings.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "document/tree/PixelLimit.h"
#include "document/tree/TreeServices.h"
#include "foundation/settings/Preferences.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Whole pixels, truncated toward zero. Every length of the page enters layout here, so this
// is where huge ones (1e9px, a percentage of a huge base, a huge em) are clamped: well inside
// 32 bits, so that the sums of a box's margins, borders, paddings and content cannot wrap.
long Truncate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = double(kMaxPixels);
    if (value >= kMax) return kMaxPixels;
    if (value <= -kMax) return -kMaxPixels;
    return long(value);
}

float CascadeBaseFontSize(Node* node) {
    CascadeSettings* document = GetCascadeSettings(node);
    const float base = document ? document->GetFontSize() : float(Preferences::sFontSize);
    return std::max(base, float(Preferences::sFontMinSize));
}

float ScalingFactor(Node* node) {
    CascadeSettings* document = GetCascadeSettings(node);
    return document ? document->GetFontScalingFactor() : 1.0f;
}

}  // namespace

long Node::GetPixels(const CSS2Length& length, long reference) {
    if (length.keyword) return Truncate(length.value);
    return GetPixels(CSS2Unit{length.value, length.unit}, reference);
}

long Node::GetPixels(const CSS2Unit& unit, long reference) {
    switch (unit.unit) {
        case kCSSUnitPercent: return Truncate(double(reference) * unit.value / 100);
        case kCSSUnitEm: return Truncate(double(unit.value) * GetFontSize());
        case kCSSUnitEx: return Truncate(double(unit.value) * GetFontSize() * GetTreeServices().XHeightRatio(this));
        case kCSSUnitNumber: return Truncate(double(reference) * unit.value);
        default: return Truncate(unit.value);
    }
}

float Node::CalcFontSize(const CSS2Length* value, float base, float parent) {
    float size = parent;
    if (value && value->keyword) {
        switch (value->keyword) {
            case kCSSValueXxSmall: size = base * 0.6f; break;
            case kCSSValueXSmall: size = base * 0.75f; break;
            case kCSSValueSmall: size = base * 0.89f; break;
            case kCSSValueLarge: size = base * 1.2f; break;
            case kCSSValueXLarge: size = base * 1.5f; break;
            case kCSSValueXxLarge: size = base * 2; break;
            case kCSSValueXxxLarge: size = base * 3; break;
            case kCSSValueLarger: size = parent * 1.2f; break;
            case kCSSValueSmaller: size = parent / 1.2f; break;
            default: size = base; break;
        }
    } else if (value) {
        if (value->value < 0)
            size = base;
        else if (value->unit == kCSSUnitPercent)
            size = parent * value->value / 100;
        else if (value->unit == kCSSUnitEm)
            size = parent * value->value;
        else if (value->unit == kCSSUnitEx)
            size = parent * value->value * GetTreeServices().XHeightRatio(GetParent() ? GetParent() : this);
        else
            size = float(GetPixels(CSS2Unit{value->value, value->unit}, 0)) * ScalingFactor(this);
    }
    // Nested percentages and ems can grow past any sensible size: keep it finite.
    if (!std::isfinite(size) || size > 32767) size = 32767;
    return std::max(size, float(Preferences::sFontMinSize));
}

// Elements answer from their style (NodeElement::ComputeFontSize) and cache it; other nodes
// take their parent's. The uncached elements above this node are computed outermost first:
// the nearest few are listed in place, only a deep run of them in a vector (this is asked for
// every text, so it should not allocate).
float Node::GetFontSize() {
    constexpr size_t kNear = 16;
    NodeElement* near[kNear];
    size_t nearCount = 0;
    std::vector<NodeElement*> far;
    float size = 0;
    float keywordScale = 0;
    Node* n = this;
    while (true) {
        if (!n) {
            size = CascadeBaseFontSize(this);
            keywordScale = 1;
            break;
        }
        if (n->IsElement()) {
            auto* element = static_cast<NodeElement*>(n);
            if (element->GetCachedFontSize(size, keywordScale)) break;
            if (nearCount < kNear)
                near[nearCount++] = element;
            else
                far.push_back(element);
        }
        n = n->GetParent();
    }
    for (auto it = far.rbegin(); it != far.rend(); ++it) size = (*it)->ComputeFontSize(size, keywordScale);
    while (nearCount > 0) size = near[--nearCount]->ComputeFontSize(size, keywordScale);
    return size;
}

int16_t Node::CalcLineHeight(const CSS2Unit* value, float fontSize) {
    double height = Preferences::sFontMinSize;
    if (value) {
        if (value->unit == kCSSUnitPercent)
            height = Truncate(double(fontSize) * value->value / 100);
        else if (value->unit == kCSSUnitPixels)
            height = Truncate(double(value->value) * ScalingFactor(this));
        else if (value->unit == kCSSUnitEx)
            height = Truncate(double(value->value) * fontSize * GetTreeServices().XHeightRatio(this));
        else
            height = Truncate(double(value->value) * fontSize);
    }
    height = std::max(height, double(Preferences::sFontMinSize));
    return int16_t(std::min(height, 32767.0));  // the field is 16 bits: clamp, never wrap
}

float Node::GetLineHeight() {
    if (HasFlag(kFlagLineHeightCached)) return mLineHeight;
    SetFlag(kFlagLineHeightCached, true);
    Node* top = this;
    for (Node* n = this; n; n = n->GetParent()) {
        top = n;
        const LayoutProperties* style = n->GetLayoutPropertiesIfAny();
        const CSS2Unit* value = style && style->IsSet(StyleBit::LineHeight) ? style->GetLineHeight() : nullptr;
        if (!value) continue;
        mLineHeightNormal = value->unit == kCSSUnitNormal;
        // Percentages, ems and exes are inherited as computed, numbers and lengths as specified.
        if (n != this && (value->unit == kCSSUnitPercent || value->unit == kCSSUnitEm || value->unit == kCSSUnitEx))
            mLineHeight = n->GetLineHeight();
        else
            mLineHeight = CalcLineHeight(value, GetFontSize());
        return mLineHeight;
    }
    // No line height anywhere: every node inherits the root's, 1.12 times its font size.
    mLineHeightNormal = true;
    if (top == this) {
        const CSS2Unit normal{1.12f, kCSSUnitNormal};
        mLineHeight = CalcLineHeight(&normal, GetFontSize());
    } else {
        mLineHeight = top->GetLineHeight();
    }
    return mLineHeight;
}
