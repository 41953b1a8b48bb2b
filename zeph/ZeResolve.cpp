// Name resolution of a tree just read (ZeResolveNames): which functions keep their locals in
// slots, and which identifiers read them by (depth, slot).
//
// Each identifier is looked up outwards through what encloses it lexically, as the scope chain
// will hold it at run time: catch clauses (their object holds the caught name), functions
// (their activation holds the parameters, variables, functions and `arguments`) and the own
// name of a named function expression (a scope object of its own). A function with `with` or
// `eval` may hold more names than it declares: a lookup that passes one must go by name, so
// the function where such a lookup ends keeps its locals as named records.

#include "zeph/ZeTree.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephProperty.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Slots live on the machine stack during a call of a function no inner function reads.
constexpr size_t kMaxSlots = 256;

struct Level {
    ZeFunctionInfo* info = nullptr;
    Level* parent = nullptr;
    bool candidate = false;   // can have slots as far as its own body tells
    bool dynamic = false;     // `with` or `eval`: its scope may hold names it does not declare
    bool evals = false;       // names `eval`: the text it runs may name any local around it
    bool needsNames = false;  // a lookup by name ends here
    bool heap = false;
    // Declared names and their slots; `arguments` and constants have none (-1).
    std::unordered_map<std::string, int32_t> names;
    std::vector<std::string> order;
};

struct Entry {
    enum Kind { Catch, OwnName, Function } kind;
    const std::string* name;  // Catch, OwnName
    Level* level;             // Function
};

struct Use {
    ZeNode* node;
    Level* from;
    Level* found;
    int32_t depth;
    bool dynamic;  // the lookup passed a scope that may hold names it does not declare
};

class Resolver {
public:
    void function(ZeFunctionInfo* info, const std::string* ownName, bool knownParameters);
    void finish();
    // The walk recurses as deep as the tree (which the parser bounds); the stack guard covers
    // a text read inside a run near the bottom of the stack.
    bool stopped() const { return mStopped; }

private:
    void walk(ZeNode* n, Level* level);
    void use(ZeNode* n, Level* level);
    static void scan(const ZeNode* n, Level& level);
    static void declare(Level& level, const std::string& name, bool slot);

    std::deque<Level> mLevels;
    std::vector<Entry> mChain;
    std::vector<Use> mUses;
    bool mStopped = false;
};

void Resolver::declare(Level& level, const std::string& name, bool slot) {
    auto [at, added] = level.names.emplace(name, -1);
    if (slot && at->second < 0) {
        at->second = int32_t(level.order.size());
        level.order.push_back(name);
    }
}

// The body's own conditions (nested functions are levels of their own).
void Resolver::scan(const ZeNode* n, Level& level) {
    if (!n) return;
    switch (n->kind) {
        case ZeNodeKind::With: level.dynamic = true; break;
        case ZeNodeKind::Identifier:
        case ZeNodeKind::VarDecl:
            if (n->text == "eval")
                level.evals = true;
            else if (n->text == "arguments")
                level.candidate = false;  // the arguments object shares the parameters by name
            break;
        case ZeNodeKind::Member:
            // o.eval(...) may be the global eval, which runs in the caller's scope.
            if (n->text == "eval") level.evals = true;
            break;
        case ZeNodeKind::FunctionDecl:
        case ZeNodeKind::FunctionExpression: return;
        default: break;
    }
    for (const ZeNode* child : {n->a, n->b, n->c, n->d}) scan(child, level);
    for (const ZeNode* child : n->list) scan(child, level);
}

void Resolver::function(ZeFunctionInfo* info, const std::string* ownName, bool knownParameters) {
    Level* parent = nullptr;
    for (auto it = mChain.rbegin(); it != mChain.rend() && !parent; ++it) {
        if (it->kind == Entry::Function) parent = it->level;
    }
    Level& level = mLevels.emplace_back();
    level.info = info;
    level.parent = parent;
    level.candidate = knownParameters;
    for (const std::string& parameter : info->parameters) {
        if (parameter == "arguments" || parameter == "eval" || level.names.count(parameter)) level.candidate = false;
        declare(level, parameter, true);
    }
    for (const ZeHoist& item : info->hoists) {
        const ZeNode* n = item.node;
        const bool constant = n->kind == ZeNodeKind::VarDecl && n->op != prVar;
        const std::string& name = n->kind == ZeNodeKind::VarDecl ? n->text : n->function->name;
        if (constant || name == "arguments" || name == "eval") level.candidate = false;
        declare(level, name, !constant);
    }
    declare(level, "arguments", false);
    if (level.order.size() > kMaxSlots) level.candidate = false;
    scan(info->body, level);
    if (level.evals) {
        level.dynamic = true;
        for (Level* around = parent; around; around = around->parent) around->needsNames = true;
    }
    if (level.dynamic) level.candidate = false;

    if (ownName) mChain.push_back({Entry::OwnName, ownName, nullptr});
    mChain.push_back({Entry::Function, nullptr, &level});
    walk(info->body, &level);
    mChain.pop_back();
    if (ownName) mChain.pop_back();
}

