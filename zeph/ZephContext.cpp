/*
 * Keeps the state a script call runs with: its this object, its variable object and a linked chain
 * of scope objects, innermost first. Names are resolved by walking that chain, which pushes and
 * pops change at its head. Contexts and pushed scope nodes take their memory from two free lists,
 * while some nodes sit inside the context itself and must not go to those lists. Objects are
 * marked for the collector as they are stored, and again for each context on the list when
 * ZephContexts marks.
 */
#include "zeph/ZephContext.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephType.h"
#include "zeph/ZephTypeObject.h"

#include <new>

namespace {

// Every call makes a context and a scope node per scope object and drops them when it
// returns: blocks of both sizes are kept for the next call instead of going back to malloc.
class Recycler {
public:
    explicit Recycler(std::size_t size) : mSize(size) {}
    void* take() {
        if (!mFree) return ::operator new(mSize);
        Block* block = mFree;
        mFree = block->next;
        --mCount;
        return block;
    }
    // The free-list link is written over the start of the block, so whatever lived there must be
    // finished with. At 4096 kept blocks the next one goes back to the heap, which bounds the
    // list.
    void give(void* memory) {
        if (mCount == kKept) {
            ::operator delete(memory);
            return;
        }
        mFree = new (memory) Block{mFree};
        ++mCount;
    }

private:
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kKept = 4096;  // the deepest recursion worth keeping for
    std::size_t mSize;
    Block* mFree = nullptr;
    std::size_t mCount = 0;
};

Recycler sContexts(sizeof(ZephContext));
Recycler sScopeNodes(sizeof(ZephContext::ScopeNode));

}  // namespace

void* ZephContext::operator new(std::size_t) { return sContexts.take(); }

void ZephContext::operator delete(void* block) { sContexts.give(block); }

ZephContext::ZephContext(Zeph* engine, ZephTypeObject* thisObject, ZephTypeObject* variableObject, int32_t declaredBits)
    : mEngine(engine),
      mThisObject(thisObject ? thisObject : engine->globalObject),
      mVariableObject(variableObject),
      mDeclaredBits(declaredBits) {
    if (!mVariableObject) mVariableObject = new ZephTypeObject(engine, nullptr);
    mEngine->gcReached = 1;
    if (mThisObject) mThisObject->gcMark();
    if (mVariableObject) mVariableObject->gcMark();
}

void ZephContext::releaseScopeNodes() {
    for (ScopeNode* node = mScopeChain; node;) {
        // Read before give(), which overwrites the node with its own link.
        ScopeNode* next = node->next;
        bool inlineNode = false;
        for (const ScopeNode& own : mInlineScopes) inlineNode = inlineNode || node == &own;
        if (!inlineNode) sScopeNodes.give(node);
        node = next;
    }
}

// Null changes nothing and returns the current object; otherwise the previous one comes back, so a
// caller can restore it later.
ZephTypeObject* ZephContext::setVariableObject(ZephTypeObject* object) {
    if (!object) return mVariableObject;
    ZephTypeObject* previous = mVariableObject;
    mVariableObject = object;
    object->gcMark();
    return previous;
}

int32_t ZephContext::setVariableAttribute(int32_t bits) {
    const int32_t previous = mDeclaredBits;
    mDeclaredBits = bits;
    return previous;
}

void ZephContext::pushScopeNode(ZephTypeObject* object) {
    mScopeChain = new (sScopeNodes.take()) ScopeNode{object, mScopeChain};
    object->gcMark();
}

void ZephContext::popScope() {
    if (!mScopeChain) return;
    ScopeNode* node = mScopeChain;
    mScopeChain = node->next;
    // Nodes are popped in the reverse order of their pushes: the inline ones go last.
    if (mInlineUsed > 0 && node == &mInlineScopes[mInlineUsed - 1])
        --mInlineUsed;
    else
        sScopeNodes.give(node);
}

// Goes on after a match, so an object pushed twice is replaced in both nodes.
void ZephContext::replaceScope(ZephTypeObject* from, ZephTypeObject* to) {
    for (ScopeNode* node = mScopeChain; node; node = node->next) {
        if (node->object == from) {
            node->object = to;
            to->gcMark();
        }
    }
}

ZephTypeObject* ZephContext::getInnermostScope() const { return mScopeChain ? mScopeChain->object : nullptr; }

// The first scope that has the name, inherited properties included, becomes the base. A name found
// nowhere still gives a reference, with a null base; a null result means an error was raised.
ZephTypeReference* ZephContext::resolveIdentifier(const char* name) {
    if (!name) {
        ZephErrors::throwRuntimeError(14);
        return nullptr;
    }
    ZephTypeObject* base = nullptr;
    for (ScopeNode* node = mScopeChain; node; node = node->next) {
        // Host objects answer for themselves: asked through the virtual HasProperty.
        if (node->object->HasProperty(name, false)) {
            base = node->object;
            break;
        }
        // A false answer may come from a failed lookup, and going outward then could bind the name
        // to the wrong scope.
        if (ZephErrors::isError()) return nullptr;
    }
    return new ZephTypeReference(mEngine, base, name);
}

void ZephContext::gcMark() {
    mEngine->gcReached = 1;
    if (mThisObject) mThisObject->gcMark();
    if (mVariableObject) mVariableObject->gcMark();
    for (ScopeNode* node = mScopeChain; node; node = node->next) node->object->gcMark();
}

// Callers' contexts are marked too, not just the current one, as their objects are still in use.
void ZephContexts::gcMark() {
    for (ZephContext* c = context; c; c = c->mNext) c->gcMark();
}
