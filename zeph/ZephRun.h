// One evaluation run of an engine outside a page's script run (the proxy evaluator, the
// inspector): the engine is the active one and counts as running, with no call id and a context
// on its global object; the previous engine and call id come back when the run ends, however it
// ends.

#pragma once

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephProperty.h"

class StZephRun {
public:
    explicit StZephRun(Zeph* engine)
        : mEngine(engine),
          mPreviousEngine(ZephControl::setActiveDocument(engine)),
          mPreviousCallID(ZephControl::setCallID(nullptr)) {
        ++engine->runDepth;
        ++Zeph::anyActive;
        ++Zeph::activeOnThisThread;
        ZephErrors::resetError();
        mContext = new ZephContext(engine, engine->globalObject, engine->globalObject, prDontDelete);
        if (mContext) {
            mContext->pushScope(engine->globalObject);
            ZephContexts::pushContext(mContext);
        }
    }
    ~StZephRun() {
        if (mContext) ZephContexts::removeContext(mContext);
        --mEngine->runDepth;
        --Zeph::anyActive;
        --Zeph::activeOnThisThread;
        ZephControl::setCallID(mPreviousCallID);
        ZephControl::setActiveDocument(mPreviousEngine);
    }
    StZephRun(const StZephRun&) = delete;
    StZephRun& operator=(const StZephRun&) = delete;

private:
    Zeph* mEngine;
    Zeph* mPreviousEngine;
    const char* mPreviousCallID;
    ZephContext* mContext = nullptr;
};
