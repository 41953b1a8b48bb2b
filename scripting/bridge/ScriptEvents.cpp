#include "scripting/bridge/ScriptEvents.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeRef.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/AsciiCase.h"
#include "foundation/ToolboxTools.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Events.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptState.h"
#include "zeph/Zeph.h"
#include "zeph/host/ZephEvent.h"
#include "zeph/ZephControl.h"
#include "zeph/host/ZephEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr long kNothingRan = 4;
constexpr int32_t kUserAction = 1;

// The document is busy while any page runs a script or shows a script's dialog, or while a
// call of its own waits for the main thread: events wait in its queue.
bool ScriptsBusy(Document& document) {
    if (ScriptBridge::sScriptBusy != 0 || Document::sShowScriptAlert) return true;
    ScriptState& state = StateOf(document);
    return state.modalDialog || state.blockedCall != nullptr;
}

bool ScriptsMayRun(Document& document) {
    return document.GetRootNode() != nullptr && document.GetEngine() != nullptr &&
           document.GetScriptPrefs().mRunScripts != 0 && !StateOf(document).stoppedByUser;
}

// The node scripts see for a node of the tree: text and the program's helper nodes stand for
// the element around them.
Node* ScriptTarget(Node* node) {
    while (node != nullptr && (node->IsTextNode() || node->IsHelperNode())) node = node->GetParent();
    return node;
}

bool IsElementOrDocument(Node* node) { return node != nullptr && (node->IsElement() || node->GetParent() == nullptr); }

// The ancestors a dispatch walks: elements only, not the document's root node (the document
// object stands for it) and not helper nodes.
std::vector<Node*> Ancestors(Node* node) {
    std::vector<Node*> path;
    for (Node* n = node->GetParent(); n != nullptr && n->GetParent() != nullptr; n = n->GetParent()) {
        if (n->IsElement() && !n->IsHelperNode()) path.push_back(n);
    }
    return path;
}

int32_t Modifiers(EventModifiers modifiers) {
    return ((modifiers & optionKey) ? 1 : 0) | ((modifiers & controlKey) ? 2 : 0) | ((modifiers & shiftKey) ? 4 : 0) |
           ((modifiers & cmdKey) ? 8 : 0);
}

void FillEventData(Document& document, Node* target, int16_t eventID, const EventRecord& event, Node* related,
                   ZephEventData& data, int32_t& userAction) {
    data.modifiers = Modifiers(event.modifiers);
    data.screenX = event.where.h;
    data.screenY = event.where.v;
    Point local = event.where;
    if (LView* view = document.GetScrollView()) {
        if (LWindow* window = view->GetWindow()) {
            window->GlobalToPortPoint(local);
            view->PortToLocalPoint(local);
        }
    }
    int32_t scrollH = 0, scrollV = 0;
    document.GetScrollPosition(scrollH, scrollV);
    data.clientX = local.h;
    data.clientY = local.v;
    data.pageX = local.h + scrollH;
    data.pageY = local.v + scrollV;
    int32_t boxLeft = 0, boxTop = 0;
    if (LayoutObject* box = LayoutObject::Of(target)) {
        boxLeft = box->GetContentLeft() + box->GetHorizontalOffset(true);
        boxTop = box->GetContentTop() + box->GetVerticalOffset(true);
    }
    data.x = data.offsetX = data.pageX - boxLeft;
    data.y = data.offsetY = data.pageY - boxTop;

    userAction = 0;
    const bool keyEvent = eventID == ScriptEvents::kOnKeyDown || eventID == ScriptEvents::kOnKeyPress ||
                          eventID == ScriptEvents::kOnKeyUp;
    if (keyEvent && event.what >= keyDown && event.what <= autoKey && !(event.modifiers & (cmdKey | controlKey))) {
        data.charCode = EventToCharCode(event);
        data.keyCode = eventID == ScriptEvents::kOnKeyPress ? data.charCode : EventToKeyCode(event);
    } else {
        switch (eventID) {
            case ScriptEvents::kOnContextMenu:
            case ScriptEvents::kOnChange:
            case ScriptEvents::kOnSelect:
            case ScriptEvents::kOnClick:
            case ScriptEvents::kDOMActivate:
            case ScriptEvents::kOnMouseDown:
            case ScriptEvents::kOnDblClick:
            case ScriptEvents::kOnSubmit:
            case ScriptEvents::kOnMouseUp: userAction = kUserAction; break;
            default: break;
        }
        switch (eventID) {
            case ScriptEvents::kOnClick:
            case ScriptEvents::kOnContextMenu:
            case ScriptEvents::kOnMouseDown:
            case ScriptEvents::kOnDblClick:
            case ScriptEvents::kOnMouseUp:
            case ScriptEvents::kDOMActivate:
                data.button = (event.modifiers & controlKey)                                  ? 2
                              : ((event.modifiers & cmdKey) && (event.modifiers & optionKey)) ? 1
                                                                                              : 0;
                data.detail = eventID == ScriptEvents::kOnDblClick ? 2 : 1;
                if (eventID == ScriptEvents::kOnContextMenu) data.detail = 0;
                break;
            default: break;
        }
    }
    if (related != nullptr) {
        ZephTypeObject* wrapper = related->GetScriptReference();
        if (eventID == ScriptEvents::kOnMouseOver) {
            data.relatedTarget = data.fromElement = wrapper;
        } else if (eventID == ScriptEvents::kOnMouseOut) {
            data.relatedTarget = data.toElement = wrapper;
        } else if (eventID == ScriptEvents::kOnScroll) {
            data.relatedTarget = wrapper;
        }
    }
}

