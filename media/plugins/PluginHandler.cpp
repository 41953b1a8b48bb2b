/*
 * Turns each plug-in function into a request to the plug-in's host process and the host's answer
 * back into a C++ result. A wrapper such as New or Write fills a Writer, Call sends its frame and
 * reads frames until one of kind kAnswer comes, and a Reader takes the result out of it. Frames of
 * other kinds are the plug-in's own calls to the browser and go through PluginCallback::Serve,
 * which may lead back into Call. InitCodeResource has to start the host first, as Call answers an
 * empty string without one. The empty string is the one sign of failure, and each wrapper turns it
 * into its own default.
 */
#include "media/plugins/PluginHandler.h"

#include <algorithm>
#include <cstdlib>

#include "media/plugins/PluginCallback.h"
#include "media/plugins/PluginInterface.h"
#include "media/plugins/PluginObject.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/HelperProcess.h"

using namespace PluginProtocol;

int PluginHandler::sAnswerLimitMs = 10000;
int PluginHandler::sDescribeLimitMs = 5000;
// Holds plain pointers: the constructor adds a module and the destructor takes it out, so an entry
// lives exactly as long as its module.
std::vector<PluginHandler*> PluginHandler::sModules;
// InitCodeResource raises it and CloseCodeResource lowers it; a first load that fails takes its
// own count back there.
int32_t PluginHandler::sPluginsCount = 0;

namespace {

// Most calls are answered within this time (a stream's write of megabytes in well under one):
// the other threads wait meanwhile, as letting them run would cost two turns of the baton.
constexpr int kQuickAnswerMs = 2;

}  // namespace

// Release ends a module with delete this, so one that is to be released must have been made with
// new.
PluginHandler::PluginHandler(const FSSpec& inFile) : mFile(inFile) { sModules.push_back(this); }

PluginHandler::~PluginHandler() {
    // Off the list first, so that a search through sModules no longer meets a module whose host is
    // going.
    std::erase(sModules, this);
    mHost.reset();
}

// A failed module is found as well: it stays listed until it is deleted, so a caller has to ask
// HasFailed.
PluginHandler* PluginHandler::Find(const FSSpec& inFile) {
    for (PluginHandler* module : sModules)
        if (module->mFile == inFile) return module;
    return nullptr;
}

std::string PluginHandler::HostProgram() {
    // A variable that is set but empty counts as not set.
    if (const char* path = std::getenv("TOLM_PLUGIN_HOST"); path && *path) return path;
    FSSpec folder;
    if (GetApplicationFolder(&folder) != noErr) return {};
    return folder.MakeChild("tolm-plugin-host").GetPath();
}

// Runs a host of its own for one question and makes no module, so sModules and the counts stay
// untouched. No calls of the plug-in are served here: a first frame that is not an answer makes
// the result false.
bool PluginHandler::Describe(const FSSpec& inFile, std::string& outName, std::string& outDescription,
                             std::string& outTypes) {
    std::unique_ptr<HelperProcess> host = HelperProcess::Start({HostProgram(), inFile.GetPath()});
    if (!host) return false;
    MessageChannel& channel = host->Channel();
    std::string answer;
    if (channel.Send(Writer(kDescribe).Frame()) != MessageChannel::Status::kOK ||
        channel.Receive(answer, sDescribeLimitMs) != MessageChannel::Status::kOK) {
        host->Kill();
        return false;
    }
    // The texts are read in the order name, description, types. The three results are overwritten
    // before the answer is checked, so they mean something only when true comes back.
    Reader reader(answer);
    outName = std::string(reader.Text());
    outDescription = std::string(reader.Text());
    outTypes = std::string(reader.Text());
    return reader.Good() && reader.Kind() == kAnswer && !outTypes.empty();
}

