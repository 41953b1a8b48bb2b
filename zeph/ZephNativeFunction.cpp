#include "zeph/ZephNativeFunction.h"

#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeString.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>

class ZephArgumentsRecord;

// One running call of a script function: what its arguments object is made from, until and
// unless something needs that object.
struct ZephCallFrame {
    ZephNativeFunction* function;
    // The caller's argument values: alive (in its list or on its stack) for the whole call.
    const ZephValue* argumentValues;
    int32_t argumentCount;
    ZephTypeObject* activation;
    ZephArgumentsRecord* activationRecord;  // the activation's `arguments`; null while slots hold the locals
    ZephCallFrame* callerFrame;             // the call whose arguments object is arguments.caller
    ZephValue callerArguments;              // arguments.caller when there is no such call
    ZephValue callerFunction;               // f.caller during the call
    ZephTypeObject* argumentsObject = nullptr;
    ZephCallFrame* below = nullptr;  // the frames of the calls under way, innermost first
    ZeSlots* slots = nullptr;        // the locals of a slotted function's call
    ZephContext* context = nullptr;  // the call's context

    // Moves slotted locals into records of the activation, with its `arguments`; false
    // (runtime error 1 raised) when memory is short.
    bool spill();

    // The arguments object, made on the first request; null (runtime error 1 raised) when
    // memory is short.
    ZephTypeObject* materialize();
};

namespace {

ZephCallFrame* sFrames = nullptr;
// Counts the script functions made: a call that sees it change may have had its activation
// captured, and makes its arguments object before it ends.
uint64_t sFunctionsMade = 0;
// A function's own "arguments" and "caller" are hidden from for-in: libraries copy a function's
// members by enumerating it, and must not find the running call's bookkeeping among them.
constexpr int32_t kOwnCallAttributes = prDontDelete | prDontEnum;

}  // namespace

// A record whose value, while a frame is bound to it, is that frame's arguments object, made
// when first read. A store ends the binding.
class ZephArgumentsRecord final : public ZephProperty {
public:
    explicit ZephArgumentsRecord(ZephValue value) : ZephProperty("arguments", value, kOwnCallAttributes) {}

    ZephValue getValue() override {
        if (mFrame) {
            ZephTypeObject* object = mFrame->materialize();
            if (!object) return nullptr;
            setValue(object);
        }
        return storedValue();
    }
    void setValue(ZephValue value) override {
        mFrame = nullptr;
        ZephProperty::setValue(value);
    }
    ZephCallFrame* boundFrame() const { return mFrame; }
    // The stored value, without making a bound frame's object.
    // Binds a frame, or puts back a value and binding saved before.
    void bind(ZephValue value, ZephCallFrame* frame) {
        // Calls rebind the same value again and again: a store only when it changes.
        if (!(storedValue() == value) || getSharedProperty()) ZephProperty::setValue(value);
        mFrame = frame;
    }

private:
    ZephCallFrame* mFrame = nullptr;
};

// A function's own `caller`: while a call of the function runs, its frame is bound and the
// record answers that call's caller, without a store at each call's start and end. A store
// ends the binding.
class ZephCallerRecord final : public ZephProperty {
public:
    ZephCallerRecord() : ZephProperty("caller", ZephGlobals::globalNull, kOwnCallAttributes) {}

    ZephValue getValue() override { return mFrame ? mFrame->callerFunction : storedValue(); }
    void setValue(ZephValue value) override {
        mFrame = nullptr;
        ZephProperty::setValue(value);
    }
    ZephCallFrame* boundFrame() const { return mFrame; }
    // The value a saved binding stands for.
    static ZephValue valueOf(ZephValue stored, const ZephCallFrame* frame) {
        return frame ? frame->callerFunction : stored;
    }
    // Binds a frame, or puts back a value and binding saved before; the record is the
    // function's own, DontDelete and DontEnum, as at its making.
    void bind(ZephValue value, ZephCallFrame* frame) {
        if (!(storedValue() == value)) ZephProperty::setValue(value);
        mFrame = frame;
        if (getAttributes() != kOwnCallAttributes) setAttributes(kOwnCallAttributes);
    }

private:
    ZephCallFrame* mFrame = nullptr;
};

