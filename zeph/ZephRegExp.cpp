/*
 * Gives scripts the RegExp objects, their constructor with its static match properties, and
 * String's split, replace, match and search, all on top of the ZeRegExp matcher. compile turns a
 * pattern into a program; execMatch applies the lastIndex rules and calls match, which runs the
 * program and hands a successful result to the RegExp constructor, whose properties make their
 * strings when read. exec and the other string methods go through execMatch, while split calls
 * match directly and leaves lastIndex alone. A null value or a false result can mean a pending
 * error, so callers test isError before they treat it as no match.
 */
#include "zeph/ZephRegExp.h"

#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephObjectFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

#include <cstring>
#include <string>

namespace {

// Scripts may write lastIndex but neither delete nor enumerate it.
constexpr int32_t kLastIndexAttributes = prDontEnum | prDontDelete;
// Read-only for scripts. compile can still replace these values because it calls Put with false,
// without the CanPut check.
constexpr int32_t kSourceAttributes = prReadOnly | prDontEnum | prDontDelete;

// The static match properties of the RegExp constructor, by kind.
enum StaticKind : int32_t {
    kDollar1 = 0,  // .. kDollar1 + 8 for $9
    kLastParen = 9,
    kDollarPlus = 10,
    kLastMatch = 11,
    kDollarAmp = 12,
    kLeftContext = 13,
    kDollarBacktick = 14,
    kRightContext = 15,
    kDollarQuote = 16,
    // The number of kinds, which sizes kStaticNames and bounds the loops over it.
    kStaticCount = 17,
};

// Indexed by StaticKind, so both must be changed together: entry 12, kDollarAmp, is "$&", and
// entries 0 to 8 are the groups 1 to 9.
const char* const kStaticNames[kStaticCount] = {
    "$1",        "$2", "$3",        "$4", "$5",          "$6", "$7",           "$8", "$9",
    "lastParen", "$+", "lastMatch", "$&", "leftContext", "$`", "rightContext", "$'",
};

ZephTypeString* NewString(Zeph* engine, const char16_t* units, int32_t length) {
    return ZephGlobals::copyString(engine, units, length);
}

ZephTypeString* NewString(Zeph* engine, const std::u16string& text) {
    return ZephGlobals::copyString(engine, text.data(), int32_t(text.size()));
}

// The engine a long match polls: the one running now.
Zeph* RunningEngine(Zeph* fallback) { return ZephControl::activeDocument ? ZephControl::activeDocument : fallback; }

// The context must be the engine that match puts into its ZeRegExpPoll; it is cast back here
// unchecked.
bool PollEngine(void* context) { return static_cast<Zeph*>(context)->checkTimeoutNow(); }

// A static match property: its value is made from the constructor's last match when read.
class ZephRegExpStaticProperty final : public ZephProperty {
public:
    // The stored value stays undefined, as getValue computes the real one. The attributes leave
    // out prDontDelete, so a script can delete the record.
    ZephRegExpStaticProperty(const char* name, ZephObjRegExp* owner, int32_t kind)
        : ZephProperty(name, ZephGlobals::globalUndefined, prReadOnly | prDontEnum), mOwner(owner), mKind(kind) {}
    // Tells the owner that a record is gone, so that the next setLastMatch looks for missing ones
    // again.
    ~ZephRegExpStaticProperty() override {
        if (mOwner) mOwner->staticRecordRemoved();
    }
    ZephValue getValue() override { return mOwner ? mOwner->staticValue(mKind) : ZephGlobals::globalUndefined; }
    // Only a match changes it.
    void setValue(ZephValue) override {}
    // Called while the owner is being destroyed. Records that die after that must not call back
    // into it.
    void detach() { mOwner = nullptr; }

private:
    ZephObjRegExp* mOwner;  // the object that holds this record; null once it is going away
    int32_t mKind;
};

// Declared ahead because ZephRegExp::match needs it when the constructor has been replaced.
ZephValue StaticValue(Zeph* engine, ZephTypeString* subject, const ZeRegExpMatch& match, int32_t kind);

// The argument as a pattern text (8-bit, characters beyond 255 as \uXXXX).
bool ToPatternText(ZephValue value, std::string& text) {
    // The conversion can run script and fail. The copy is freed on both paths, and text is changed
    // only on success.
    char* chars = value.toCharArray();
    if (!chars || ZephErrors::isError()) {
        ZephMemory::freeChar(chars);
        return false;
    }
    text = chars;
    ZephMemory::freeChar(chars);
    return true;
}

// ToString of the this value; a String object gives its own value directly.
ZephTypeString* ThisString(ZephTypeObject* thisObject) {
    // Taking the stored value avoids calling a toString that a script may have put on the String
    // object.
    if (thisObject->getClass() == zcString && thisObject->getPrimitiveValue().isString())
        return thisObject->getPrimitiveValue().asString();
    return ZephValue(thisObject).ToString();
}

ZephArray* NewArray(Zeph* engine) {
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    if (!array) ZephErrors::messageRuntimeError(1);
    return array;
}

void SetLastIndex(ZephTypeObject* object, double value) {
    // The result of Put is not reported here: callers that go on using the object test isError
    // afterwards.
    object->Put("lastIndex", ZephGlobals::getNumber(object->getEngine(), value), kLastIndexAttributes, false);
}

// Reads lastIndex with ToInteger, as the language does: a value of 2^32 or more stays past
// every text instead of wrapping to a small index. False with an error pending.
bool ReadLastIndex(ZephTypeObject* re, double& lastIndex) {
    // Both the read and the conversion can run script. The number may come out negative or far too
    // large, so the caller checks its range before making it an int32_t.
    ZephValue value = re->Get("lastIndex");
    if (!value || ZephErrors::isError()) return false;
    ZephValue integer = value.ToInteger(0);
    if (!integer || ZephErrors::isError()) return false;
    lastIndex = integer.toNumValue();
    return true;
}

}  // namespace