// Whether anything listens: bit 1 handlers or bubbling listeners, bit 2 capturing listeners,
// on the target, its ancestors (with bubble) and the document. Nodes without a wrapper have
// neither.
int32_t HandlerMask(Zeph& engine, Node* target, const char* name, bool bubble) {
    int32_t mask = 0;
    auto ask = [&](Node* node) {
        if (ZephTypeObject* wrapper = node->GetScriptWrapper()) mask |= engine.hasEventHandler(wrapper, name, false);
    };
    ask(target);
    if (bubble) {
        for (Node* n : Ancestors(target)) {
            if (mask == 3) break;
            ask(n);
        }
    } else {
        // Capturing listeners of the ancestors hear the event all the same.
        for (Node* n : Ancestors(target)) {
            if (ZephTypeObject* wrapper = n->GetScriptWrapper())
                mask |= engine.hasEventHandler(wrapper, name, false) & 2;
        }
    }
    if (mask != 3) mask |= engine.hasEventHandlerForDocument(name, false);
    return mask;
}

// The run bracket of a dispatch: the document and the program know that a script runs.
class StEventRun {
public:
    explicit StEventRun(Document& document) : mDocument(document) {
        ScriptState& state = StateOf(document);
        ++state.nesting;
        document.SetScriptNesting(state.nesting);
        ++ScriptBridge::sScriptBusy;
    }
    ~StEventRun() {
        --ScriptBridge::sScriptBusy;
        if (!mDocument.IsAlive()) return;
        ScriptState& state = StateOf(mDocument);
        if (state.nesting > 0) --state.nesting;
        mDocument.SetScriptNesting(state.nesting);
        // The heartbeat lays out and draws what the handlers changed, delivers the events that
        // waited and replaces a page written after its load.
        mDocument.StartIdling();
    }
    StEventRun(const StEventRun&) = delete;
    StEventRun& operator=(const StEventRun&) = delete;

private:
    Document& mDocument;
};

// The area of an image map under the event's point when the target is an image with a map:
// its events go to the area first, then to the image.
Node* MapNodeAt(Document& document, Node* target, const EventRecord& event) {
    auto* image = dynamic_cast<NodeObject*>(target);
    if (image == nullptr || image->GetMapName() == nullptr) return nullptr;
    Point local = event.where;
    LView* view = document.GetScrollView();
    LWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    if (window == nullptr) return nullptr;
    window->GlobalToPortPoint(local);
    view->PortToLocalPoint(local);
    return image->GetArea(local.h, local.v, true);
}