ZephNativeFunction::ZephNativeFunction(Zeph* engine, const char* name, const std::vector<std::string>& parameters,
                                       const char* body, bool wrap, int32_t line, int32_t column, const char* callID,
                                       const ZephContext* scopeFrom, bool isExpression)
    : ZephFunction(engine, name, nullptr, int32_t(parameters.size())),
      mCallID(callID ? callID : ""),
      mHasCallID(callID != nullptr),
      mParameters(parameters),
      mLine(line),
      mColumn(column) {
    if (scopeFrom) {
        if (isExpression && name) {
            // A named function expression sees its own name, which it cannot change.
            auto* own = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
            if (own) {
                own->Put(name, this, prReadOnly | prDontDelete, false);
                pushReverseScope(own);
            }
        }
        for (auto* scope = scopeFrom->getScopeChain(); scope; scope = scope->next) pushReverseScope(scope->object);
    }
    replaceFunctionBody(body, wrap);
    auto* prototype = new ZephTypeObject(engine, engine->prototypes[kProtoObject]);
    if (prototype) {
        prototype->Put("constructor", this, prDontEnum, false);
        Put("prototype", prototype, prDontEnum | prDontDelete, false);
    }
    ++sFunctionsMade;
    // Both records stay for the function's life (DontDelete): calls reach them directly.
    mOwnArguments = new ZephArgumentsRecord(ZephGlobals::globalNull);
    if (mOwnArguments) addProperty(mOwnArguments);
    mOwnCaller = new ZephCallerRecord;
    if (mOwnCaller) addProperty(mOwnCaller);
}

ZephNativeFunction::~ZephNativeFunction() = default;

void ZephNativeFunction::setTree(ZeTreeRef tree, const ZeFunctionInfo* info) {
    mTree = std::move(tree);
    mInfo = info;
}

void ZephNativeFunction::setEnclosing(ZephActivation* activation) {
    mEnclosing = activation;
    if (activation) activation->gcMark();
}

void ZephNativeFunction::gcMarkReferences() {
    ZephFunction::gcMarkReferences();
    if (mEnclosing) mEnclosing->gcMark();
}

void ZephNativeFunction::replaceFunctionBody(const char* text, bool wrap) {
    mTree.reset();
    mInfo = nullptr;
    if (!text)
        mBody = "{}";
    else if (wrap) {
        // A last line that may end in a one-line comment gets a line end, so that the comment
        // does not take the closing brace: Function("a", "return a // why").
        const std::string_view body(text);
        const size_t lineStart = body.find_last_of("\n\r");
        const std::string_view last = lineStart == std::string_view::npos ? body : body.substr(lineStart + 1);
        const bool comment = last.find("//") != std::string_view::npos || last.find("<!--") != std::string_view::npos ||
                             last.find("-->") != std::string_view::npos;
        mBody = std::string("{") + text + (comment ? "\n}" : "}");
    } else
        mBody = text;
}

ZephTypeString* ZephNativeFunction::buildFunctionSource() {
    std::string source = "function ";
    if (const char* name = getName()) source += name;
    source += '(';
    for (size_t i = 0; i < mParameters.size(); ++i) {
        if (i) source += ',';
        source += mParameters[i];
    }
    source += ") ";
    source += mBody;
    return new ZephTypeString(getEngine(), source.c_str());
}

bool ZephCallFrame::spill() {
    if (!slots || slots->spilled) return true;
    Zeph* engine = function->getEngine();
    if (!slots->heap) {
        // The call gets an activation of its own in place of the shared empty one.
        auto* own = new ZephActivation(engine, nullptr, nullptr);
        if (!own) {
            ZephErrors::messageRuntimeError(1);
            return false;
        }
        if (context->getVariableObject() == activation) context->setVariableObject(own);
        context->replaceScope(activation, own);
        activation = own;
        slots->activation = own;
    }
    auto* argumentsRecord = new ZephArgumentsRecord(ZephGlobals::globalUndefined);
    if (!argumentsRecord) {
        ZephErrors::messageRuntimeError(1);
        return false;
    }
    activation->addProperty(argumentsRecord);
    argumentsRecord->bind(ZephGlobals::globalUndefined, this);
    activationRecord = argumentsRecord;
    return slots->spill();
}

