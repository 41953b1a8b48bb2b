/*
 * Lets page scripts call into a running plug-in: the message block names a node, and PluginOf
 * turns that into a live instance or null. Call then asks the instance's module whether a method
 * exists or has it invoked, copying the arguments into protocol values and the outcome back into
 * the block. Nothing is kept between calls, so the one object PluginScriptCalls hands out can
 * serve all documents.
 */
#include "media/plugins/PluginScriptCalls.h"

#include "document/controller/Document.h"
#include "document/controller/PluginScripting.h"
#include "document/tree/NodeObject.h"
#include "document/tree/NodeRef.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginObject.h"
#include "zeph/host/ZephHostMessages.h"

#include <vector>

namespace {

// The running plug-in an embed or object element of the page shows, or null.
PluginObject* PluginOf(Document& document, int32_t nodeRef) {
    Node* node = NodeRef(nodeRef).Resolve(document.GetRootNode());
    if (!node || (node->GetTag() != kTagEmbed && node->GetTag() != kTagObject)) return nullptr;
    // The tag check has to come first, since this cast is unchecked.
    ObjectData* data = static_cast<NodeObject*>(node)->GetData();
    if (!data || !data->IsPluginData()) return nullptr;
    PluginObject* instance = static_cast<PluginObjectData*>(data)->GetInstance();
    return instance && instance->IsStarted() && !instance->HasFailed() ? instance : nullptr;
}

class ScriptCalls final : public PluginScripting {
public:
    // A script's call of a method of the plug-in's scripting object.
    void Call(Document& document, MessageT message, void* data) override {
        auto& block = *static_cast<ZephPluginCallMessage*>(data);
        PluginObject* instance = PluginOf(document, block.nodeRef);
        // Without an instance, a name or a place for the answer, the block is left as it came.
        if (!instance || !block.name || !block.found) return;
        PluginHandler* module = instance->GetModule();
        if (message == kZephMsgPluginHasMethod) {
            *block.found = module->HasMethod(instance, block.name) ? 1 : 0;
            return;
        }
        std::vector<PluginProtocol::Value> arguments;
        if (block.arguments) {
            for (const ZephPluginValue& given : *block.arguments) {
                PluginProtocol::Value& value = arguments.emplace_back();
                // A kind above 5 is stored as 0, while the other fields are still copied.
                value.kind = PluginProtocol::VariantKind(given.kind <= 5 ? given.kind : 0);
                value.flag = given.flag;
                // The names cross over: integer goes to number and number to real, and the result
                // is copied back the same way below.
                value.number = given.integer;
                value.real = given.number;
                value.text = given.text;
            }
        }
        PluginProtocol::Value result;
        *block.found = module->Invoke(instance, block.name, arguments, result) ? 1 : 0;
        if (!block.result) return;
        block.result->kind = result.kind;
        block.result->flag = result.flag;
        block.result->integer = result.number;
        block.result->number = result.real;
        block.result->text = result.text;
    }
};

}  // namespace

PluginScripting& PluginScriptCalls() {
    static ScriptCalls calls;
    return calls;
}
