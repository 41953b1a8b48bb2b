#pragma once

// Functions written in script. A function keeps its source text (for toString) and the tree
// its body was read into: declared functions and function expressions share the tree of the
// text that holds them; functions made from a body text alone (the Function constructor, the
// built-in script members) read it on their first call, through the parse cache.
//
// A call builds the activation object, puts a new execution context on the stack and runs the
// body's checking pass (its warnings and declarations) and then its executing pass. The
// arguments object is made only when something reads it (the name `arguments`, the function's
// own `arguments`, or `arguments.caller` of a call it made), or when the call ends after a
// function was made that may keep its activation; until then it is the call's frame that knows
// how to make it, and the result is the object an eager call would have made.

#include "zeph/ZeTree.h"
#include "zeph/ZephActivation.h"
#include "zeph/ZephFunction.h"

#include <string>
#include <vector>

struct ZephCallFrame;

class ZephNativeFunction final : public ZephFunction {
public:
    // body is the text from after `)` to the closing `}`; with wrap it is a bare body text
    // that gets braces. The function captures the scope chain of scopeFrom; with none it
    // sees only the global object. With isExpression and a name, the function's own name is
    // bound in a scope object of its own.
    ZephNativeFunction(Zeph* engine, const char* name, const std::vector<std::string>& parameters, const char* body,
                       bool wrap, int32_t line, int32_t column, const char* callID, const ZephContext* scopeFrom,
                       bool isExpression);
    ~ZephNativeFunction() override;

    // The tree the body was read into, shared with the text that declared the function.
    void setTree(ZeTreeRef tree, const ZeFunctionInfo* info);
    // The activation of the call that made the function, where its body finds the locals of
    // the functions around it by depth and slot.
    void setEnclosing(ZephActivation* activation);
    ZephActivation* getEnclosing() const { return mEnclosing; }

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    // Call with count argument values that the caller keeps alive and unchanged for the call
    // (a list's, or an array on its stack, which the collector scans).
    ZephValue callWith(const ZephValue* arguments, int32_t count, ZephTypeObject* thisObject, ZephTypeObject* scope);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    bool isNative() override { return true; }

    void replaceFunctionBody(const char* text, bool wrap);
    ZephTypeString* buildFunctionSource();

    const std::string& getBody() const { return mBody; }
    const std::vector<std::string>& getParameters() const { return mParameters; }
    int32_t getLine() const { return mLine; }
    int32_t getColumn() const { return mColumn; }
    const char* getCallID() const { return mHasCallID ? mCallID.c_str() : nullptr; }
    const ZeTreeRef& getTree() const { return mTree; }
    const ZeFunctionInfo* getInfo() const { return mInfo; }

    // Before text runs in the current context (eval code): when that is a slotted call's, its
    // locals move from slots into an activation of its own, where the text finds them by
    // name. False (runtime error 1 raised) when memory is short.
    static bool spillCurrentCall();

protected:
    void gcMarkReferences() override;

private:
    // A new record in an object known to hold none of that name; false (error 1 raised) when
    // memory is short.
    bool addRecord(ZephTypeObject* object, const char* name, ZephValue value, int32_t attributes);
    // Stores one of the function's own bookkeeping properties (arguments, caller).
    void setOwn(ZephProperty* record, const char* name, ZephValue value);
    // Binding f.arguments and f.caller to a call's frame, and giving back what they were.
    struct OwnRecordsSaved;
    OwnRecordsSaved enterOwnArguments(ZephCallFrame& frame);
    void enterOwnCaller(const OwnRecordsSaved& saved, ZephCallFrame& frame, ZephValue callerFunction);
    void leaveOwnRecords(const OwnRecordsSaved& saved);

    friend struct ZephCallFrame;

    std::string mBody;
    std::string mCallID;
    bool mHasCallID;
    std::vector<std::string> mParameters;
    int32_t mLine;
    int32_t mColumn;
    ZeTreeRef mTree;                        // null until the body has been read
    const ZeFunctionInfo* mInfo = nullptr;  // owned by mTree
    ZephActivation* mEnclosing = nullptr;
    ZephProperty* mOwnArguments = nullptr;  // the own `arguments` and `caller` (DontDelete)
    ZephProperty* mOwnCaller = nullptr;     // bound to the innermost running call's frame
};

// A function bound to an extra scope object, put between the activation and the function's
// own scope chain when it runs.
class ZephClosure final : public ZephTypeObject {
public:
    ZephClosure(Zeph* engine, ZephTypeObject* function, ZephTypeObject* scope);

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;
    // Call with count argument values that the caller keeps alive and unchanged for the call
    // (a list's, or an array on its stack, which the collector scans).
    ZephValue callWith(const ZephValue* arguments, int32_t count, ZephTypeObject* thisObject, ZephTypeObject* scope);
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canCall() override;
    bool canConstruct() override;

protected:
    void gcMarkReferences() override;

private:
    ZephTypeObject* mFunction;
    ZephTypeObject* mScope;
};