bool ZephNativeFunction::spillCurrentCall() {
    ZephContext* context = ZephContexts::context;
    if (!context) return true;
    // The frame of the current context (the innermost one showing the shared activation,
    // if it does), and those of the activations its chain holds.
    for (ZephCallFrame* frame = sFrames; frame; frame = frame->below) {
        if (frame->context == context && !frame->spill()) return false;
    }
    // The enclosing functions' slots too: the text may name their locals.
    for (auto* scope = context->getScopeChain(); scope; scope = scope->next) {
        if (typeid(*scope->object) == typeid(ZephActivation) &&
            !static_cast<ZephActivation*>(scope->object)->spillChain())
            return false;
    }
    return true;
}

ZephTypeObject* ZephCallFrame::materialize() {
    if (argumentsObject) return argumentsObject;
    if (!spill()) return nullptr;
    Zeph* engine = function->getEngine();
    auto* object = new ZephTypeObject(engine, engine->prototypes[kProtoArray]);
    if (!object) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    argumentsObject = object;
    const int32_t count = argumentCount;
    const std::vector<std::string>& parameters = function->mParameters;
    // The new object holds no record yet: records go in without a lookup.
    if (!function->addRecord(object, "callee", function, prDontEnum) ||
        !function->addRecord(object, "length", ZephGlobals::getInt(engine, count), prDontEnum))
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        auto* indexRecord = new ZephProperty(uint32_t(i), argumentValues[i], prDontEnum | prDontDelete);
        if (!indexRecord) {
            ZephErrors::messageRuntimeError(1);
            return nullptr;
        }
        object->addProperty(indexRecord);
        if (size_t(i) >= parameters.size()) continue;
        // A parameter and its element share their value; of two parameters with one name the
        // later one holds the name, and the earlier element keeps the value it was given.
        const std::string& name = parameters[size_t(i)];
        bool later = false;
        for (size_t j = size_t(i) + 1; j < parameters.size() && j < size_t(count); ++j)
            later = later || parameters[j] == name;
        if (later) continue;
        if (ZephProperty* parameter = activation->findProperty(name.c_str())) {
            ZephValue current = parameter->getValue();
            if (!current) return nullptr;
            indexRecord->setValue(current);
            parameter->setSharedProperty(indexRecord);  // links both ways
        }
    }
    ZephValue caller = callerArguments;
    if (callerFrame && !(caller = callerFrame->materialize())) return nullptr;
    if (!function->addRecord(object, "caller", caller, prDontEnum)) return nullptr;
    return object;
}

ZephValue ZephNativeFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) {
    return callWith(arguments ? arguments->data() : nullptr, ZephList::countOf(arguments), thisObject, scope);
}