// ---- ZephRegExp ----

ZephRegExp::ZephRegExp(Zeph* engine, const char* pattern, const char* flags)
    : ZephFunction(engine, "", engine->prototypes[kProtoRegExp], 1) {
    // The class is what from tests before its cast, so it is set first. A constructor cannot
    // return a failure: when compile fails, an error is pending and whoever made the object must
    // test isError.
    setClass(zcRegExp);
    compile(pattern, flags);
}

ZephRegExp::~ZephRegExp() = default;

ZephRegExp* ZephRegExp::from(ZephValue value) {
    ZephTypeObject* object = value.asObject();
    // The cast relies on the class mark alone, so nothing but a ZephRegExp may carry zcRegExp.
    return object && object->getClass() == zcRegExp ? static_cast<ZephRegExp*>(object) : nullptr;
}

bool ZephRegExp::compile(const char* pattern, const char* flags) {
    // The old program and flags go first, so after a bad flag or a syntax error the object matches
    // nothing instead of keeping its former pattern.
    mProgram.reset();
    mGlobal = mIgnoreCase = mMultiline = false;
    // Collected in locals and copied to the members only once the pattern has compiled, so the
    // members never describe a program that does not exist.
    bool global = false, ignoreCase = false, multiline = false;
    for (const char* f = flags; f && *f; ++f) {
        bool* flag = *f == 'g' ? &global : *f == 'i' ? &ignoreCase : *f == 'm' ? &multiline : nullptr;
        // An unknown letter and a repeated one are both syntax errors: in "gig" the second g finds
        // global already set. Null flags and empty flags mean the same.
        if (!flag || *flag) {
            Zeph* engine = getEngine();
            ZephNativeError* error =
                ZephNativeError::createException(engine, engine->prototypes[kProtoSyntaxError], nullptr, nullptr);
            if (!error)
                ZephErrors::messageRuntimeError(1);
            else
                ZephErrors::throwException(error);
            return false;
        }
        *flag = true;
    }
    auto program = std::make_unique<ZeRegExp>(pattern ? pattern : "", ignoreCase, multiline);
    if (const ZeRegExpSyntaxError* error = program->error()) {
        // The stack guard's fatal error may have stopped the compiler: it stands.
        if (!ZephErrors::isError())
            ZephErrors::throwRuntimeError(33, error->hasArgument ? error->rest.c_str() : nullptr);
        return false;
    }
    mProgram = std::move(program);
    mGlobal = global;
    mIgnoreCase = ignoreCase;
    mMultiline = multiline;
    Zeph* engine = getEngine();
    // The properties are written after the program is in place. They are what scripts see, while
    // matching uses the program and the members.
    ZephTypeString* source = ZephGlobals::getString(engine, pattern ? pattern : "");
    if (!source) return false;
    Put("source", source, kSourceAttributes, false);
    Put("global", ZephValue::boolean(global), kSourceAttributes, false);
    Put("ignoreCase", ZephValue::boolean(ignoreCase), kSourceAttributes, false);
    Put("multiline", ZephValue::boolean(multiline), kSourceAttributes, false);
    // A recompiled expression starts again at the beginning of the next text.
    SetLastIndex(this, 0);
    return !ZephErrors::isError();
}

std::string ZephRegExp::getPatternChar() {
    // Read back from the source property, the one place where the pattern text is kept. An
    // unreadable or non-string source gives an empty pattern.
    ZephValue source = Get("source");
    std::string text;
    if (source && source.isString()) ToPatternText(source, text);
    return text;
}

std::string ZephRegExp::getFlagsChar() const {
    std::string flags;
    // The letters come out in the fixed order g, i, m, so an expression made with "mig" gives
    // "gim".
    if (mGlobal) flags += 'g';
    if (mIgnoreCase) flags += 'i';
    if (mMultiline) flags += 'm';
    return flags;
}

bool ZephRegExp::match(ZephTypeString* subject, int32_t index, bool scan, ZeRegExpMatch& result) {
    // The index must lie between 0 and the subject's length. With scan the program looks for the
    // first match at or after it, without scan a match must begin exactly there. False stands both
    // for no match and for an error, which callers tell apart by isError. An object whose compile
    // failed has no program and never matches.
    if (!mProgram) return false;
    Zeph* engine = getEngine();
    const ZeRegExpPoll poll{PollEngine, RunningEngine(engine)};
    const char16_t* units = subject->getUnicode();
    const int32_t length = subject->getLength();
    const ZeRegExpOutcome outcome = scan ? mProgram->search(units, length, index, result, poll)
                                         : mProgram->matchAt(units, length, index, result, poll);
    switch (outcome) {
        case ZeRegExpOutcome::kMatched: break;
        case ZeRegExpOutcome::kNoMatch: return false;
        case ZeRegExpOutcome::kStopped:
            // The user stopped the script: its error is pending already.
            if (!ZephErrors::isError()) ZephErrors::messageRuntimeError(19);
            return false;
        // Giving up is an error rather than a mismatch, so a script does not take the wrong
        // branch.
        case ZeRegExpOutcome::kTooComplex: ZephErrors::messageRuntimeError(30); return false;
    }
    // Looked up by name at each match, because a script can assign something else to RegExp. It is
    // the expression's own engine that is asked, not the one now running.
    ZephValue holder = engine->globalObject ? engine->globalObject->Get("RegExp") : ZephValue();
    if (!holder || ZephErrors::isError()) return false;
    ZephTypeObject* statics = holder.asObject();
    // RegExp is no longer an object, so there is nowhere to record the match, but the match itself
    // stands.
    if (!statics) return true;
    if (auto* constructor = dynamic_cast<ZephObjRegExp*>(statics)) {
        constructor->setLastMatch(subject, result);
        return true;
    }
    // Someone replaced the constructor: its stand-in gets the texts themselves.
    for (int32_t kind = 0; kind < kStaticCount; ++kind) {
        ZephValue value = StaticValue(engine, subject, result, kind);
        if (!value) return false;
        statics->Put(kStaticNames[kind], value, prReadOnly | prDontEnum, false);
    }
    return !ZephErrors::isError();
}

