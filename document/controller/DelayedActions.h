#pragma once

// Timers a page holds besides its refresh: the blink timer, which makes blinking text blink
// while the page has any, and the stop a script asked for (window.stop()), carried out by the
// event loop once the script is over. The document owns each and deletes it when the page goes.

#include "foundation/Timeout.h"

class Document;

class BlinkTimer final : public Timeout {
public:
    // Every 50 ticks, the phase turning between shown and hidden; it starts shown.
    explicit BlinkTimer(Document* document);

    void TimeoutAction() override;
    bool IsHiddenPhase() const { return mPhase == 0; }

private:
    Document* mDocument;  // the owner
    unsigned char mPhase = 1;
};

class StopDocumentDelayed final : public Timeout {
public:
    // Idles at once; its action stops the page's loads as the Stop button does.
    explicit StopDocumentDelayed(Document* document);

    void TimeoutAction() override;

private:
    Document* mDocument;  // the owner
};