namespace {

// The call that makes a new one, when it is a script function's: arguments.caller is its
// arguments object and f.caller its function.
struct CallerOfCall {
    ZephCallFrame* frame = nullptr;
    ZephValue arguments = ZephGlobals::globalNull;
    ZephValue function = ZephGlobals::globalNull;
};

[[gnu::always_inline]] inline CallerOfCall FindCaller() {
    CallerOfCall caller;
    ZephContext* current = ZephContexts::context;
    if (!current) return caller;
    ZephTypeObject* variables = current->getVariableObject();
    ZephCallFrame* frame = sFrames;
    while (frame && frame->activation != variables) frame = frame->below;
    if (frame && (!frame->activationRecord || frame->activationRecord->boundFrame() == frame)) {
        caller.frame = frame;
        caller.function = frame->function;
        if (frame->argumentsObject) {
            ZephValue callee = frame->argumentsObject->getPropertyValue("callee");
            caller.function = callee && callee->getType() == zeObject ? callee : ZephGlobals::globalNull;
        }
    } else if (variables && variables->isActivation()) {
        if (ZephValue a = variables->getPropertyValue("arguments")) {
            caller.arguments = a;
            if (a->getType() == zeObject) {
                ZephValue callee = a.asObject()->getPropertyValue("callee");
                if (callee && callee->getType() == zeObject) caller.function = callee;
            }
        }
    }
    return caller;
}

// A slotted call's locals: the parameters given, then undefined for the rest.
[[gnu::always_inline]] inline void FillSlots(ZeSlots& slots, const ZephValue* arguments, int32_t count, size_t parameters, bool heapSlots) {
    const int32_t passed = std::min(count, int32_t(parameters));
    int32_t i = 0;
    for (; i < passed; ++i) new (&slots.values[i]) ZephValue(arguments[i]);
    for (; i < slots.count; ++i) new (&slots.values[i]) ZephValue(ZephGlobals::globalUndefined);
    for (i = 0; heapSlots && i < passed; ++i) slots.values[i].gcMark();
}

// An unslotted call's parameters as DontDelete records of its activation.
[[gnu::always_inline]] inline void BindParameters(ZephTypeObject* activation, const std::vector<std::string>& parameters, const ZephValue* arguments,
                    int32_t count) {
    for (int32_t i = 0; i < count && size_t(i) < parameters.size(); ++i) {
        ZephValue value = arguments[i];
        const char* name = parameters[size_t(i)].c_str();
        if (ZephProperty* existing = activation->findProperty(name)) {
            existing->clearSharedProperty();
            existing->setValue(value);
        } else if (auto* record = new ZephProperty(name, value, prDontDelete)) {
            activation->addProperty(record);
        }
    }
    for (size_t i = size_t(count); i < parameters.size(); ++i)
        activation->Put(parameters[i].c_str(), ZephGlobals::globalUndefined, prDontDelete, false);
}

// What the body's completion makes of the call: its return value, undefined, or a thrown
// exception (a break or continue that left the body is runtime error 34).
[[gnu::always_inline]] inline ZephValue ResultOfBody(bool ran, int32_t kind, ZephValue value) {
    if (ZephErrors::isError()) return nullptr;
    if (!ran) return ZephGlobals::globalUndefined;
    if (kind == cpThrow) {
        ZephErrors::throwException(value);
        return nullptr;
    }
    if (kind == cpBreak || kind == cpContinue) {
        ZephErrors::throwRuntimeError(34);
        return nullptr;
    }
    if (kind == cpReturn && value) return value;
    return ZephGlobals::globalUndefined;
}

}  // namespace

// What f.arguments and f.caller were before a call, given back when it ends.
struct ZephNativeFunction::OwnRecordsSaved {
    ZephValue arguments;
    ZephCallFrame* argumentsFrame;
    ZephValue caller;
    ZephCallFrame* callerFrame;
};

// f.arguments and f.caller describe the innermost running call: f.arguments is bound before
// the parameters, f.caller after them. Under a watch every store goes through Put, so the hook
// sees it.
[[gnu::always_inline]] inline ZephNativeFunction::OwnRecordsSaved ZephNativeFunction::enterOwnArguments(ZephCallFrame& frame) {
    auto* ownArguments = static_cast<ZephArgumentsRecord*>(mOwnArguments);
    auto* ownCaller = static_cast<ZephCallerRecord*>(mOwnCaller);
    const OwnRecordsSaved saved{ownArguments->storedValue(), ownArguments->boundFrame(), ownCaller->storedValue(),
                                ownCaller->boundFrame()};
    if (hasWatches()) {
        if (ZephTypeObject* object = frame.materialize()) setOwn(ownArguments, "arguments", object);
    } else {
        ownArguments->bind(ZephGlobals::globalNull, &frame);
    }
    return saved;
}