ZephValue ZephRegExp::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    ZephList empty(getEngine());
    // Goes through the exec property instead of calling the native function, so an exec replaced
    // by a script is honoured. A missing argument list becomes an empty one, for which the native
    // exec reads RegExp.input.
    ZephValue result = invokeMethod("exec", arguments ? arguments : &empty);
    return result;
}

// ---- The constructor and the static properties ----

ZephObjRegExp::ZephObjRegExp(Zeph* engine) : ZephFunction(engine, "RegExp", nullptr, 2) {
    Put("prototype", engine->prototypes[kProtoRegExp], prReadOnly | prDontEnum | prDontDelete, false);
    // What exec matches against when it is called without an argument.
    Put("input", ZephGlobals::globalEmptyString, prDontEnum, false);
}

ZephObjRegExp::~ZephObjRegExp() {
    // The records outlive this destructor's body, and their own destructors call the owner unless
    // they are detached. The dynamic_cast skips an ordinary property that a script put under one
    // of these names.
    for (const char* name : kStaticNames) {
        if (auto* record = dynamic_cast<ZephRegExpStaticProperty*>(findProperty(name))) record->detach();
    }
}

void ZephObjRegExp::setLastMatch(ZephTypeString* subject, const ZeRegExpMatch& match) {
    // Keeps just the subject and the offsets, so a match costs no strings until a script reads a
    // property. The offsets are valid for this subject alone, so the two are always replaced
    // together.
    mSubject = subject;
    mLast = match;
    if (mStaticsComplete) return;
    // The records appear at the first match, and come back after a script deleted them.
    mStaticsComplete = true;
    // The flag is set before the loop because deleting a record that could not be added reports to
    // staticRecordRemoved; setting it afterwards would overwrite that and the record would not be
    // tried again.
    for (int32_t kind = 0; kind < kStaticCount; ++kind) {
        // A property already there, be it a record or a script's own, is kept.
        if (!findProperty(kStaticNames[kind])) {
            auto* record = new ZephRegExpStaticProperty(kStaticNames[kind], this, kind);
            if (!record || !addProperty(record)) delete record;
        }
    }
}

ZephValue ZephObjRegExp::staticValue(int32_t kind) {
    if (!mSubject) return ZephGlobals::globalUndefined;
    return StaticValue(getEngine(), mSubject, mLast, kind);
}

namespace {

ZephValue StaticValue(Zeph* engine, ZephTypeString* subject, const ZeRegExpMatch& mLast, int32_t kind) {
    const char16_t* units = subject->getUnicode();
    // The captures hold a start and an end for each group, so half their number is the group
    // count.
    const int32_t captureCount = int32_t(mLast.captures.size() / 2);
    switch (kind) {
        case kLastParen:
        case kDollarPlus:
            // Takes the last group of the pattern, not the last one that matched. For /(a)|(b)/ on
            // "a" group 2 took no part, so lastParen is undefined while $2 is an empty string.
            if (captureCount == 0 || !mLast.participated(captureCount)) return ZephGlobals::globalUndefined;
            return NewString(engine, units + mLast.captureStart(captureCount),
                             mLast.captureEnd(captureCount) - mLast.captureStart(captureCount));
        case kLastMatch:
        case kDollarAmp: return NewString(engine, units + mLast.start, mLast.end - mLast.start);
        case kLeftContext:
        // With the match [2, 3) in "xabcy", the left context is the first 2 units, "xa", and the
        // right context the 5 - 3 = 2 units from 3, "cy".
        case kDollarBacktick: return NewString(engine, units, mLast.start);
        case kRightContext:
        case kDollarQuote: return NewString(engine, units + mLast.end, subject->getLength() - mLast.end);
        default: {
            // Kind 0 is group 1. A group the pattern does not have reads as an empty string, as
            // does one that took no part.
            const int32_t group = kind - kDollar1 + 1;
            if (group > captureCount || !mLast.participated(group)) return ZephGlobals::globalEmptyString;
            return NewString(engine, units + mLast.captureStart(group),
                             mLast.captureEnd(group) - mLast.captureStart(group));
        }
    }
}

}  // namespace

void ZephObjRegExp::gcMarkReferences() {
    ZephFunction::gcMarkReferences();
    // mSubject is a bare pointer and may be the last reference to the text. Unmarked, it could be
    // collected while the static properties still read from it.
    if (mSubject) mSubject->gcMark();
}

