#pragma once

// NodeMarquee: the marquee element: a block whose content moves through its box in steps, on
// the main thread's idle time, while the page's display settings allow marquees. Its content
// is wrapped into one anonymous block; each step moves that block by the scroll amount, and
// layout places it at the marquee's content box plus the offsets the marquee keeps.
//
// The motion itself (MarqueeMotion) knows nothing of nodes: given the box and content sizes it
// advances the offsets by behaviour (scroll, slide, alternate) and direction, and counts passes.

#include "document/tree/NodeBlock.h"
#include "platform/framework/LPeriodical.h"

#include <cstdint>

struct MarqueeMotion {
    uint32_t nextStep = 0;  // tick count at which the next step is due
    int32_t interval = 5;   // ticks between steps
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    int32_t x = 0;  // the content's offset from the box's content area
    int32_t y = 0;
    int32_t amount = 6;  // pixels per step
    int32_t loops = -1;  // passes left; -1 without end
    int16_t direction;   // value ids: down, left, right, up
    int16_t behavior;    // value ids: alternate, scroll, slide
    bool newPass = false;

    MarqueeMotion();

    // Whether a step is due at the tick count: later than nextStep, read across the counter's
    // wrap (the ticks since start pass 2^32 after about two years).
    bool IsDue(uint32_t now) const { return int32_t(now - nextStep) > 0; }
    // Whether the motion can go anywhere: a marquee without a positive amount stays put.
    bool CanMove() const { return amount > 0; }
    // One step in a box of content size width x height, the content measured at the start of
    // each pass; false once the last pass has ended (the content stays where it is).
    bool Step(uint32_t now, int32_t width, int32_t height, int32_t measuredWidth, int32_t measuredHeight);
};

class NodeMarquee : public NodeBlock, public LPeriodical {
public:
    explicit NodeMarquee(TreeDocument* document);
    ~NodeMarquee() override;

    void GetHTMLLayoutProperties() override;
    // Wraps the content and starts the motion.
    void Finalize() override;
    void SpendTime(const EventRecord& event) override;

    const MarqueeMotion& GetMotion() const { return mMotion; }

private:
    // Moves the wrapped content to the box's content corner plus the motion's offsets.
    void PlaceContent();

    MarqueeMotion mMotion;
};
