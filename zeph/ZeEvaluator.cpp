// The evaluator's life and its runs (program text, function bodies, eval code), names and
// references, and calls.

#include "zeph/ZeEvaluatorInline.h"

#include "zeph/ZeParser.h"
#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephNativeError.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephParser.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <string>
#include <typeinfo>

namespace {

// The engine's positions, saved around a nested run of other text (a body, eval code).
struct SavedPositions {
    int32_t line, column, startLine, startColumn, prevLine, prevColumn, lineOffset;

    explicit SavedPositions(const Zeph& e)
        : line(e.currentLine),
          column(e.currentColumn),
          startLine(e.tokenStartLine),
          startColumn(e.tokenStartColumn),
          prevLine(e.prevTokenStartLine),
          prevColumn(e.prevTokenStartColumn),
          lineOffset(e.lineOffset) {}

    void restore(Zeph& e) const {
        e.currentLine = line;
        e.currentColumn = column;
        e.tokenStartLine = startLine;
        e.tokenStartColumn = startColumn;
        e.prevTokenStartLine = prevLine;
        e.prevTokenStartColumn = prevColumn;
        e.lineOffset = lineOffset;
    }
};

// A failed check or an exception nothing caught inside a body or eval code becomes a
// SyntaxError thrown by the call; a fatal error stays.
// failure, when given, is the parse error whose text becomes the error's message.
ZephTypeCompletion* SyntaxErrorRecord(Zeph& e, const ZeDiagnostic* failure = nullptr) {
    if (e.fatalFlag) return nullptr;
    ZephErrors::resetError();
    ZephValue message = nullptr;
    if (failure) {
        char16_t* text = nullptr;
        const int32_t length = ZephErrors::constructMessage(kZephParseErrorList, failure->code,
                                                            failure->hasName ? failure->name.c_str() : nullptr, &text);
        message = ZephGlobals::getString(&e, text, length);
    }
    ZephNativeError* error = ZephNativeError::createException(&e, e.prototypes[kProtoSyntaxError], message, nullptr);
    if (!error) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    return new ZephTypeCompletion(&e, cpThrow, error);
}

ZephTypeCompletion* MakeCompletionRecord(Zeph& e, const ZeCompletion& c) {
    return new ZephTypeCompletion(&e, c.type, c.value, c.label ? c.label->c_str() : nullptr);
}

// Scope objects whose HasProperty and Get are ZephTypeObject's: an own record is the answer
// to both.
bool PlainScope(const ZephTypeObject* object) {
    return typeid(*object) == typeid(ZephTypeObject) || typeid(*object) == typeid(ZephActivation);
}

// Objects whose element reads and writes are the plain ones, so an array index needs no text.
bool PlainElements(const ZephTypeObject* object) {
    const std::type_info& type = typeid(*object);
    return type == typeid(ZephTypeObject) || type == typeid(ZephArray);
}

}  // namespace

void ZeEvaluator::Install() { SetZephParser(&ZeEvaluator::Parse); }

ZeEvaluator::ZeEvaluator(Zeph& engine, const ZeTreeRef& tree, int32_t lineBase)
    : mEngine(engine), mTree(tree), mLineBase(lineBase) {}

ZephTypeCompletion* ZeEvaluator::Parse(Zeph& e, const char* text, int32_t startColumn, bool execute) {
    return parseProgram(e, text, startColumn, execute, !execute, nullptr);
}

ZephTypeCompletion* ZeEvaluator::parseProgram(Zeph& e, const char* text, int32_t startColumn, bool execute,
                                              bool report, ZeTreeRef* read) {
    ZephErrors::resetError();
    // Program text run inside a call (eval code) finds the call's locals by name.
    if (!ZephNativeFunction::spillCurrentCall()) return nullptr;
    ZeTreeRef tree = ZeParser::getTree(e, text, startColumn, ZeParser::Mode::Program, report);
    if (read) *read = tree;
    if (IsError(e) || tree->failed) return nullptr;
    ZeEvaluator evaluator(e, tree, 0);
    if (!execute) {
        evaluator.hoist(tree->hoists);
        return nullptr;
    }
    ZeCompletion c;
    c.type = -1;  // nothing kept yet
    const bool ran = evaluator.evalElements(tree->elements, c, true);
    // Functions made by the text hold the tree themselves.
    ZeParser::releaseLarge(tree.get());
    if (!ran || c.type == -1) return nullptr;
    return MakeCompletionRecord(e, c);
}