void Resolver::walk(ZeNode* n, Level* level) {
    if (!n || mStopped) return;
    if (ZephErrors::isStackTooLow()) {
        mStopped = true;
        return;
    }
    switch (n->kind) {
        case ZeNodeKind::Identifier:
        case ZeNodeKind::VarDecl: use(n, level); break;
        case ZeNodeKind::Catch:
            mChain.push_back({Entry::Catch, &n->text, nullptr});
            walk(n->a, level);
            walk(n->b, level);
            mChain.pop_back();
            return;
        case ZeNodeKind::FunctionExpression:
            function(n->function, n->function->hasName ? &n->function->name : nullptr, true);
            return;
        case ZeNodeKind::FunctionDecl: {
            // Declarations are made when the call starts, outside any catch clause of the body.
            std::vector<Entry> clauses;
            while (!mChain.empty() && mChain.back().kind != Entry::Function) {
                clauses.push_back(mChain.back());
                mChain.pop_back();
            }
            function(n->function, nullptr, true);
            mChain.insert(mChain.end(), clauses.rbegin(), clauses.rend());
            return;
        }
        default: break;
    }
    for (ZeNode* child : {n->a, n->b, n->c, n->d}) walk(child, level);
    for (ZeNode* child : n->list) walk(child, level);
}

void Resolver::use(ZeNode* n, Level* level) {
    int32_t depth = 0;
    bool dynamic = false;
    for (auto it = mChain.rbegin(); it != mChain.rend(); ++it) {
        if (it->kind != Entry::Function) {
            if (*it->name == n->text) return;  // the catch or own-name object answers, by name
            continue;
        }
        Level* at = it->level;
        if (at->names.count(n->text)) {
            mUses.push_back({n, level, at, depth, dynamic});
            return;
        }
        dynamic = dynamic || at->dynamic;
        ++depth;
    }
}

void Resolver::finish() {
    for (const Use& u : mUses) {
        if (u.dynamic) u.found->needsNames = true;
    }
    auto slotted = [](const Level* level) { return level->candidate && !level->needsNames; };
    for (const Use& u : mUses) {
        if (u.dynamic || !slotted(u.found)) continue;
        const int32_t slot = u.found->names.at(u.node->text);
        if (slot < 0) continue;
        u.node->slot = slot;
        u.node->depth = u.depth;
        // Read and written by the evaluator without asking where the slots are.
        if (u.depth == 0 && u.node->kind == ZeNodeKind::Identifier) u.node->flags |= zfLocal;
        // Every call between needs its activation on the heap, linked to the next one out.
        if (u.depth > 0) {
            for (Level* at = u.from->parent; at; at = at->parent) {
                at->heap = true;
                if (at == u.found) break;
            }
        }
    }
    for (Level& level : mLevels) {
        if (!slotted(&level)) continue;
        ZeFunctionInfo* info = level.info;
        for (const ZeHoist& item : info->hoists) {
            if (item.node->kind == ZeNodeKind::FunctionDecl)
                const_cast<ZeNode*>(item.node)->slot = level.names.at(item.node->function->name);
        }
        info->slotNames = std::move(level.order);
        info->slotted = true;
        info->heapSlots = level.heap;
    }
}

// The top-level elements of a program, outside any function.
void WalkProgram(Resolver& resolver, ZeNode* n) {
    if (!n || resolver.stopped()) return;
    if (n->kind == ZeNodeKind::FunctionDecl || n->kind == ZeNodeKind::FunctionExpression) {
        const bool named = n->kind == ZeNodeKind::FunctionExpression && n->function->hasName;
        resolver.function(n->function, named ? &n->function->name : nullptr, true);
        return;
    }
    for (ZeNode* child : {n->a, n->b, n->c, n->d}) WalkProgram(resolver, child);
    for (ZeNode* child : n->list) WalkProgram(resolver, child);
}

}  // namespace

bool ZeResolveNames(ZeTree& tree) {
    Resolver resolver;
    if (tree.bodyInfo) {
        // A body given as text: its parameters are not in the tree, so it keeps named records.
        if (tree.bodyInfo->body) resolver.function(tree.bodyInfo, nullptr, false);
    } else {
        for (ZeNode* element : tree.elements) WalkProgram(resolver, element);
    }
    if (resolver.stopped()) return false;
    resolver.finish();
    return true;
}