long Dispatch(Document& document, Node* target, int16_t eventID, const EventRecord& event, bool bubble, Node* related) {
    const char* name = ScriptEvents::HandlerName(eventID);
    if (name == nullptr) return kNothingRan;
    Zeph& engine = *document.GetEngine();
    Node* map = MapNodeAt(document, target, event);
    int32_t mask = 0;
    if (map != nullptr && map->GetScriptWrapper() != nullptr)
        mask = engine.hasEventHandler(map->GetScriptWrapper(), name, false);
    if (mask != 3) mask |= HandlerMask(engine, target, name, bubble);
    if (mask == 0) return kNothingRan;
    // The event's own target: the area, else the node.
    Node* first = map != nullptr ? map : target;

    ZephEventData data;
    int32_t userAction = 0;
    FillEventData(document, first, eventID, event, related, data, userAction);

    StEventRun run(document);
    const long documentID = document.GetDocumentID();
    // A script that replaced the page or took its tree away ends the dispatch.
    auto gone = [&] {
        return !document.IsAlive() || document.GetDocumentID() != documentID || document.GetRootNode() == nullptr;
    };
    ZephTypeObject* targetWrapper = first->GetScriptReference();
    ZephEvent* zephEvent = engine.beginEvent(targetWrapper, name, &data);
    if (zephEvent == nullptr) return kNothingRan;
    struct EndEvent {
        Zeph& engine;
        ZephEvent* event;
        ~EndEvent() { engine.endEvent(event); }
    } end{engine, zephEvent};

    // The path, from the target outward; nodes are held by reference, since handlers may
    // change the tree.
    std::vector<NodeRef> path{NodeRef::For(first)};
    if (map != nullptr) path.push_back(NodeRef::For(target));
    for (Node* n : Ancestors(target)) path.push_back(NodeRef::For(n));
    auto wrapperAt = [&](size_t i) -> ZephTypeObject* {
        Node* node = path[i].Resolve();
        return node != nullptr ? node->GetScriptReference() : nullptr;
    };

    // Off the main thread, for a page that needs it, every engine call is carried there.
    const bool carried = CallInMainThread::NeedsMainThread(document);
    auto capture = [&](ZephTypeObject* wrapper) {
        auto call = [&] {
            if (wrapper != nullptr)
                engine.captureEvent(wrapper, name, zephEvent, userAction);
            else
                engine.captureEventOnDocument(name, zephEvent, userAction);
        };
        if (carried)
            (new CallInMainThread(&document))->Perform(call);
        else
            call();
    };
    auto bubbleOn = [&](ZephTypeObject* wrapper) -> long {
        if (carried)
            return (new CallInMainThread(&document))->BubbleEvent(&engine, wrapper, name, zephEvent, userAction, false);
        return engine.bubbleEvent(wrapper, name, zephEvent, userAction, false);
    };
    if (mask & 2) {
        capture(nullptr);
        if (gone()) return kNothingRan;
        for (size_t i = path.size(); i-- > 0;) {
            if (zephEvent->stopPropagation()) break;
            if (ZephTypeObject* wrapper = wrapperAt(i)) capture(wrapper);
            if (gone()) return kNothingRan;
        }
    }
    long result = kNothingRan;
    if ((mask & 1) && !zephEvent->stopPropagation()) {
        result = bubbleOn(targetWrapper);
        if (gone()) return kNothingRan;
        bool handled = result != kNothingRan;
        if (!handled && eventID == ScriptEvents::kOnClick && first->IsLink()) {
            result = 1;
            handled = true;
        }
        if (bubble) {
            for (size_t i = 1; i < path.size() && !zephEvent->stopPropagation(); ++i) {
                Node* node = path[i].Resolve();
                if (node == nullptr) continue;
                const long answer = bubbleOn(node->GetScriptReference());
                if (gone()) return kNothingRan;
                const bool link = node->IsLink();
                if (handled && result != 2) {
                    if (answer == kNothingRan && eventID == ScriptEvents::kOnClick && link) break;
                } else if (answer == kNothingRan) {
                    if (eventID == ScriptEvents::kOnClick && link) break;
                } else {
                    handled = true;
                    if (link || eventID == ScriptEvents::kOnClick || eventID == ScriptEvents::kOnMouseDown ||
                        eventID == ScriptEvents::kOnContextMenu)
                        result = answer;
                }
            }
            if (!zephEvent->stopPropagation()) {
                const long answer = carried ? (new CallInMainThread(&document))
                                                  ->BubbleEventOnDocument(&engine, name, zephEvent, userAction, false)
                                            : engine.bubbleEventOnDocument(name, zephEvent, userAction, false);
                if (gone()) return kNothingRan;
                if ((!handled || result == 2) && answer != kNothingRan && answer != 2 &&
                    (eventID == ScriptEvents::kOnMouseDown || eventID == ScriptEvents::kOnClick))
                    result = answer;
            }
        }
    }
    return zephEvent->isDefaultPrevented() ? 3 : result;
}

}  // namespace

