// One evaluation run of an engine outside a page's script run (the proxy evaluator, the
// inspector, Java calling into a page's script): the engine is the active one and counts as
// running, with no call id and a context on its global object; the previous engine and call id
// come back when the run ends, however it ends. An evaluation starts without an error; Java's
// entries keep the state they find (the bridge checks it on the way in).

#pragma once

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephProperty.h"

class StZephRun {
public:
    enum class Errors { Clear, Keep };

    // variableAttributes are those of the variables the run declares.
    explicit StZephRun(Zeph* engine, int32_t variableAttributes = prDontDelete, Errors errors = Errors::Clear)
        : mEngine(engine),
          mPreviousEngine(ZephControl::setActiveDocument(engine)),
          mPreviousCallID(ZephControl::setCallID(nullptr)) {
        ++engine->runDepth;
        ++Zeph::anyActive;
        ++Zeph::activeOnThisThread;
        if (errors == Errors::Clear) ZephErrors::resetError();
        mContext = new ZephContext(engine, engine->globalObject, engine->globalObject, variableAttributes);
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