ZephValue ZephObjRegExp::Construct(ZephList* arguments, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = arguments ? arguments->getCount() : 0;
    ZephValue first = count > 0 ? arguments->getValue(0) : ZephValue();
    ZephValue second = count > 1 ? arguments->getValue(1) : ZephValue();
    // A flags argument given as undefined counts as missing.
    const bool noFlags = !second || second.getType() == zeUndefined;
    std::string pattern, flags;
    if (ZephRegExp* source = first ? ZephRegExp::from(first) : nullptr) {
        // An existing expression brings its own flags, so giving others with it is a TypeError.
        // Without them the result is a new object with the same pattern and flags, whose lastIndex
        // starts at 0.
        if (!noFlags) {
            ZephNativeError* error =
                ZephNativeError::createException(engine, engine->prototypes[kProtoTypeError], nullptr, nullptr);
            if (!error)
                ZephErrors::messageRuntimeError(1);
            else
                ZephErrors::throwException(error);
            return nullptr;
        }
        pattern = source->getPatternChar();
        flags = source->getFlagsChar();
    } else {
        // A missing or undefined pattern leaves the text empty instead of becoming "undefined".
        if (first && first.getType() != zeUndefined && !ToPatternText(first, pattern)) return nullptr;
        if (!noFlags && !ToPatternText(second, flags)) return nullptr;
    }
    auto* re = new ZephRegExp(engine, pattern.c_str(), noFlags && flags.empty() ? nullptr : flags.c_str());
    if (!re) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // A failed compile shows only as a pending error, so the object is not handed out.
    if (ZephErrors::isError()) return nullptr;
    return re;
}

ZephValue ZephObjRegExp::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject* scope) {
    const int32_t count = arguments ? arguments->getCount() : 0;
    if (count > 0 && ZephRegExp::from(arguments->getValue(0))) {
        ZephValue second = count > 1 ? arguments->getValue(1) : ZephValue();
        // Called as a function with an expression and no flags, RegExp returns that same object;
        // new RegExp would make a copy. Other calls behave like Construct.
        if (!second || second.getType() == zeUndefined) return arguments->getValue(0);
    }
    return Construct(arguments, scope);
}

// ---- RegExp.prototype ----

ZephRegExpFunction::ZephRegExpFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

bool ZephRegExpFunction::execMatch(ZephTypeObject* thisObject, ZephTypeString* s, ZeRegExpMatch& match, bool& found) {
    found = false;
    double lastIndex = 0;
    // lastIndex is read and converted even when the expression is not global and ignores it,
    // because the conversion can run script or fail. The return value speaks of errors only;
    // whether there was a match is in found.
    if (!ReadLastIndex(thisObject, lastIndex)) return false;
    ZephRegExp* re = ZephRegExp::from(ZephValue(thisObject));
    const double start = re && !re->isGlobal() ? 0 : lastIndex;
    // The range is tested on the double, before the cast, since a value that does not fit an
    // int32_t would make the cast undefined. A start equal to the length is allowed, so an empty
    // match at the end is found.
    found = re && start >= 0 && start <= s->getLength() && re->match(s, int32_t(start), true, match);
    if (ZephErrors::isError()) return false;
    if (!found) {
        // A failed search starts over next time. With /a/g on "aba" successive calls match at 0
        // and at 2, leaving lastIndex 1 and then 3; the third finds nothing and sets 0.
        SetLastIndex(thisObject, 0);
        return !ZephErrors::isError();
    }
    // A successful match of a non-global expression leaves lastIndex as it was.
    if (re->isGlobal()) SetLastIndex(thisObject, match.end);
    return !ZephErrors::isError();
}

ZephValue ZephRegExpFunction::hostFnRegExpExec(Zeph* engine, ZephList* arguments, ZephTypeObject* thisObject) {
    ZephValue subject;
    if (arguments && arguments->getCount() > 0) {
        subject = arguments->getValue(0);
    } else {
        // Without an argument the subject is the input property of whatever RegExp now names.
        ZephValue holder = engine->globalObject ? engine->globalObject->Get("RegExp") : ZephValue();
        if (!holder || ZephErrors::isError()) return nullptr;
        if (!holder.isObject()) return ZephGlobals::globalUndefined;
        subject = holder.asObject()->Get("input");
        if (!subject || ZephErrors::isError()) return nullptr;
    }
    ZephTypeString* s = subject.ToString();
    if (!s || ZephErrors::isError()) return nullptr;
    ZeRegExpMatch match;
    bool found = false;
    if (!execMatch(thisObject, s, match, found)) return nullptr;
    if (!found) return ZephGlobals::globalNull;
    // Not null here, since execMatch reports a match only for a real expression.
    ZephRegExp* re = ZephRegExp::from(ZephValue(thisObject));
    ZephArray* array = NewArray(engine);
    if (!array) return nullptr;
    const char16_t* units = s->getUnicode();
    ZephTypeString* whole = NewString(engine, units + match.start, match.end - match.start);
    if (!whole) return nullptr;
    array->putIndex(0, whole);
    // Each group of the pattern gets an element, so positions stay equal to group numbers:
    // /(a)|(b)/ on "b" gives "b", undefined, "b".
    const int32_t groups = re->program()->captureCount();
    for (int32_t group = 1; group <= groups; ++group) {
        ZephValue element = ZephGlobals::globalUndefined;
        if (match.participated(group)) {
            element = NewString(engine, units + match.captureStart(group),
                                match.captureEnd(group) - match.captureStart(group));
            if (!element) return nullptr;
        }
        array->putIndex(uint32_t(group), element);
    }
    // Hidden from enumeration, so for-in over the result meets only the match and its groups.
    array->Put("index", ZephGlobals::getInt(engine, match.start), prDontEnum, false);
    array->Put("input", s, prDontEnum, false);
    return ZephErrors::isError() ? ZephValue() : ZephValue(array);
}