const char* ScriptEvents::HandlerName(int16_t eventID) {
    switch (eventID) {
        case kDOMActivate: return "DOMActivate";
        case kDOMFocusIn: return "DOMFocusIn";
        case kDOMFocusOut: return "DOMFocusOut";
        default: break;
    }
    if (eventID < kOnAbort || eventID > kOnUnload) return nullptr;
    return ElementList::AttributeName(eventID);
}

long ScriptEvents::CallEventHandler(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                                    bool bubble, Node* related, bool force, bool drainFirst,
                                    std::function<void(long)>* defaultAction) {
    if (!ScriptsMayRun(document)) return kNothingRan;
    target = ScriptTarget(target);
    if (!IsElementOrDocument(target)) return kNothingRan;
    EventRecord record;
    if (event != nullptr) {
        record = *event;
    } else {
        record.when = UInt32(TickCount());
    }
    ScriptState& state = StateOf(document);
    // A waiting event takes its default action along, to be decided when it is delivered.
    auto enqueue = [&] {
        ScriptState::QueuedEvent queued{NodeRef::For(target), NodeRef::For(related), eventID, record, bubble, {}};
        if (defaultAction != nullptr && *defaultAction) {
            queued.defaultAction = std::move(*defaultAction);
            *defaultAction = nullptr;
            queued.forNobody = GetDocumentScripting().RunsScriptForNobody(document);
        }
        state.eventQueue.push_back(std::move(queued));
    };
    if (ScriptsBusy(document)) {
        if (drainFirst && !state.eventQueue.empty()) {
            CallDelayedScriptEvents(document);
        } else {
            // Only image loads waiting: a user's event goes before them.
            bool onlyLoads = !state.eventQueue.empty();
            for (const ScriptState::QueuedEvent& queued : state.eventQueue)
                onlyLoads = onlyLoads && (queued.eventID == kOnLoad || queued.eventID == kOnError);
            if (!onlyLoads) {
                enqueue();
                document.StartIdling();
                return kNothingRan;
            }
        }
    } else if (!force && !state.eventQueue.empty()) {
        enqueue();
        CallDelayedScriptEvents(document);
        return kNothingRan;
    }
    // Nothing can run while a script of this engine runs (a handler's own focus() or click()).
    if (document.GetEngine()->runDepth > 0) return kNothingRan;
    return Dispatch(document, target, eventID, record, bubble, related);
}