void ZeEvaluator::at(const ZeNode* n) {
    // The node's lines are already counted from this body's line base.
    mEngine.prevTokenStartLine = n->startLine;
    mEngine.prevTokenStartColumn = n->startColumn;
    mEngine.currentLine = n->endLine;
    mEngine.currentColumn = n->endColumn;
}

ZephNativeFunction* ZeEvaluator::makeFunction(const ZeFunctionInfo* info, bool isExpression) {
    const int32_t line = mEngine.lineOffset == -1 ? -1 : mEngine.lineOffset + info->line - mLineBase;
    auto* f = new ZephNativeFunction(&mEngine, info->hasName ? info->name.c_str() : nullptr, info->parameters,
                                     info->bodyText.c_str(), false, line, info->column, ZephControl::callid,
                                     ZephContexts::context, isExpression);
    if (!f) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    f->setTree(mTree, info);
    f->setEnclosing(mActivation);
    return f;
}

void ZeEvaluator::hoist(const std::vector<ZeHoist>& hoists) {
    ZephContext* context = ZephContexts::context;
    if (!context) return;
    if (mSlots) {
        // The variables are slots the call made; the functions go into theirs.
        for (const ZeHoist& item : hoists) {
            if (item.node->kind != ZeNodeKind::FunctionDecl) continue;
            ZephNativeFunction* f = makeFunction(item.node->function, false);
            if (!f || !mSlots->set(item.node->slot, f)) return;
        }
        return;
    }
    for (const ZeHoist& item : hoists) {
        if (IsError(mEngine)) return;
        const ZeNode* n = item.node;
        if (n->kind == ZeNodeKind::VarDecl) {
            mEngine.createVariableDeclaration(n->text.c_str(), n->op);
            continue;
        }
        ZephNativeFunction* f = makeFunction(n->function, false);
        if (!f) return;
        // A function replaces whatever the name held, ReadOnly or not.
        context->getVariableObject()->Put(n->function->name.c_str(), f, context->getVariableAttribute(), false);
    }
}

// Names and references.

bool ZeEvaluator::nameRef(const ZeNode* n, Ref& ref) {
    ZeSlots* slots = slotsOf(n);
    if (!slots) return resolveName(n->text.c_str(), ref, n);
    ref.isReference = true;
    ref.name = n->text.c_str();
    ref.base = slots->activation;
    ref.slots = slots;
    ref.slot = n->slot;
    return true;
}

ZephProperty* ZeEvaluator::findOwnName(const ZeNode* n, ZephTypeObject* object) {
    if (n->foundIn == object && n->foundStamp == object->getRecordStamp()) return n->foundRecord;
    ZephProperty* record = object->findProperty(n->text.c_str());
    if (record) {
        n->foundIn = object;
        n->foundRecord = record;
        n->foundStamp = object->getRecordStamp();
    }
    return record;
}

bool ZeEvaluator::resolveName(const char* name, Ref& ref, const ZeNode* n) {
    ref.isReference = true;
    ref.name = name;
    ref.base = nullptr;
    const ZephTypeObject* skip = emptyActivation();
    for (auto* scope = ZephContexts::context->getScopeChain(); scope; scope = scope->next) {
        if (scope->object == skip) continue;
        // Where the identifier was found last, while no record has moved: a plain object then.
        if (n && scope->object == n->foundIn && n->foundStamp == scope->object->getRecordStamp()) {
            ref.base = scope->object;
            ref.record = n->foundRecord;
            ref.linkChanges = ZephProperty::linkChanges;
            break;
        }
        // A plain object's own record answers HasProperty, and later the read, at once.
        if (PlainScope(scope->object)) {
            if (ZephProperty* record = n ? findOwnName(n, scope->object) : scope->object->findProperty(name)) {
                ref.base = scope->object;
                ref.record = record;
                ref.linkChanges = ZephProperty::linkChanges;
                break;
            }
            if (!scope->object->getPrototype()) continue;
        }
        // Host objects answer for themselves: asked through the virtual HasProperty.
        if (scope->object->HasProperty(name, false)) {
            ref.base = scope->object;
            break;
        }
        if (IsError(mEngine)) return false;
    }
    return true;
}