ZephValue ZephRegExpFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    switch (mFunctionId) {
        case kToString: {
            ZephRegExp* re = ZephRegExp::from(ZephValue(thisObject));
            // Called on something that is not an expression, toString answers as the one of Object
            // does.
            if (!re) return ZephObjectFunction::hostFnObjToString(engine, thisObject);
            std::string pattern = re->getPatternChar();
            // Two slashes with nothing between them would read as a comment, so an empty pattern
            // is shown as an empty group.
            if (pattern.empty()) pattern = "(?:)";
            const std::string text = "/" + pattern + "/" + re->getFlagsChar();
            return ZephGlobals::getString(engine, text.c_str());
        }
        case kExec:
        case kTest:
            if (!ZephRegExp::from(ZephValue(thisObject))) {
                ZephErrors::throwRuntimeError(42, "RegExp.prototype.exec");
                return nullptr;
            }
            if (mFunctionId == kExec) return hostFnRegExpExec(engine, arguments, thisObject);
            // test is a full exec whose array is thrown away, so it moves lastIndex and updates
            // the static properties in the same way.
            if (ZephValue result = hostFnRegExpExec(engine, arguments, thisObject); result && !ZephErrors::isError())
                return ZephValue::boolean(result.getType() != zeNull);
            return nullptr;
        case kCompile: {
            ZephRegExp* re = ZephRegExp::from(ZephValue(thisObject));
            if (!re) return ZephGlobals::globalUndefined;
            const int32_t count = arguments ? arguments->getCount() : 0;
            std::string pattern, flags;
            // Both arguments are converted before compile drops the old program, so a failed
            // conversion leaves the expression as it was.
            if (count > 0 && !ToPatternText(arguments->getValue(0), pattern)) return nullptr;
            if (count > 1 && !ToPatternText(arguments->getValue(1), flags)) return nullptr;
            if (!re->compile(pattern.c_str(), flags.c_str())) return nullptr;
            return ZephGlobals::globalUndefined;
        }
        default: ZephErrors::messageRuntimeWarning(7, "Unknown RegExp function"); return ZephGlobals::globalUndefined;
    }
}

// ---- String.prototype's pattern methods ----