OSErr PluginHandler::InitCodeResource() {
    ++mUseCount;
    ++sPluginsCount;
    // mFailed is never cleared, so a module that failed once stays failed and starts no second
    // host.
    if (mHost || mFailed) return mFailed ? OSErr(-43) : OSErr(noErr);
    mHost = HelperProcess::Start({HostProgram(), mFile.GetPath()});
    // An empty answer covers both a host that did not start and one that died or stayed silent;
    // otherwise the plug-in's own error code counts.
    const std::string answer = mHost ? Call(Writer(kInitialize)) : std::string();
    const NPError error = answer.empty() ? NPError(NPERR_MODULE_LOAD_FAILED_ERROR) : NPError(Reader(answer).I32());
    if (error != NPERR_NO_ERROR) {
        // With the first user mUseCount goes from 1 back to 0, so CloseCodeResource lowers
        // sPluginsCount and returns before the shutdown request: a plug-in that did not initialise
        // is not asked to shut down.
        --mUseCount;
        CloseCodeResource();
        mHost.reset();
        mFailed = true;
        return error;
    }
    return noErr;
}

void PluginHandler::CloseCodeResource() {
    --sPluginsCount;
    // mUseCount is unsigned, so lowering it from 0 would give 65535 users. The failed start in
    // InitCodeResource relies on this return.
    if (mUseCount == 0) return;
    if (--mUseCount > 0) return;
    if (mHost && !mFailed) Call(Writer(kShutdown));
    mHost.reset();
}

// Calls nest: while Serve works on a plug-in's request, the browser may call the same module
// again, and that inner Call takes its own answer before the outer loop reads on. When the
// outermost call ends the module may be deleted, so the wrappers work only on the returned string
// afterwards.
std::string PluginHandler::Call(const Writer& inRequest, int inPassed, std::string_view inTail) {
    if (mFailed || !mHost) return {};
    MessageChannel& channel = mHost->Channel();
    if (channel.Send(inRequest.Frame(), inPassed, inTail) != MessageChannel::Status::kOK) {
        Fail();
        return {};
    }
    ++mDepth;
    std::string frame;
    bool answered = false;
    for (;;) {
        // The limit starts anew with each frame, so a plug-in that keeps calling the browser may
        // take longer than sAnswerLimitMs in all.
        if (channel.Receive(frame, sAnswerLimitMs, nullptr, kQuickAnswerMs) != MessageChannel::Status::kOK) break;
        if (Reader(frame).Kind() == kAnswer) {
            answered = true;
            break;
        }
        // The plug-in calls the browser while it works on this request.
        const std::string answer = PluginCallback::Serve(this, frame);
        // An inner Call may have failed the module meanwhile; its host is killed then, and waiting
        // for it would be pointless.
        if (mFailed || channel.Send(answer) != MessageChannel::Status::kOK) break;
    }
    --mDepth;
    if (!answered) {
        Fail();
        // The frame may still hold the plug-in's last request, which a caller would otherwise read
        // as the answer.
        frame.clear();
    }
    // The plug-in's own calls may have ended the module's last instance meanwhile.
    if (mDepth == 0 && mReleased && !HasUsers()) {
        delete this;
        return frame;
    }
    return frame;
}

// Does nothing while there are users, so CloseCodeResource has to come first.
void PluginHandler::Release() {
    if (HasUsers()) return;
    if (mDepth > 0) {
        mReleased = true;
        return;
    }
    delete this;
}

void PluginHandler::Fail() {
    if (mFailed) return;
    // Set before the instances are told: whatever they call from HostFailed then returns at once,
    // and a second Fail does nothing.
    mFailed = true;
    if (mHost) mHost->Kill();
    // The instances learn it now and show their placeholder; the host itself goes with the
    // module's last user.
    const auto instances = mInstances;
    // Runs over a copy, as an instance that unregisters itself on the way would change mInstances
    // under the loop.
    for (const auto& [id, instance] : instances) instance->HostFailed();
}

// Numbers count up from 1 within one module, so two modules can both have an instance 1: a number
// means something only together with its module.
uint32_t PluginHandler::Register(PluginObject* inInstance) {
    const uint32_t id = mNextInstance++;
    mInstances.emplace_back(id, inInstance);
    return id;
}