bool ZeEvaluator::readOwnName(const ZeNode* n, ZephValue& value) {
    // Only plain objects, whose HasProperty and Get are the ones above: for them the own
    // record is both the answer to HasProperty and the value Get answers, so one lookup
    // does for two. Anything else, or a name not found this way, takes the general path.
    if (ZeSlots* slots = slotsOf(n)) {
        at(n);
        value = slots->get(n->slot);
        return true;
    }
    const ZephTypeObject* skip = emptyActivation();
    for (auto* scope = ZephContexts::context->getScopeChain(); scope; scope = scope->next) {
        ZephTypeObject* object = scope->object;
        if (object == skip) continue;
        const bool foundHere = object == n->foundIn && n->foundStamp == object->getRecordStamp();
        if (!foundHere && !PlainScope(object)) return false;
        if (ZephProperty* record = findOwnName(n, object)) {
            at(n);
            value = record->getValue();
            if (IsError(mEngine)) value = nullptr;
            return true;
        }
        if (object->getPrototype()) return false;
    }
    return false;
}

bool ZeEvaluator::evalRef(const ZeNode* n, Ref& ref) {
    Zeph& e = mEngine;
    switch (n->kind) {
        case ZeNodeKind::Identifier: return nameRef(n, ref) && !IsError(e);
        case ZeNodeKind::Member: {
            ZephValue object = eval(n->a);
            return object && memberRef(n, object, ref);
        }
        case ZeNodeKind::Index: {
            ZephValue object = evalOperand(n->a);
            if (!object) return false;
            ZephValue index = evalOperand(n->b);
            if (!index) return false;
            at(n);
            return indexRef(object, index, ref);
        }
        default:
            ref.isReference = false;
            ref.value = eval(n);
            return ref.value != nullptr;
    }
}

bool ZeEvaluator::indexRef(ZephValue object, ZephValue index, Ref& ref) {
    Zeph& e = mEngine;
    ZephTypeObject* base = object->ToObject(&e);
    if (!base || IsError(e)) return false;
    if (index->getType() == zeNumber) {
        // Most indices are small integers: their text without a string value.
        const double d = index.getNumber();
        if (ArrayIndex(d, ref.index)) {
            ref.isReference = true;
            ref.base = base;
            ref.hasIndex = true;
            return true;
        }
        ref.computed = ZephTypeNumber::toText(d);
    } else {
        char* text = index->toPropertyName();
        if (!text || IsError(e)) {
            ZephMemory::freeChar(text);
            return false;
        }
        ref.computed = text;
        ZephMemory::freeChar(text);
    }
    ref.isReference = true;
    ref.base = base;
    ref.name = ref.computed.c_str();
    return true;
}

bool ZeEvaluator::memberRef(const ZeNode* n, ZephValue object, Ref& ref) {
    at(n);
    ZephTypeObject* base = object->ToObject(&mEngine);
    if (!base || IsError(mEngine)) return false;
    ref.isReference = true;
    ref.base = base;
    ref.name = n->text.c_str();
    return true;
}