namespace {

// The pattern argument as a RegExp: the argument itself, or a new one from its text.
ZephRegExp* PatternOf(Zeph* engine, ZephList* arguments) {
    const int32_t count = arguments ? arguments->getCount() : 0;
    // An expression is used as it is, so its flags and lastIndex matter to the caller. A missing
    // argument gives the empty pattern, and an expression made here has no flags and is therefore
    // never global.
    if (count > 0) {
        if (ZephRegExp* re = ZephRegExp::from(arguments->getValue(0))) return re;
    }
    std::string pattern;
    if (count > 0 && !ToPatternText(arguments->getValue(0), pattern)) return nullptr;
    auto* re = new ZephRegExp(engine, pattern.c_str(), nullptr);
    if (!re) ZephErrors::messageRuntimeError(1);
    // Catches a syntax error in the text as well as a failed allocation.
    if (ZephErrors::isError()) return nullptr;
    return re;
}

ZephValue Exec(Zeph* engine, ZephRegExp* re, ZephTypeString* subject) {
    ZephList arguments(engine);
    arguments.addValue(subject);
    return ZephRegExpFunction::hostFnRegExpExec(engine, &arguments, re);
}

// One occurrence found by replace: [start, end) in the subject, with the pattern's captures.
struct Occurrence {
    int32_t start = 0;
    // One past the last unit, so an empty occurrence has end equal to start.
    int32_t end = 0;
    // Borrowed: the match must outlive the occurrence.
    const ZeRegExpMatch* match = nullptr;  // null for a string pattern
};

// One occurrence's replacement: the function's result, called with (match, captures...,
// index, subject), or the template expanded ($$, $&, $`, $', $1..$9 read as one digit; $0 and
// any other $x stay as written).
bool AppendReplacement(std::u16string& out, ZephValue replacement, ZephTypeString* templateText,
                       ZephTypeObject* thisObject, ZephTypeString* subject, const Occurrence& found) {
    Zeph* engine = subject->getEngine();
    const char16_t* s = subject->getUnicode();
    const int32_t length = subject->getLength();
    // Zero for a string pattern, which keeps the branches below from following a null match: they
    // do so only for a group no greater than this count.
    const int32_t captures = found.match ? int32_t(found.match->captures.size() / 2) : 0;
    // A null template is the sign that replacement is a function. With two groups it gets five
    // arguments: the matched text, both captures, the start and the subject. Its result is
    // converted to text and is not scanned for $ signs.
    if (!templateText) {
        ZephList arguments(engine);
        ZephTypeString* matched = NewString(engine, s + found.start, found.end - found.start);
        if (!matched) return false;
        arguments.addValue(matched);
        for (int32_t group = 1; group <= captures; ++group) {
            ZephValue capture = ZephGlobals::globalUndefined;
            if (found.match->participated(group)) {
                capture = NewString(engine, s + found.match->captureStart(group),
                                    found.match->captureEnd(group) - found.match->captureStart(group));
                if (!capture) return false;
            }
            arguments.addValue(capture);
        }
        arguments.addValue(ZephGlobals::getInt(engine, found.start));
        arguments.addValue(subject);
        ZephValue result = replacement.asObject()->Call(&arguments, thisObject, nullptr);
        if (!result || ZephErrors::isError()) return false;
        ZephTypeString* text = result.ToString();
        if (!text || ZephErrors::isError()) return false;
        out.append(text->getUnicode(), size_t(text->getLength()));
        return true;
    }
    const char16_t* t = templateText->getUnicode();
    const int32_t n = templateText->getLength();
    for (int32_t i = 0; i < n; ++i) {
        // A $ as the last unit has nothing after it to name and is copied.
        if (t[i] != '$' || i + 1 >= n) {
            out.push_back(t[i]);
            continue;
        }
        const char16_t next = t[i + 1];
        if (next == '$') {
            out.push_back('$');
        } else if (next == '&') {
            out.append(s + found.start, size_t(found.end - found.start));
        } else if (next == '`') {
            out.append(s, size_t(found.start));
        } else if (next == '\'') {
            if (found.end < length) out.append(s + found.end, size_t(length - found.end));
        } else if (IsAsciiDigit(next)) {
            // $nn when nn names a capture, else $n; $0 alone stays as written.
            int32_t group = next - '0';
            // Two digits are taken together only if they name an existing group. With 11 groups
            // "$11" is group 11; with 3 groups "$12" is group 1 followed by a plain "2"; "$01" is
            // group 1.
            if (i + 2 < n && IsAsciiDigit(t[i + 2]) && group * 10 + (t[i + 2] - '0') >= 1 &&
                group * 10 + (t[i + 2] - '0') <= captures) {
                group = group * 10 + (t[i + 2] - '0');
                // Skips the extra digit; the step at the end of the loop skips the first one.
                ++i;
            } else if (group == 0) {
                out.push_back('$');
                out.push_back(next);
                ++i;
                continue;
            }
            // A group the pattern lacks, or one that took no part, adds nothing, and its $ and
            // digit are dropped: with two groups "a$5b" becomes "ab".
            if (group <= captures && found.match->participated(group))
                out.append(s + found.match->captureStart(group),
                           size_t(found.match->captureEnd(group) - found.match->captureStart(group)));
        } else {
            out.push_back('$');
            out.push_back(next);
        }
        ++i;
    }
    return true;
}

void CopyRange(std::u16string& out, ZephTypeString* s, int32_t from, int32_t to) {
    // The ends are clamped and a reversed range copies nothing. Matches can come out of order when
    // a script moves lastIndex back between them, so from may lie beyond to.
    from = std::max(from, 0);
    to = std::min(to, s->getLength());
    if (from < to) out.append(s->getUnicode() + from, size_t(to - from));
}

// After a match of a global pattern: an empty match does not stall the next search.
void StepPast(ZephTypeObject* re, double lastIndex, double& n) {
    if (lastIndex == n)
        SetLastIndex(re, ++n);
    else
        n = lastIndex;
}

// Every match of a global pattern from the start of s, in order, as match() finds them;
// false with an error pending (or when each answers false). each must run no script: a
// script could move lastIndex back and restart the search for ever.
template <typename Each>
bool ForEachMatch(ZephRegExp* re, ZephTypeString* s, Each&& each) {
    // Starts at 0 whatever the script had left there. The search that fails at the end sets
    // lastIndex to 0 again.
    SetLastIndex(re, 0);
    ZeRegExpMatch match;
    bool matched = false;
    if (!ZephRegExpFunction::execMatch(re, s, match, matched)) return false;
    double n = 0;
    Zeph* running = ZephControl::activeDocument;
    while (matched) {
        // A watch on lastIndex can keep moving it back, without a statement that would meet
        // the run-time limit: the loop meets it itself.
        if (running && running->checkTimeout()) return false;
        // The callback is lent the one match object that the next search overwrites, so whoever
        // wants to keep it has to copy it.
        if (!each(match)) return false;
        double lastIndex = 0;
        // Read back through the property instead of taken from match.end, because a watch may have
        // changed it.
        if (!ReadLastIndex(re, lastIndex)) return false;
        StepPast(re, lastIndex, n);
        if (!ZephRegExpFunction::execMatch(re, s, match, matched)) return false;
    }
    return true;
}

ZephValue Replace(Zeph* engine, ZephList* arguments, ZephTypeObject* thisObject) {
    ZephTypeString* s = ThisString(thisObject);
    if (!s || ZephErrors::isError()) return nullptr;
    // A missing pattern or replacement is undefined, which reads as the text "undefined".
    const int32_t count = arguments ? arguments->getCount() : 0;
    ZephValue pattern = count > 0 ? arguments->getValue(0) : ZephGlobals::globalUndefined;
    ZephValue replacement = count > 1 ? arguments->getValue(1) : ZephGlobals::globalUndefined;
    ZephTypeString* templateText = nullptr;
    // Decided before the pattern is looked at, so the replacement is converted to text ahead of
    // the pattern. From here on a null templateText means a function.
    if (!(replacement.isObject() && replacement.asObject()->canCall())) {
        templateText = replacement.ToString();
        if (!templateText || ZephErrors::isError()) return nullptr;
    }
    std::u16string out;
    ZephRegExp* re = ZephRegExp::from(pattern);
    if (!re) {
        ZephTypeString* p = pattern.ToString();
        if (!p || ZephErrors::isError()) return nullptr;
        const int32_t n = s->getLength(), m = p->getLength();
        // An empty subject or an empty pattern text is never replaced, and a pattern longer than
        // the subject cannot occur. The string itself is returned, without a copy.
        if (n == 0 || m == 0 || m > n) return s;
        const std::u16string_view text(s->getUnicode(), size_t(n));
        const size_t k = text.find(std::u16string_view(p->getUnicode(), size_t(m)));
        if (k == std::u16string_view::npos) return s;
        // A string pattern replaces its first occurrence only. For "b" in "abcb", k is 1: the
        // result is [0, 1), the replacement, then [2, 4).
        const Occurrence found{int32_t(k), int32_t(k) + m, nullptr};
        CopyRange(out, s, 0, found.start);
        if (!AppendReplacement(out, replacement, templateText, thisObject, s, found)) return nullptr;
        CopyRange(out, s, found.end, n);
        return NewString(engine, out);
    }
    ZeRegExpMatch match;
    bool matched = false;
    if (!re->isGlobal()) {
        if (!ZephRegExpFunction::execMatch(re, s, match, matched)) return nullptr;
        if (!matched) return s;
        const Occurrence found{match.start, match.end, &match};
        CopyRange(out, s, 0, found.start);
        if (!AppendReplacement(out, replacement, templateText, thisObject, s, found)) return nullptr;
        CopyRange(out, s, found.end, s->getLength());
        return NewString(engine, out);
    }
    // A global pattern. A template runs no script, so it is expanded as the matches are
    // found; a replacement function is called only once all matches are known, so one that
    // moves lastIndex changes neither which matches there are nor how many.
    int32_t previousEnd = 0;
    // Needed because an empty out does not show that nothing matched: replacing a whole text by
    // nothing leaves it empty too.
    bool any = false;
    std::vector<ZeRegExpMatch> matches;
    const bool ok = ForEachMatch(re, s, [&](const ZeRegExpMatch& m) {
        any = true;
        if (!templateText) {
            // Copied, as the offsets are needed after the search has gone on. For a template this
            // list stays empty and the second loop does nothing.
            matches.push_back(m);
            return true;
        }
        // The text between two matches is copied before the replacement. For /a/g and "-" on
        // "aba": nothing, "-", then [1, 2) "b", "-", and an empty tail give "-b-".
        CopyRange(out, s, previousEnd, m.start);
        previousEnd = m.end;
        return AppendReplacement(out, replacement, templateText, thisObject, s, Occurrence{m.start, m.end, &m});
    });
    if (!ok) return nullptr;
    if (!any) return s;
    for (const ZeRegExpMatch& m : matches) {
        CopyRange(out, s, previousEnd, m.start);
        previousEnd = m.end;
        if (!AppendReplacement(out, replacement, templateText, thisObject, s, Occurrence{m.start, m.end, &m}))
            return nullptr;
    }
    CopyRange(out, s, previousEnd, s->getLength());
    return NewString(engine, out);
}

ZephValue Split(Zeph* engine, ZephList* arguments, ZephTypeObject* thisObject) {
    ZephTypeString* s = ThisString(thisObject);
    if (!s || ZephErrors::isError()) return nullptr;
    ZephArray* a = NewArray(engine);
    if (!a) return nullptr;
    const int32_t count = arguments ? arguments->getCount() : 0;
    ZephValue separator = count > 0 ? arguments->getValue(0) : ZephValue();
    // The limit is a 32-bit unsigned count: -1 is 4294967295, and 0 gives no pieces at all.
    int64_t limit = 4294967295;
    if (count > 1 && arguments->getValue(1).getType() != zeUndefined) {
        limit = arguments->getValue(1).ToUint32();
        if (ZephErrors::isError()) return nullptr;
        if (limit == 0) return a;
    }
    // Without a separator the whole text is the single piece. This comes after the limit, so a
    // limit of 0 still gives an empty array.
    if (!separator || separator.getType() == zeUndefined) {
        a->addArrayElement(s);
        return a;
    }
    ZephRegExp* re = ZephRegExp::from(separator);
    ZephTypeString* text = nullptr;
    if (!re) {
        text = separator.ToString();
        if (!text || ZephErrors::isError()) return nullptr;
    }
    const int32_t length = s->getLength();
    const char16_t* units = s->getUnicode();
    ZeRegExpMatch match;
    // A match at q: its end (and captures), or -1.
    auto splitMatch = [&](int32_t q) -> int32_t {
        // A match without scan has to begin at q, and lastIndex is neither read nor written, so a
        // global separator behaves like any other. The static properties are still updated by
        // match.
        if (re) return re->match(s, q, false, match) ? match.end : -1;
        const int32_t r = text->getLength();
        // The length is tested first, so that the view never reaches past the subject.
        if (q + r > length ||
            std::u16string_view(units + q, size_t(r)) != std::u16string_view(text->getUnicode(), size_t(r)))
            return -1;
        match.captures.clear();
        return q + r;
    };
    if (length == 0) {
        // An empty text gives no pieces if the separator can match it, and otherwise one empty
        // piece.
        const int32_t end = splitMatch(0);
        if (ZephErrors::isError()) return nullptr;
        if (end < 0) a->addArrayElement(s);
        return a;
    }
    // p is where the current piece begins and q the place where a separator is tried.
    int32_t p = 0;
    int32_t q = p;
    while (q < length) {
        const int32_t e = splitMatch(q);
        if (ZephErrors::isError()) return nullptr;
        // A separator that ends where the piece began is empty and would make no progress.
        // Splitting "ab" by "" skips it at 0, ends the piece "a" at 1, skips it again there, and
        // leaves "b" as the rest.
        if (e < 0 || e == p) {
            ++q;
            continue;
        }
        ZephTypeString* piece = NewString(engine, units + p, q - p);
        if (!piece) return nullptr;
        a->addArrayElement(piece);
        // Tested after each element, captures included, so the array never grows past the limit.
        if (a->getLength() >= limit) return a;
        const int32_t groups = int32_t(match.captures.size() / 2);
        // Captures of the separator become elements between the pieces: "a1b" split by /(\d)/
        // gives "a", "1", "b".
        for (int32_t group = 1; group <= groups; ++group) {
            ZephValue element = ZephGlobals::globalUndefined;
            if (match.participated(group)) {
                element = NewString(engine, units + match.captureStart(group),
                                    match.captureEnd(group) - match.captureStart(group));
                if (!element) return nullptr;
            }
            a->addArrayElement(element);
            if (a->getLength() >= limit) return a;
        }
        p = e;
        q = p;
    }
    // Added even when empty, so "a," split by "," gives "a" and an empty string.
    ZephTypeString* rest = NewString(engine, units + p, length - p);
    if (!rest) return nullptr;
    a->addArrayElement(rest);
    return ZephErrors::isError() ? ZephValue() : ZephValue(a);
}

}  // namespace