void PluginHandler::Unregister(PluginObject* inInstance) {
    std::erase_if(mInstances, [inInstance](const auto& entry) { return entry.second == inInstance; });
}

// Numbers come from another process and may name an instance that has gone, hence null instead of
// a pointer taken on trust.
PluginObject* PluginHandler::FindInstance(uint32_t inID) const {
    for (const auto& [id, instance] : mInstances)
        if (id == inID) return instance;
    return nullptr;
}

// ---- The plug-in functions ----

int16_t PluginHandler::New(PluginObject* inInstance, const char* inType, uint16_t inMode,
                           const std::vector<std::string>& inNames, const std::vector<std::string>& inValues) {
    Writer request(kNew);
    request.U32(inInstance->GetID()).Text(inType ? inType : "").U32(inMode).U32(uint32_t(inNames.size()));
    // The count sent is that of the names, so inValues must hold at least as many entries.
    for (size_t i = 0; i < inNames.size(); ++i) request.Text(inNames[i]).Text(inValues[i]);
    const std::string answer = Call(request);
    return answer.empty() ? int16_t(NPERR_INVALID_FUNCTABLE_ERROR) : int16_t(Reader(answer).I32());
}

// Only tells the plug-in; the entry in mInstances and the user count are left to Unregister and
// CloseCodeResource.
int16_t PluginHandler::Destroy(PluginObject* inInstance) {
    const std::string answer = Call(Writer(kDestroy).U32(inInstance->GetID()));
    return answer.empty() ? int16_t(NPERR_INVALID_FUNCTABLE_ERROR) : int16_t(Reader(answer).I32());
}

int16_t PluginHandler::SetWindow(PluginObject* inInstance, int32_t inX, int32_t inY, uint32_t inWidth,
                                 uint32_t inHeight, const Rect& inClip, SharedMemory* inSurface) {
    Writer request(kSetWindow);
    request.U32(inInstance->GetID()).I32(inX).I32(inY).U32(inWidth).U32(inHeight);
    request.I32(inClip.top).I32(inClip.left).I32(inClip.bottom).I32(inClip.right);
    // The surface's descriptor travels beside the frame; -1 means that none is passed.
    const std::string answer = Call(request, inSurface ? inSurface->Descriptor() : -1);
    return answer.empty() ? int16_t(NPERR_INVALID_FUNCTABLE_ERROR) : int16_t(Reader(answer).I32());
}

int16_t PluginHandler::NewStream(PluginObject* inInstance, uint32_t inStream, const char* inType, const char* inURL,
                                 uint32_t inEnd, uint32_t inLastModified, uint64_t inNotify, bool inSeekable,
                                 uint16_t* outStreamType) {
    Writer request(kNewStream);
    request.U32(inInstance->GetID()).U32(inStream).Text(inType ? inType : "").Text(inURL ? inURL : "");
    request.U32(inEnd).U32(inLastModified).U64(inNotify).U8(inSeekable ? 1 : 0);
    const std::string answer = Call(request);
    // outStreamType is left as it was here, so the caller needs a value in it beforehand. With an
    // answer it is set even when the error is not NPERR_NO_ERROR.
    if (answer.empty()) return NPERR_INVALID_FUNCTABLE_ERROR;
    Reader reader(answer);
    const int16_t error = int16_t(reader.I32());
    *outStreamType = uint16_t(reader.U32());
    return error;
}

int16_t PluginHandler::DestroyStream(PluginObject* inInstance, uint32_t inStream, int16_t inReason) {
    const std::string answer = Call(Writer(kDestroyStream).U32(inInstance->GetID()).U32(inStream).I32(inReason));
    return answer.empty() ? int16_t(NPERR_INVALID_FUNCTABLE_ERROR) : int16_t(Reader(answer).I32());
}

void PluginHandler::StreamAsFile(PluginObject* inInstance, uint32_t inStream, const char* inPath) {
    Call(Writer(kStreamAsFile).U32(inInstance->GetID()).U32(inStream).Text(inPath ? inPath : ""));
}