[[gnu::always_inline]] inline void ZephNativeFunction::enterOwnCaller(const OwnRecordsSaved& saved, ZephCallFrame& frame, ZephValue callerFunction) {
    auto* ownCaller = static_cast<ZephCallerRecord*>(mOwnCaller);
    if (hasWatches())
        setOwn(ownCaller, "caller", callerFunction);
    else
        ownCaller->bind(saved.caller, &frame);
}

[[gnu::always_inline]] inline void ZephNativeFunction::leaveOwnRecords(const OwnRecordsSaved& saved) {
    auto* ownArguments = static_cast<ZephArgumentsRecord*>(mOwnArguments);
    auto* ownCaller = static_cast<ZephCallerRecord*>(mOwnCaller);
    if (hasWatches()) {
        ZephValue restored = saved.argumentsFrame ? saved.argumentsFrame->materialize() : saved.arguments;
        setOwn(ownArguments, "arguments", restored ? restored : ZephGlobals::globalNull);
        restored = ZephCallerRecord::valueOf(saved.caller, saved.callerFrame);
        setOwn(ownCaller, "caller", restored ? restored : ZephGlobals::globalNull);
    } else {
        ownArguments->bind(saved.arguments, saved.argumentsFrame);
        ownArguments->setAttributes(kOwnCallAttributes);
        ownCaller->bind(saved.caller, saved.callerFrame);
    }
}

ZephValue ZephNativeFunction::callWith(const ZephValue* arguments, int32_t count, ZephTypeObject* thisObject,
                                       ZephTypeObject* scope) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    if (!thisObject) thisObject = engine->globalObject;
    // A function called with a scope object of its own between its activation and the scopes
    // around it finds the locals of the functions around it by name, past that object.
    ZephActivation* outer = mEnclosing;
    if (scope && outer) {
        if (!outer->spillChain()) return nullptr;
        outer = nullptr;
    }

    // A slotted function keeps its locals in slots: on this stack frame, its activation
    // the shared empty one, unless an inner function reads them; then in its activation.
    // The activation stays empty of records unless something must find the locals by name.
    const bool slotted = mInfo && mInfo->slotted;
    const bool heapSlots = slotted && mInfo->heapSlots;
    if (slotted && !heapSlots && !engine->slotActivation) {
        if ((engine->slotActivation = new ZephTypeObject(engine, nullptr))) engine->slotActivation->setActivation(true);
    }
    ZephActivation* own = nullptr;
    if (!slotted || heapSlots) {
        own = new ZephActivation(engine, mEnclosing, heapSlots ? mInfo : nullptr);
        if (own && heapSlots && !own->slots.values) own = nullptr;
    }
    ZephTypeObject* activation = slotted && !heapSlots ? engine->slotActivation : own;
    auto* argumentsRecord = activation && !slotted ? new ZephArgumentsRecord(ZephGlobals::globalUndefined) : nullptr;
    if (!activation || (!slotted && !argumentsRecord) || !mOwnArguments || !mOwnCaller) {
        delete argumentsRecord;
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // The call's context lives in this frame; popping it leaves it to the frame.
    ZephContext callContext(engine, thisObject, activation, prDontDelete);
    ZephContext* context = &callContext;
    context->setOnStack();
    if (argumentsRecord) activation->addProperty(argumentsRecord);
    // The slots of a call that keeps them on the stack are this frame's (alloca).
    ZeSlots stackSlots;
    ZeSlots* slots = nullptr;
    if (heapSlots) {
        slots = &own->slots;
    } else if (slotted) {
        slots = &stackSlots;
        slots->count = int32_t(mInfo->slotNames.size());
        slots->values =
            static_cast<ZephValue*>(__builtin_alloca(sizeof(ZephValue) * size_t(slots->count ? slots->count : 1)));
        slots->activation = activation;
        slots->info = mInfo;
    }
    if (slots) FillSlots(*slots, arguments, count, mParameters.size(), heapSlots);

    const CallerOfCall caller = FindCaller();
    ZephCallFrame frame{this,         arguments,        count,          activation, argumentsRecord,
                        caller.frame, caller.arguments, caller.function};
    frame.below = sFrames;
    frame.slots = slots;
    frame.context = context;
    sFrames = &frame;
    if (argumentsRecord) argumentsRecord->bind(ZephGlobals::globalUndefined, &frame);
    const uint64_t functionsMade = sFunctionsMade;
    const OwnRecordsSaved saved = enterOwnArguments(frame);
    if (!slotted) BindParameters(activation, mParameters, arguments, count);
    enterOwnCaller(saved, frame, caller.function);

    if (const ScopeNode* list = getScopeList()) {
        for (; list; list = list->next) context->pushScope(list->object);
    } else {
        context->pushScope(engine->globalObject);
    }
    if (scope) context->pushScope(scope);
    context->pushScope(activation);
    ZephContexts::pushContext(context);

    int32_t kind = cpNormal;
    ZephValue value = nullptr;
    const bool ran =
        !ZephErrors::isError() && ZeEvaluator::runFunctionBody(*engine, *this, frame.slots, own, outer, kind, value);

    // A function made during the call may keep the activation, and with it the name
    // `arguments`: it gets the object now, while the frame stands.
    if (frame.activationRecord && frame.activationRecord->boundFrame() == &frame) {
        if (sFunctionsMade != functionsMade && !ZephErrors::isError())
            frame.activationRecord->getValue();
        else
            frame.activationRecord->bind(ZephGlobals::globalUndefined, nullptr);
    }

    const ZephValue result = ResultOfBody(ran, kind, value);
    ZephContexts::popContext();
    sFrames = frame.below;
    leaveOwnRecords(saved);
    return result;
}