ZephStringPatternFunction::ZephStringPatternFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephValue ZephStringPatternFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    switch (mFunctionId) {
        case kSearch:
        case kMatch: {
            ZephTypeString* s = ThisString(thisObject);
            if (!s || ZephErrors::isError()) return nullptr;
            ZephRegExp* re = PatternOf(engine, arguments);
            if (!re) return nullptr;
            if (mFunctionId == kSearch) {
                // search looks from the start even with a global expression, so lastIndex is set
                // to 0 and the old value put back afterwards. The value is kept unconverted, so a
                // script finds exactly what it had stored.
                ZephValue kept = re->Get("lastIndex");
                if (!kept || ZephErrors::isError()) return nullptr;
                SetLastIndex(re, 0);
                ZeRegExpMatch match;
                bool matched = false;
                if (!ZephRegExpFunction::execMatch(re, s, match, matched)) return nullptr;
                re->Put("lastIndex", kept, kLastIndexAttributes, false);
                if (ZephErrors::isError()) return nullptr;
                return ZephGlobals::getInt(engine, matched ? match.start : -1);
            }
            // Without the global flag match is the same as exec, with its captures, index and
            // input. A global one collects only the matched texts.
            if (!re->isGlobal()) return Exec(engine, re, s);
            ZephArray* a = nullptr;
            const bool ok = ForEachMatch(re, s, [&](const ZeRegExpMatch& match) {
                // Made at the first match, so that finding nothing can be told apart and answered
                // with null instead of an empty array.
                if (!a && !(a = NewArray(engine))) return false;
                ZephTypeString* m = NewString(engine, s->getUnicode() + match.start, match.end - match.start);
                if (!m) return false;
                a->addArrayElement(m);
                return true;
            });
            if (!ok) return nullptr;
            if (!a) return ZephGlobals::globalNull;
            return a;
        }
        case kReplace: return Replace(engine, arguments, thisObject);
        case kSplit: return Split(engine, arguments, thisObject);
        default: ZephErrors::messageRuntimeWarning(7, "Unknown String function"); return ZephGlobals::globalUndefined;
    }
}