int32_t PluginHandler::WriteReady(PluginObject* inInstance, uint32_t inStream) {
    const std::string answer = Call(Writer(kWriteReady).U32(inInstance->GetID()).U32(inStream));
    // A failed module is never ready, so 0 holds back further data.
    return answer.empty() ? 0 : Reader(answer).I32();
}

int32_t PluginHandler::Write(PluginObject* inInstance, uint32_t inStream, int32_t inOffset, int32_t inLength,
                             const void* inBuffer, SharedMemory* inBlock, bool inNewBlock, int32_t& outReady) {
    outReady = 0;
    // A length beyond the shared block is refused before anything is sent: 70000 bytes from a
    // block of 65536 gives 0.
    if (inLength < 1 || (!inBlock && !inBuffer) || (inBlock && size_t(inLength) > inBlock->Size())) return 0;
    Writer request(kWrite);
    request.U32(inInstance->GetID()).U32(inStream).I32(inOffset).U32(uint32_t(inLength));
    request.U32(inBlock ? uint32_t(inBlock->Size()) : 0);
    // Without a shared block the bytes follow as the frame's end, sent from the stream's own copy.
    const std::string answer =
        inBlock ? Call(request, inNewBlock ? inBlock->Descriptor() : -1)
                : Call(request, -1, std::string_view(static_cast<const char*>(inBuffer), size_t(inLength)));
    if (answer.empty()) return 0;
    Reader reader(answer);
    // Handed on as the plug-in gave it, so the caller has to cope with a count other than
    // inLength.
    const int32_t written = reader.I32();
    outReady = reader.I32();
    return written;
}

int16_t PluginHandler::HandleEvent(PluginObject* inInstance, uint16_t inWhat, uint32_t inMessage, int32_t inH,
                                   int32_t inV, uint16_t inModifiers) {
    Writer request(kHandleEvent);
    request.U32(inInstance->GetID()).U32(inWhat).U32(inMessage).I32(inH).I32(inV).U32(inModifiers);
    const std::string answer = Call(request);
    return answer.empty() ? 0 : int16_t(Reader(answer).I32());
}

void PluginHandler::TellActivation(bool inActive) {
    // Copies: an instance may go while its module is told (a plug-in that fails ends them).
    std::vector<PluginObject*> instances;
    for (PluginHandler* module : sModules)
        for (const auto& [id, instance] : module->mInstances) instances.push_back(instance);
    // Gives 0x01000001 on the way back and 0x01000000 on the way out.
    const uint32_t message = (1u << 24) | (inActive ? 1u : 0u);
    for (PluginObject* instance : instances) {
        bool stillThere = false;
        for (PluginHandler* module : sModules) stillThere = stillThere || module->FindInstance(instance->GetID()) == instance;
        if (stillThere) (void)instance->HandleEvent(NPEventSuspendResume, message, 0, 0);
    }
}

void PluginHandler::URLNotify(PluginObject* inInstance, const char* inURL, int16_t inReason, uint64_t inNotify) {
    Call(Writer(kURLNotify).U32(inInstance->GetID()).Text(inURL ? inURL : "").I32(inReason).U64(inNotify));
}

bool PluginHandler::Invoke(PluginObject* inInstance, const std::string& inMethod, const std::vector<Value>& inArgs,
                           Value& outResult) {
    Writer request(kScriptInvoke);
    request.U32(inInstance->GetID()).Text(inMethod).U32(uint32_t(inArgs.size()));
    for (const Value& arg : inArgs) arg.Write(request);
    const std::string answer = Call(request);
    // outResult stays untouched here, while an answer overwrites it even when the method was not
    // found.
    if (answer.empty()) return false;
    Reader reader(answer);
    const bool found = reader.U8() != 0;
    outResult = Value::Read(reader);
    return found && reader.Good();
}

bool PluginHandler::HasMethod(PluginObject* inInstance, const std::string& inMethod) {
    const std::string answer = Call(Writer(kScriptHasMethod).U32(inInstance->GetID()).Text(inMethod));
    return !answer.empty() && Reader(answer).U8() != 0;
}
