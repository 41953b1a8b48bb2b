#pragma once

// One plug-in code module: the plug-in's library running in its own plug-in host process
// (tolm-plugin-host), shared by every instance of the plug-in. The module counts its users,
// starts the host and initialises the plug-in for the first one, and shuts it down after the
// last. Every plug-in function is called through it; a call waits for the plug-in's answer at
// most sAnswerLimitMs, while serving the plug-in's own calls to the browser. A host that
// crashes or does not answer in time is ended: the module has failed, its calls answer as a
// missing function would, and its instances show a placeholder.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/plugins/PluginProtocol.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

class HelperProcess;
class PluginDownload;
class PluginObject;
class SharedMemory;

class PluginHandler {
public:
    explicit PluginHandler(const FSSpec& inFile);
    virtual ~PluginHandler();
    PluginHandler(const PluginHandler&) = delete;
    PluginHandler& operator=(const PluginHandler&) = delete;

    static PluginHandler* Find(const FSSpec& inFile);
    // The plug-in host program: TOLM_PLUGIN_HOST, else tolm-plugin-host beside the program.
    static std::string HostProgram();
    // Starts the host for the plug-in file and asks for its name, description and MIME
    // description; false when the file is no plug-in (or its host failed).
    static bool Describe(const FSSpec& inFile, std::string& outName, std::string& outDescription,
                         std::string& outTypes);

    // One more user; loads the plug-in for the first. noErr or an error code.
    OSErr InitCodeResource();
    // One user less; shuts the plug-in down and ends its host after the last.
    void CloseCodeResource();
    bool IsRunning() const { return mUseCount > 0 && !mFailed; }
    bool HasFailed() const { return mFailed; }
    bool HasUsers() const { return mUseCount > 0; }
    // Deletes the module when it has no users left: at once, or when the call it is in ends.
    void Release();
    const FSSpec& GetFile() const { return mFile; }

    // The plug-in functions. Each answers like a missing function once the module failed.
    int16_t New(PluginObject* inInstance, const char* inType, uint16_t inMode, const std::vector<std::string>& inNames,
                const std::vector<std::string>& inValues);
    int16_t Destroy(PluginObject* inInstance);
    int16_t SetWindow(PluginObject* inInstance, int32_t inX, int32_t inY, uint32_t inWidth, uint32_t inHeight,
                      const Rect& inClip, SharedMemory* inSurface);
    int16_t NewStream(PluginObject* inInstance, uint32_t inStream, const char* inType, const char* inURL,
                      uint32_t inEnd, uint32_t inLastModified, uint64_t inNotify, bool inSeekable,
                      uint16_t* outStreamType);
    int16_t DestroyStream(PluginObject* inInstance, uint32_t inStream, int16_t inReason);
    void StreamAsFile(PluginObject* inInstance, uint32_t inStream, const char* inPath);
    int32_t WriteReady(PluginObject* inInstance, uint32_t inStream);
    // Hands the plug-in inLength bytes at the start of inBlock (memory shared with the host,
    // passed along when inNewBlock), else from inBuffer through the channel. Answers what the
    // plug-in wrote, and in outReady how much it is ready for next (0: ask again).
    int32_t Write(PluginObject* inInstance, uint32_t inStream, int32_t inOffset, int32_t inLength, const void* inBuffer,
                  SharedMemory* inBlock, bool inNewBlock, int32_t& outReady);
    int16_t HandleEvent(PluginObject* inInstance, uint16_t inWhat, uint32_t inMessage, int32_t inH, int32_t inV,
                        uint16_t inModifiers);
    void URLNotify(PluginObject* inInstance, const char* inURL, int16_t inReason, uint64_t inNotify);
    // Whether the instance's scripting object has the method.
    bool HasMethod(PluginObject* inInstance, const std::string& inMethod);
    // Calls a method of the instance's scripting object; false when it has none or no such method.
    bool Invoke(PluginObject* inInstance, const std::string& inMethod, const std::vector<PluginProtocol::Value>& inArgs,
                PluginProtocol::Value& outResult);

    // Tells every running instance that the program went to the background or came back.
    static void TellActivation(bool inActive);

    // The instance a number from the host names, or null.
    PluginObject* FindInstance(uint32_t inID) const;
    uint32_t Register(PluginObject* inInstance);
    void Unregister(PluginObject* inInstance);

    // How long a call waits for the plug-in (milliseconds). Both limits count the time the
    // host could run, not wall time (see ProgressLimit): a user's busy machine, where the
    // host waits its turn for a processor, must not make a sound plug-in fail, while a host
    // that hangs, sleeps or spins is still ended as soon as on a quiet machine. A longer wall
    // limit instead would hold the page (the calls are synchronous) that long for a hung one.
    static int sAnswerLimitMs;
    // How long the description of a plug-in found at start may take (milliseconds): it runs
    // none of the plug-in's page code, so a short limit keeps a broken one from holding up
    // the start.
    static int sDescribeLimitMs;
    static std::vector<PluginHandler*> sModules;
    // Open users over all modules.
    static int32_t sPluginsCount;

private:
    // Sends the request and waits for the answer, serving the host's requests meanwhile.
    // Empty (and the module failed) when the host died or did not answer in time.
    // inTail is the request's end, sent from where it lies.
    std::string Call(const PluginProtocol::Writer& inRequest, int inPassed = -1, std::string_view inTail = {});
    void Fail();

    FSSpec mFile;
    std::unique_ptr<HelperProcess> mHost;
    uint16_t mUseCount = 0;
    bool mFailed = false;
    int mDepth = 0;          // calls in progress (nested through the plug-in's own calls)
    bool mReleased = false;  // deleted when the calls in progress end
    std::vector<std::pair<uint32_t, PluginObject*>> mInstances;
    uint32_t mNextInstance = 1;
};