// ---- The world's part ----

void ZephRegExp::addPrototypeMembers(Zeph& e) {
    // Both prototypes, this one and String's below, must exist already. The members are hidden
    // from enumeration, and a script may overwrite or delete them.
    ZephTypeObject* prototype = e.prototypes[kProtoRegExp];
    struct Member {
        const char* name;
        int32_t id;
        int32_t arity;
    };
    for (const Member& m :
         {Member{"toString", ZephRegExpFunction::kToString, 0}, Member{"exec", ZephRegExpFunction::kExec, 1},
          Member{"test", ZephRegExpFunction::kTest, 1}, Member{"compile", ZephRegExpFunction::kCompile, 2}})
        prototype->Put(m.name, new ZephRegExpFunction(&e, m.name, m.id, m.arity), prDontEnum, false);
    ZephTypeObject* strings = e.prototypes[kProtoString];
    for (const Member& m : {Member{"split", ZephStringPatternFunction::kSplit, 2},
                            Member{"replace", ZephStringPatternFunction::kReplace, 2},
                            Member{"match", ZephStringPatternFunction::kMatch, 1},
                            Member{"search", ZephStringPatternFunction::kSearch, 1}})
        strings->Put(m.name, new ZephStringPatternFunction(&e, m.name, m.id, m.arity), prDontEnum, false);
}

void ZephRegExp::addGlobalNames(Zeph& e, ZephTypeObject* holder) {
    // The constructor reads the RegExp prototype from the engine's table when it is made, so that
    // entry has to be filled before this runs. If it cannot be made, the name stays undefined.
    if (auto* constructor = new ZephObjRegExp(&e))
        ZephWorld::defineConstructor(e, holder, "RegExp", constructor, kProtoRegExp);
}

ZephWorldFamily ZephRegExp::family() {
    // Describes this family to the world by its name, its prototype slot and the two functions
    // above, so the world needs to know none of the classes here.
    ZephWorldFamily family;
    family.name = "RegExp";
    family.slot = kProtoRegExp;
    family.addPrototypeMembers = addPrototypeMembers;
    family.addGlobalNames = addGlobalNames;
    return family;
}