bool ZephNativeFunction::addRecord(ZephTypeObject* object, const char* name, ZephValue value, int32_t attributes) {
    auto* record = new ZephProperty(name, value, attributes);
    if (!record) {
        ZephErrors::messageRuntimeError(1);
        return false;
    }
    object->addProperty(record);
    return true;
}

void ZephNativeFunction::setOwn(ZephProperty* record, const char* name, ZephValue value) {
    // The record found at the call's start is still ours (DontDelete); a watch on the name
    // still sees the store.
    if (record && !hasWatches()) {
        record->setValue(value);
        record->setAttributes(kOwnCallAttributes);
    } else {
        Put(name, value, kOwnCallAttributes, false);
    }
}

ZephValue ZephNativeFunction::Construct(ZephList* arguments, ZephTypeObject* scope) {
    Zeph* engine = getEngine();
    ZephValue prototype = Get("prototype");
    if (ZephErrors::isError()) return nullptr;
    ZephTypeObject* base =
        (prototype && prototype->getType() == zeObject) ? prototype.asObject() : engine->prototypes[kProtoObject];
    auto* object = new ZephTypeObject(engine, base);
    if (!object) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    ZephValue result = Call(arguments, object, scope);
    if (ZephErrors::isError()) return nullptr;
    if (result && result->getType() == zeObject) return result;
    return object;
}

ZephClosure::ZephClosure(Zeph* engine, ZephTypeObject* function, ZephTypeObject* scope)
    : ZephTypeObject(engine, engine->prototypes[kProtoClosure]), mFunction(function), mScope(scope) {
    setClass(zcClosure);
    if (mFunction) mFunction->gcMark();
    if (mScope) mScope->gcMark();
}

ZephValue ZephClosure::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (!mFunction) return ZephGlobals::globalUndefined;
    return mFunction->Call(arguments, thisObject, mScope);
}

ZephValue ZephClosure::Construct(ZephList* arguments, ZephTypeObject*) {
    if (!mFunction) return ZephGlobals::globalUndefined;
    return mFunction->Construct(arguments, mScope);
}

bool ZephClosure::canCall() { return mFunction && mFunction->canCall(); }

bool ZephClosure::canConstruct() { return mFunction && mFunction->canConstruct(); }

void ZephClosure::gcMarkReferences() {
    ZephTypeObject::gcMarkReferences();
    if (mFunction) mFunction->gcMark();
    if (mScope) mScope->gcMark();
}
