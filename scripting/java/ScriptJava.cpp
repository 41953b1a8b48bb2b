#include "scripting/java/ScriptJava.h"

#include <memory>

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "media/objects/JavaObjectData.h"
#include "platform/framework/LThread.h"
#include "platform/services/JavaVM.h"
#include "platform/toolbox/Resources.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptState.h"
#include "scripting/java/ZephJavaObjects.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephJava.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"

namespace {

class JavaBridge final : public ZephJavaBridge {
public:
    void createGlobalNames(Zeph& engine, ZephTypeObject* holder) override {
        auto* root = new ZephJavaPackage(&engine, "");
        if (!root) return;
        for (const char* name : {"java", "sun", "netscape"}) {
            auto* package = new ZephJavaPackage(&engine, name);
            if (!package) return;
            root->ZephTypeObject::Put(name, package, prReadOnly | prDontDelete, false);
            holder->Put(name, package, 0, false);
        }
        holder->Put("Packages", root, 0, false);
        if (auto* getClass = new ZephJavaConnectFunction(&engine, "getClass", ZephJavaConnectFunction::kGetClass, 1))
            holder->Put("getClass", getClass, prDontEnum, false);
    }

    bool sameJavaObject(ZephTypeObject* a, ZephTypeObject* b) override {
        if (!a || !b || a->getClass() != zcJavaObject || b->getClass() != zcJavaObject) return false;
        JNIEnv* env = CurrentJavaEnv();
        return env && env->IsSameObject(static_cast<ZephJavaObject*>(a)->getJavaObject(),
                                        static_cast<ZephJavaObject*>(b)->getJavaObject());
    }

    void gcMarkJavaRoots() override {
        // What Java let go of since the last collection is given back before the rest is kept.
        if (RunningJavaVM()) ZephJavaVM::releaseCollected(CurrentJavaEnv());
        ZephJavaVM::gcMark();
    }

    void windowClosed(Zeph& engine) override { ZephJavaVM::forgetRoots(&engine); }

    void javaVMStarted(JNIEnv_* environment) override { registerJSObjectNativeMethods(environment); }
};

JavaBridge sBridge;

}  // namespace

void ScriptJava::Install(bool on) {
    ZephJavaBridge::install(on ? &sBridge : nullptr);
    if (!on) ZephJavaVM::forgetRoots();
}

bool ScriptJava::MayUseJava(Document& document) {
    return document.GetScriptPrefs().mJavaAccess != 0 && Preferences::IsJavaEnabled(document.GetEmbedPrefs().mShowJava);
}

namespace {

// The first start loads the JDK and makes the VM, holding the program for a moment: the page's
// window says so meanwhile. The VM is made on the main thread; a script thread asking for it
// waits until the main thread has.
bool StartJavaFor(Document& document) {
    if (RunningJavaVM()) return true;
    if (LThread::GetCurrentThread() != nullptr && !LThread::InMainThread()) {
        // The work may outlive this thread (deleted while it waits): it holds its own answer
        // and finds the document again by its id.
        auto started = std::make_shared<bool>(false);
        const long id = document.GetDocumentID();
        (new CallInMainThread(&document))->Perform([started, id] {
            if (Document* found = Document::FindDocumentWithID(id)) *started = StartJavaFor(*found);
        });
        return *started;
    }
    DocumentView* view = JavaVMAvailable() ? document.GetBrowser() : nullptr;
    std::string text;
    if (view != nullptr && GetIndexedString(kInterfaceStrings, 32, text) && !text.empty()) view->ShowStatusNow(text);
    const bool started = JavaObjectData::StartJava();
    if (view != nullptr && !text.empty()) view->ShowStatusNow(std::string());
    return started;
}

}  // namespace

bool ScriptJava::ProcessMessage(Document& document, MessageT message, void* data) {
    switch (message) {
        case kZephMsgJavaEnvironment: {
            auto* block = static_cast<ZephJavaEnvironmentMessage*>(data);
            block->environment = nullptr;
            block->hostWord = 0;
            if (MayUseJava(document) && StartJavaFor(document)) {
                JavaObjectData::InitLiveConnect(document.GetDocumentID(), &block->environment, &block->hostWord);
                StateOf(document).javaConnected = block->environment != nullptr;
            }
            return true;
        }
        case kZephMsgJavaRelease:
            JavaObjectData::ExitLiveConnect();
            StateOf(document).javaConnected = false;
            return true;
        default: return false;
    }
}
