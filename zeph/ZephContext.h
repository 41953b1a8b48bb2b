#pragma once

// Execution contexts: the this object, the variable object and the scope chain of one run of
// code. Contexts form one stack shared by all engines (nested runs of different engines lie
// on it together); every run pops exactly what it pushed.

#include "zeph/Forward.h"
#include "zeph/ZephTypeObject.h"

#include <cstddef>
#include <cstdint>

class ZephContext {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    // A null this object means the engine's global object; a null variable object is replaced
    // by a new plain object without prototype. declaredBits are ORed into every declaration.
    ZephContext(Zeph* engine, ZephTypeObject* thisObject, ZephTypeObject* variableObject, int32_t declaredBits);
    ~ZephContext() {
        // Nodes of the recycler lie above the inline ones, which are then all in use.
        if (mInlineUsed == kInlineScopes && mScopeChain != &mInlineScopes[kInlineScopes - 1]) releaseScopeNodes();
    }
    // A context that lives in its caller's stack frame (a script call's): popping it takes it
    // off the stack of contexts without deleting it.
    void setOnStack() { mOnStack = true; }
    ZephContext(const ZephContext&) = delete;
    ZephContext& operator=(const ZephContext&) = delete;

    // Replaces the variable object and answers the previous one; null changes nothing.
    ZephTypeObject* setVariableObject(ZephTypeObject* object);
    int32_t setVariableAttribute(int32_t bits);
    // Every call pushes its scopes: the inline nodes are taken here.
    void pushScope(ZephTypeObject* object) {
        if (!object) return;
        if (mInlineUsed == kInlineScopes) {
            pushScopeNode(object);
            return;
        }
        ScopeNode* node = &mInlineScopes[mInlineUsed++];
        node->object = object;
        node->next = mScopeChain;
        mScopeChain = node;
        object->gcMark();
    }
    void popScope();
    // Puts to in the place of from in the scope chain.
    void replaceScope(ZephTypeObject* from, ZephTypeObject* to);

    // A new reference whose base is the innermost scope object that has the name (asked
    // through its own HasProperty), or null. A null name is runtime error 14.
    ZephTypeReference* resolveIdentifier(const char* name);

    void gcMark();

    Zeph* getEngine() const { return mEngine; }
    ZephTypeObject* getThisObject() const { return mThisObject; }
    ZephTypeObject* getVariableObject() const { return mVariableObject; }
    int32_t getVariableAttribute() const { return mDeclaredBits; }
    ZephTypeObject* getInnermostScope() const;
    ZephContext* getNext() const { return mNext; }

    struct ScopeNode {
        ZephTypeObject* object;
        ScopeNode* next;
    };
    // The scope chain, innermost first (functions capture it when they are made).
    const ScopeNode* getScopeChain() const { return mScopeChain; }

private:
    friend class ZephContexts;

    void pushScopeNode(ZephTypeObject* object);
    void releaseScopeNodes();

    Zeph* mEngine;
    ZephTypeObject* mThisObject;
    ZephTypeObject* mVariableObject;
    ScopeNode* mScopeChain = nullptr;  // innermost first; the nodes are ours, not the objects
    ZephContext* mNext = nullptr;
    int32_t mDeclaredBits;
    bool mOnStack = false;
    // A call pushes its function's scopes and its activation: most calls' nodes live here.
    static constexpr int32_t kInlineScopes = 4;
    int32_t mInlineUsed = 0;
    ScopeNode mInlineScopes[kInlineScopes];
};

class ZephContexts {
public:
    static inline ZephContext* context = nullptr;  // the top of the stack; null when no code runs

    static void pushContext(ZephContext* newContext) {
        if (!newContext) return;
        newContext->mNext = context;
        context = newContext;
    }
    // Removes the top context and deletes it (unless it lives on the stack).
    static void popContext() {
        ZephContext* top = context;
        if (!top) return;
        context = top->mNext;
        if (!top->mOnStack) delete top;
    }
    // Removes one context wherever it stands (a run of another cooperative thread may have
    // left its own above it) and deletes it (unless it lives on the stack).
    static void removeContext(ZephContext* target) {
        for (ZephContext** link = &context; *link; link = &(*link)->mNext) {
            if (*link == target) {
                *link = target->mNext;
                if (!target->mOnStack) delete target;
                return;
            }
        }
    }
    static void gcMark();
};