ZephValue ZeEvaluator::getValue(Ref& ref) {
    if (!ref.isReference) return ref.value;
    if (ref.slots) return ref.slots->get(ref.slot);
    if (ref.record && ref.linkChanges == ZephProperty::linkChanges) {
        ZephValue value = ref.record->getValue();
        return IsError(mEngine) ? nullptr : value;
    }
    if (!ref.base) {
        ZephErrors::throwRuntimeError(6, ref.name);
        return nullptr;
    }
    if (ref.hasIndex && typeid(*ref.base) == typeid(ZephArray)) {
        // An own element is the answer Get would give; anything else takes the general path.
        ZephValue value;
        if (static_cast<ZephArray*>(ref.base)->getElement(ref.index, value)) return IsError(mEngine) ? nullptr : value;
    } else if (ref.hasIndex && PlainElements(ref.base)) {
        if (ZephProperty* record = ref.base->findIndexProperty(ref.index)) {
            ZephValue value = record->getValue();
            return IsError(mEngine) ? nullptr : value;
        }
    }
    ZephValue value = ref.base->Get(ref.text());
    if (IsError(mEngine)) return nullptr;
    return value;
}

bool ZeEvaluator::putValue(Ref& ref, ZephValue value) {
    if (ref.slots) return ref.slots->set(ref.slot, value);
    // An assignment to a name no scope object has creates a global property.
    ZephTypeObject* target = ref.base ? ref.base : mEngine.globalObject;
    if (target && ref.hasIndex && typeid(*target) == typeid(ZephArray))
        static_cast<ZephArray*>(target)->putIndex(ref.index, value);
    else if (target)
        target->Put(ref.text(), value, 0, true);
    return !IsError(mEngine);
}

// Calls.

bool ZeEvaluator::evalArguments(const std::vector<ZeNode*>& nodes, ZephList& list) {
    for (const ZeNode* argument : nodes) {
        ZephValue value = evalOperand(argument);
        if (!value) return false;
        list.addValue(value);
    }
    return true;
}