bool ScriptEvents::CallDelayedScriptEvents(Document& document) {
    bool delivered = false;
    while (document.IsAlive() && document.GetScriptState() != nullptr) {
        ScriptState& state = StateOf(document);
        if (state.eventQueue.empty() || ScriptsBusy(document)) break;
        const size_t before = state.eventQueue.size();
        ScriptState::QueuedEvent queued = std::move(state.eventQueue.front());
        state.eventQueue.erase(state.eventQueue.begin());
        Node* target = queued.target.Resolve();
        if (target != nullptr) {
            const long answer = CallEventHandler(document, target, queued.eventID, &queued.event, queued.bubble,
                                                 queued.related.Resolve(), true, false, &queued.defaultAction);
            // The action checks for itself that its page and nodes are still there.
            if (queued.defaultAction) {
                if (queued.forNobody) {
                    // As inside the script that caused it: a script runs, acting for nobody.
                    StZephUserAction nobody(0);
                    ++ScriptBridge::sScriptBusy;
                    queued.defaultAction(answer);
                    --ScriptBridge::sScriptBusy;
                } else {
                    queued.defaultAction(answer);
                }
            }
        }
        delivered = true;
        // An event that queued itself again stops the draining.
        if (!document.IsAlive() || document.GetScriptState() == nullptr ||
            StateOf(document).eventQueue.size() >= before)
            break;
    }
    return delivered;
}

void ScriptEvents::ScriptElementLoaded(Document& document, Node* script, bool failed) {
    if (!ScriptsMayRun(document) || script == nullptr) return;
    const NodeRef element = NodeRef::For(script);
    // After the script itself, which waits while another runs.
    ScriptState& state = StateOf(document);
    if (!state.afterRun.empty() || ScriptsBusy(document) || document.GetEngine()->runDepth > 0) {
        state.afterRun.push_back([&document, element, failed] {
            if (Node* node = element.Resolve()) ScriptElementLoaded(document, node, failed);
        });
        document.StartIdling();
        return;
    }
    CallEventHandler(document, script, failed ? kOnError : kOnLoad, nullptr, false, nullptr, false, false);
    // The old model's notice: only a script's own object has a handler for it, and it is not
    // kept for later when a script runs now.
    script = element.Resolve();
    if (script == nullptr || !document.IsAlive() || ScriptsBusy(document)) return;
    ZephTypeObject* wrapper = script->GetScriptWrapper();
    Zeph* engine = document.GetEngine();
    if (wrapper == nullptr || engine == nullptr || engine->runDepth > 0) return;
    StEventRun run(document);
    if (CallInMainThread::NeedsMainThread(document))
        (new CallInMainThread(&document))->InvokeObjectHandler(engine, wrapper, "onreadystatechange");
    else
        engine->invokeObjectHandler(wrapper, "onreadystatechange");
}

void ScriptEvents::CallWindowEventHandler(Document& document, int16_t eventID, int32_t detail) {
    if (document.GetRootNode() == nullptr) return;
    ScriptState& state = StateOf(document);
    if (ScriptsBusy(document)) {
        // A load waits for the script; an unload or the like is not kept.
        if (eventID == kOnLoad) {
            state.windowQueue.push_back(eventID);
            document.StartIdling();
        }
        return;
    }
    if (!ScriptsMayRun(document)) return;
    const char* name = ElementList::AttributeName(eventID);
    if (name == nullptr || document.GetEngine()->runDepth > 0) return;
    StEventRun run(document);
    ZephEventData data;
    data.detail = detail;
    const ZephEventData* given = detail != 0 ? &data : nullptr;
    if (CallInMainThread::NeedsMainThread(document))
        (new CallInMainThread(&document))->InvokeWindowHandler(document.GetEngine(), name, given);
    else
        document.GetEngine()->invokeWindowHandler(name, given);
}

bool ScriptEvents::HasWindowEventHandler(Document& document, int16_t eventID) {
    Zeph* engine = document.GetEngine();
    const char* name = ElementList::AttributeName(eventID);
    if (engine == nullptr || name == nullptr || engine->runDepth > 0 || !ScriptsMayRun(document)) return false;
    return (engine->globalObject != nullptr && engine->hasEventHandler(engine->globalObject, name, false) != 0) ||
           engine->hasEventHandlerForDocument(name, false) != 0;
}

