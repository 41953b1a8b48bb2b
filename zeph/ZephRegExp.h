#pragma once

// Script regular expressions: the RegExp object (a callable object that owns a compiled
// pattern and its flags), the RegExp constructor with the static match properties ($1..$9,
// lastMatch, leftContext, ...), the members of RegExp.prototype, and the String.prototype
// methods that work with patterns (match, search, replace, split).
//
// The static match properties are kept as the last match (its subject and indices) on the
// constructor, and their records make their strings when read, so a match costs no strings
// until someone asks for them.

#include "zeph/ZeRegExp.h"
#include "zeph/ZephFunction.h"

#include <memory>
#include <string>

struct ZephWorldFamily;

class ZephRegExp final : public ZephFunction {
public:
    // Builds the object and compiles; a failed compilation leaves its error pending.
    ZephRegExp(Zeph* engine, const char* pattern, const char* flags);
    ~ZephRegExp() override;

    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Replaces the pattern, the flags and their properties; false with an error pending (a
    // SyntaxError exception for bad flags, runtime error 33 for a bad pattern). After a
    // failure the object matches nothing but keeps the properties of its last compilation.
    bool compile(const char* pattern, const char* flags);

    // A match at exactly index (scan false) or the first at index or after it (scan true).
    // On success the static match properties change. False for no match, and also when an
    // error became pending (the run-time limit, or a pattern too complex to finish).
    bool match(ZephTypeString* subject, int32_t index, bool scan, ZeRegExpMatch& result);

    std::string getPatternChar();
    std::string getFlagsChar() const;
    bool isGlobal() const { return mGlobal; }
    const ZeRegExp* program() const { return mProgram.get(); }

    static ZephRegExp* from(ZephValue value);
    // The world's part: the members of RegExp.prototype and the pattern methods of
    // String.prototype; the constructor on the holder of the predefined names.
    static void addPrototypeMembers(Zeph& engine);
    static void addGlobalNames(Zeph& engine, ZephTypeObject* holder);
    static ZephWorldFamily family();

private:
    std::unique_ptr<ZeRegExp> mProgram;
    bool mGlobal = false;
    bool mIgnoreCase = false;
    bool mMultiline = false;
};

class ZephObjRegExp final : public ZephFunction {
public:
    explicit ZephObjRegExp(Zeph* engine);
    ~ZephObjRegExp() override;
    ZephValue Construct(ZephList* arguments, ZephTypeObject* scope) override;
    bool canConstruct() override { return true; }
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // Records a successful match for the static properties.
    void setLastMatch(ZephTypeString* subject, const ZeRegExpMatch& match);
    // The value of a static property (see the kinds in ZephRegExp.cpp).
    ZephValue staticValue(int32_t kind);
    // A static property's record was deleted: the next match puts it back.
    void staticRecordRemoved() { mStaticsComplete = false; }

protected:
    void gcMarkReferences() override;

private:
    ZephTypeString* mSubject = nullptr;
    ZeRegExpMatch mLast;
    bool mStaticsComplete = false;  // every static property's record is in place
};

class ZephRegExpFunction final : public ZephFunction {
public:
    enum : int32_t { kToString = 0, kExec = 1, kTest = 2, kCompile = 3 };

    ZephRegExpFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

    // exec itself, as match, replace and search call it.
    static ZephValue hostFnRegExpExec(Zeph* engine, ZephList* arguments, ZephTypeObject* thisObject);
    // exec's search without its result array: the match and lastIndex as exec leaves them.
    // False with an error pending; found tells whether there was a match.
    static bool execMatch(ZephTypeObject* thisObject, ZephTypeString* subject, ZeRegExpMatch& match, bool& found);

private:
    int32_t mFunctionId;
};

// match, search, replace and split of String.prototype, with the String family's ids.
class ZephStringPatternFunction final : public ZephFunction {
public:
    enum : int32_t { kSplit = 5, kReplace = 11, kMatch = 14, kSearch = 15 };

    ZephStringPatternFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};