ZephValue ZeEvaluator::evalCall(const ZeNode* n) {
    Zeph& e = mEngine;
    // Most calls pass a few arguments: their values stay in this frame, where the collector
    // finds them, and a script function takes them from here into its slots.
    const size_t given = n->list.size();
    if (given > kArgumentsOnStack) return evalCallWithList(n);
    const ZeNode* target = n->a;
    if (target->kind == ZeNodeKind::Member) return evalCallWithList(n);
    // A function named by an identifier found where it was found last: the first scope object
    // past an empty activation, whose records have not moved since. Its record is read once
    // the arguments are made, unless a record was linked or unlinked anywhere meanwhile.
    ZephTypeObject* base = nullptr;
    ZephProperty* record = nullptr;
    if (target->kind != ZeNodeKind::Identifier || slotsOf(target)) return evalCallWithList(n);
    const ZephContext::ScopeNode* scope = ZephContexts::context->getScopeChain();
    if (scope && scope->object == emptyActivation()) scope = scope->next;
    if (!scope || scope->object != target->foundIn || target->foundStamp != scope->object->getRecordStamp())
        return evalCallWithList(n);
    base = scope->object;
    record = target->foundRecord;
    const uint64_t changes = ZephProperty::linkChanges;
    alignas(ZephValue) unsigned char storage[sizeof(ZephValue) * kArgumentsOnStack];
    auto* values = reinterpret_cast<ZephValue*>(storage);
    for (size_t i = 0; i < given; ++i) {
        ZephValue value = evalOperand(n->list[i]);
        if (!value) return nullptr;
        if (value.isInternal()) {
            ZephControl::resolveRef(value);
            if (!value) return nullptr;
        }
        new (&values[i]) ZephValue(value);
    }
    at(n);
    ZephValue function;
    if (changes == ZephProperty::linkChanges) {
        function = record->getValue();
        if (IsError(e)) return nullptr;
    } else {
        function = base->Get(target->text.c_str());
        if (IsError(e)) return nullptr;
    }
    if (!function) return nullptr;
    if (function->getType() != zeObject) {
        ZephErrors::throwRuntimeError(11, target->text.c_str());
        return nullptr;
    }
    ZephTypeObject* thisObject = base->isActivation() ? nullptr : base;
    ZephTypeObject* object = function.asObject();
    ZephValue result;
    if (typeid(*object) == typeid(ZephNativeFunction)) {
        result = static_cast<ZephNativeFunction*>(object)->callWith(values, int32_t(given), thisObject, nullptr);
    } else {
        ZephList list(&e);
        for (size_t i = 0; i < given; ++i) list.addValue(values[i]);
        result = object->Call(&list, thisObject, nullptr);
    }
    if (IsError(e)) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

ZephValue ZeEvaluator::evalCallWithList(const ZeNode* n) {
    Zeph& e = mEngine;
    Ref callee;
    // A method of a string value ("abc".indexOf(...)): the built-in ones run on the string
    // itself, without the wrapper object each call would otherwise make.
    ZephTypeString* text = nullptr;
    if (n->a->kind == ZeNodeKind::Member) {
        ZephValue object = eval(n->a->a);
        if (!object) return nullptr;
        if (object.isString() && n->a->text != "length") {
            text = object.asString();
            callee.isReference = true;
            callee.name = n->a->text.c_str();
        } else if (!memberRef(n->a, object, callee)) {
            return nullptr;
        }
    } else if (!evalRef(n->a, callee)) {
        return nullptr;
    }
    ZephList arguments(&e);
    if (!evalArguments(n->list, arguments)) return nullptr;
    at(n);
    ZephValue function;
    if (text) {
        // A wrapper finds a method that is not "length" on String.prototype and above. A
        // built-in is String.prototype's own record, which the call site keeps while the
        // prototype's records stay.
        ZephTypeObject* strings = e.prototypes[kProtoString];
        if (ZephProperty* record = findOwnName(n->a, strings))
            function = record->getValue();
        else
            function = strings->Get(callee.name);
        if (IsError(e)) return nullptr;
        if (ZephStringFunction* method = ZephStringFunction::plainMethod(&e, function)) {
            ZephValue result = method->callOnString(text, &arguments);
            if (IsError(e)) return nullptr;
            return result ? result : ZephGlobals::globalUndefined;
        }
        if (!(callee.base = text->ToObject(&e)) || IsError(e)) return nullptr;
    }
    ZephTypeObject* thisObject = nullptr;
    if (callee.isReference && callee.base && !callee.base->isActivation()) thisObject = callee.base;
    if (!text) function = getValue(callee);
    if (!function) return nullptr;
    if (function->getType() != zeObject) {
        ZephErrors::throwRuntimeError(11, callee.isReference ? callee.text() : function->getTypeName());
        return nullptr;
    }
    ZephValue result = function.asObject()->Call(&arguments, thisObject, nullptr);
    if (IsError(e)) return nullptr;
    return result ? result : ZephGlobals::globalUndefined;
}

ZephValue ZeEvaluator::evalNew(const ZeNode* n) {
    Zeph& e = mEngine;
    ZephValue constructor = eval(n->a);
    if (!constructor) return nullptr;
    ZephList arguments(&e);
    if (!evalArguments(n->list, arguments)) return nullptr;
    at(n);
    if (constructor->getType() != zeObject) {
        ZephErrors::throwRuntimeError(7);
        return nullptr;
    }
    ZephValue result = constructor.asObject()->Construct(&arguments, nullptr);
    if (IsError(e) || !result) return nullptr;
    if (result->getType() != zeObject) {
        ZephErrors::throwRuntimeError(8);
        return nullptr;
    }
    return result;
}

// Bodies and eval code.

bool ZeEvaluator::runFunctionBody(Zeph& e, ZephNativeFunction& function, ZeSlots* slots, ZephActivation* activation,
                                  ZephActivation* outer, int32_t& kind, ZephValue& value) {
    const SavedPositions saved(e);
    e.lineOffset = function.getLine();
    e.currentLine = e.tokenStartLine = e.prevTokenStartLine = 0;
    e.currentColumn = e.tokenStartColumn = e.prevTokenStartColumn = function.getColumn();
    const char* previousCallID = ZephControl::setCallID(function.getCallID());

    bool made = false;
    const ZeFunctionInfo* info = function.getInfo();
    // A read body stays the function's for its life: the run borrows its tree.
    ZeTreeRef readNow;
    const ZeTreeRef* tree = &function.getTree();
    // Checking pass: the body's problems again, then its declarations.
    if (info) {
        if (!info->warnings.empty()) ZeParser::replay(e, info->warnings, info->line);
    } else {
        // A body given as text alone: read (or fetched from the cache) and checked on every
        // call, so its syntax errors are raised again each time.
        readNow = ZeParser::getTree(e, function.getBody().c_str(), function.getColumn(), ZeParser::Mode::FunctionBody);
        tree = &readNow;
        if (!IsError(e) && !readNow->failed && readNow->bodyInfo && readNow->bodyInfo->body) {
            info = readNow->bodyInfo;
            function.setTree(readNow, info);
        }
    }
    bool ok = !IsError(e) && info;
    if (ok) {
        ZeEvaluator evaluator(e, *tree, info->line);
        // A slotted body's variables are its slots, made by the call.
        evaluator.mSlots = info->slotted ? slots : nullptr;
        evaluator.mActivation = activation;
        evaluator.mOuter = outer;
        if (!info->hoists.empty()) evaluator.hoist(info->hoists);
        ok = !IsError(e);
        if (ok) {
            ZeCompletion c;
            ok = evaluator.tick() && evaluator.evalElements(info->body->list, c, false);
            ok = ok && !IsError(e);
            if (ok) {
                // Break and continue records keep no label: the caller only rejects them.
                kind = c.type;
                value = c.value;
                if (!value && (kind == cpReturn || kind == cpThrow)) value = ZephGlobals::globalUndefined;
                made = true;
            }
        }
    }
    if (!ok && !e.fatalFlag) {
        // A body without a line of its own reports where its caller stands.
        if (e.lineOffset == -1) saved.restore(e);
        if (ZephTypeCompletion* record = SyntaxErrorRecord(e)) {
            kind = record->getKind();
            value = record->getValue();
            made = true;
        }
    }
    ZephControl::setCallID(previousCallID);
    saved.restore(e);
    return made;
}

ZephTypeCompletion* ZeEvaluator::runEvalCode(Zeph& e, ZephTypeString* code) {
    char* text = code->getSourceChar();
    if (!text) return nullptr;
    const SavedPositions saved(e);
    e.lineOffset = -1;
    ZephErrors::resetError();
    ZephValue data;
    if (const auto read = ZeParser::readData(e, text, data); read != ZeParser::DataRead::NotData) {
        ZephTypeCompletion* record = nullptr;
        if (read == ZeParser::DataRead::Read) record = MakeCompletionRecord(e, ZeCompletion{cpNormal, data, nullptr});
        saved.restore(e);
        if (IsError(e)) record = SyntaxErrorRecord(e);
        ZephMemory::freeChar(text);
        return record;
    }
    // Eval code is read quietly: its syntax error is only the SyntaxError the call throws,
    // which the script may catch; its warnings are still reported.
    ZeTreeRef tree;
    ZephTypeCompletion* record = parseProgram(e, text, 0, false, false, &tree);
    const ZeDiagnostic* failure = nullptr;
    if (tree) {
        const bool failed = IsError(e) && !e.fatalFlag;
        for (const ZeDiagnostic& d : tree->diagnostics) {
            if (!d.warning) {
                if (!failure) failure = &d;
                continue;
            }
            e.prevTokenStartLine = d.startLine;
            e.prevTokenStartColumn = d.startColumn;
            e.currentLine = d.endLine;
            e.currentColumn = d.endColumn;
            ZephErrors::messageRuntimeWarning(d.code, d.hasName ? d.name.c_str() : nullptr);
        }
        if (failed) e.errorFlag = 1;
    }
    if (IsError(e)) {
        saved.restore(e);
        record = SyntaxErrorRecord(e, failure);
    } else {
        record = Parse(e, text, 0, true);
        saved.restore(e);
        if (IsError(e)) record = SyntaxErrorRecord(e);
    }
    ZephMemory::freeChar(text);
    return record;
}