bool ScriptEvents::CallDelayedWindowEvents(Document& document) {
    bool delivered = false;
    // Only the events waiting when the pass begins: a handler that reloads the page queues its
    // new load event, and draining that too would reload for ever inside one pass, with the
    // program's loop (and everything it serves) never coming round again.
    size_t waiting = document.GetScriptState() != nullptr ? StateOf(document).windowQueue.size() : 0;
    while (waiting-- > 0 && document.IsAlive() && document.GetScriptState() != nullptr &&
           !StateOf(document).windowQueue.empty() && !ScriptsBusy(document)) {
        ScriptState& state = StateOf(document);
        const int16_t eventID = state.windowQueue.front();
        state.windowQueue.erase(state.windowQueue.begin());
        CallWindowEventHandler(document, eventID);
        delivered = true;
    }
    return delivered;
}

bool ScriptEvents::DefineEventHandler(Document& document, Node* node, int16_t eventID, const UniChar* text, long length,
                                      bool windowName) {
    Zeph* engine = document.GetEngine();
    if (engine == nullptr || document.GetScriptPrefs().mRunScripts == 0 || text == nullptr || length == 0) return true;
    const char* name = windowName && eventID == 0 ? "window" : HandlerName(eventID);
    if (name == nullptr) return true;
    const std::string script = ScriptBridge::UnicodeToZeph(text, length);
    const bool carried = CallInMainThread::NeedsMainThread(document);
    // The body's and the frameset's load, unload, error, focus and blur are the window's.
    const bool windowEvent = eventID == kOnError || eventID == kOnLoad || eventID == kOnUnload || eventID == kOnBlur ||
                             eventID == kOnFocus || eventID == kOnAbort;
    if (windowName || (windowEvent && (node == nullptr || node->IsRootElement(true)))) {
        if (carried)
            (new CallInMainThread(&document))->DefineWindowHandler(engine, name, script.c_str());
        else
            engine->defineWindowHandler(name, script.c_str(), -1, -1);
        return true;
    }
    if (node == nullptr) return true;
    // The handler's scope: the node, then its ancestors up to (not with) the root element.
    std::vector<Node*> chain;
    Node* n = node;
    for (; n != nullptr; n = n->GetParent()) {
        if (n->GetNodeType() == kNodeTypeFragment) return false;
        if (n->GetParent() == nullptr) break;
        if (n->IsHelperNode()) continue;
        if (n != node && n->IsRootElement(false)) break;
        chain.push_back(n);
    }
    // A control's form stands just outside the control when the form is not one of its
    // ancestors (a form whose controls the markup put in table cells).
    if (NodeForm* form = node->GetForm()) {
        Node* formNode = form;
        bool ancestor = false;
        for (Node* a = node->GetParent(); a != nullptr; a = a->GetParent()) ancestor = ancestor || a == formNode;
        if (!ancestor) chain.insert(chain.begin() + 1, formNode);
    }
    std::vector<ZephScopeRecord> records;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        records.push_back({(*it)->GetNodeReference(), (*it)->GetDOMType(), (*it)->GetScriptReference()});
    ZephTypeObject* target = node->GetScriptReference();
    if (target == nullptr) return true;
    if (carried)
        (new CallInMainThread(&document))->DefineEventHandler(engine, target, name, script.c_str(), records);
    else
        engine->defineEventHandler(target, name, script.c_str(), -1, -1, records.data(), int32_t(records.size()));
    return true;
}

void ScriptEvents::DefineEventHandlerByName(Document& document, Node* node, const char* name, const UniChar* text,
                                            long length) {
    if (name == nullptr) return;
    const int16_t id = ElementList::FindAttribute(name, 1);
    if (id > 0 && (HandlerName(id) != nullptr && std::string(ElementList::AttributeName(id)) == name)) {
        DefineEventHandler(document, node, id, text, length, false);
        return;
    }
    if (CompareNoCase(name, "window") == 0) DefineEventHandler(document, node, 0, text, length, true);
}
