#pragma once

// A running plug-in instance on a page (the content of an embed or object element): it hands
// the element's attributes and parameters to the plug-in, creates it, gives it a drawing
// surface the size of the element's box, routes drawing and events to it, requests URLs for
// it (as streams into the plug-in, or as pages opened in a target) and destroys it.
//
// Plug-ins draw without a window of their own: the surface is memory shared with the plug-in
// host, which the plug-in paints on the update event and the page copies into its port.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/tree/ObjectData.h"
#include "platform/framework/LAttachment.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

class CURL;
class Document;
class Download;
class NodeElement;
class PluginDownload;
class PluginHandler;
class SharedMemory;

// It is also attached to the application for its raw events: a key released while its element
// has the keyboard focus goes to it too.
class PluginObject final : public LPeriodical, public LAttachment {
public:
    PluginObject(PluginHandler* inModule, const char* inURL);
    ~PluginObject() override;
    PluginObject(const PluginObject&) = delete;
    PluginObject& operator=(const PluginObject&) = delete;

    void AddParam(const char* inName, const char* inValue);
    void SetMime(const char* inType);
    void SetURL(const char* inURL);
    void SetDocument(Document* inDocument) { mDocument = inDocument; }
    void SetElement(NodeElement* inElement) { mElement = inElement; }
    Document* GetDocument() const { return mDocument; }
    NodeElement* GetElement() const { return mElement; }
    const char* GetMimeType() const { return mMimeType.empty() ? nullptr : mMimeType.c_str(); }
    PluginHandler* GetModule() const { return mModule; }
    uint32_t GetID() const { return mID; }

    // Creates the plug-in (NPP_New), requests its source and places it. False on failure.
    bool Start(Download* inDownload);
    // Places the plug-in at the element's box (x, y, width, height in the page's coordinates);
    // a new size gets a new surface. With inNotify the plug-in is told (NPP_SetWindow).
    bool SetWindowInfo(bool inNotify, long inX, long inY, long inWidth, long inHeight);
    // Has the plug-in paint its surface and copies it into the current port at the box.
    void Draw(long inX, long inY, long inWidth, long inHeight);
    // Hands an event to the plug-in; its answer, 0 when it was not handed on (also while
    // another event is with it).
    int16_t HandleEvent(uint16_t inWhat, uint32_t inMessage, int32_t inH, int32_t inV, uint16_t inModifiers = 0);
    // A mouse event at inInside, a point of the element's content box: the plug-in gets it in
    // the coordinates of the window it was placed in.
    int16_t HandleMouse(uint16_t inWhat, const EventRecord& inEvent, Point inInside);

    // The browser functions the plug-in calls for this instance.
    int16_t TolmGetURLNotify(const char* inURL, const char* inTarget, bool inNotifies, uint64_t inNotify);
    int16_t TolmPostURLNotify(const char* inURL, const char* inTarget, const std::string& inBuffer, bool inNotifies,
                              uint64_t inNotify);
    void TolmStatus(const char* inText);
    void TolmInvalidateRect(long inTop, long inLeft, long inBottom, long inRight);
    int16_t TolmDestroyStream(uint32_t inStream, int16_t inReason);
    int16_t TolmRequestRead(uint32_t inStream, const std::vector<std::pair<int32_t, uint32_t>>& inRanges);
    // getvalue: a flag, or for the window and element objects the object's number (0: none).
    int16_t TolmGetValue(int32_t inVariable, uint32_t& outValue);

    // A stream into the plug-in for the URL (no target).
    int16_t DownloadData(const CURL& inURL, bool inNotifies, uint64_t inNotify);
    // Requests the URL: a stream without target, a page opened in the target with one.
    int16_t GetURL(CURL& inURL, const char* inTarget, bool inNotifies, uint64_t inNotify);
    void Remove(PluginDownload* inStream);
    void Stop();
    bool IsBusy() const { return !mStreams.empty(); }
    bool IsStarted() const { return mStarted; }
    // The plug-in's host died or stopped answering: the instance is dead and shows a placeholder.
    void HostFailed();
    bool HasFailed() const;

    // Opens a page the plug-in asked for in a target, from idle time: the open may replace the
    // page and end this instance, which must not happen inside the plug-in's call.
    void SpendTime(const EventRecord& inEvent) override;

    static int32_t sCount;

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;

private:
    PluginHandler* mModule;
    uint32_t mID = 0;
    Document* mDocument = nullptr;
    NodeElement* mElement = nullptr;
    std::string mMimeType, mURL;
    std::vector<std::pair<std::string, std::string>> mParams;
    std::vector<PluginDownload*> mStreams;  // owned; they remove themselves when they end
    Download* mPendingDownload = nullptr;
    bool mStarted = false, mFullWindow = false, mCreated = false, mDrawing = false, mInCall = false;
    // False once the instance is gone: a call into the plug-in may end it (its script removes
    // the element) before the call returns.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::string mLastTargetURL;
    std::unique_ptr<CURL> mPendingOpen;
    uint32_t mTargetTimeLimit = 0;
    // The placement the plug-in knows and its surface.
    long mX = 0, mY = 0, mWidth = -1, mHeight = -1;
    std::unique_ptr<SharedMemory> mSurface;
};

// The object data of an element a plug-in shows.
class PluginObjectData final : public ObjectData, public LPeriodical {
public:
    PluginObjectData(Document* inDocument, NodeElement* inElement);
    ~PluginObjectData() override;

    bool Load(const char* inURL, bool inNoFilter, Download* inDownload, const char* inMIMEType) override;
    void Draw(long inX, long inY, long inWidth, long inHeight, RGBColor* inTextColour) override;
    bool IsPluginData() override { return true; }
    void Stop() override;
    bool IsBusy() override;
    void UpdateLocation() override {}
    bool ClickSelf(const EventRecord& inEvent, Point inInside) override;
    void EventMouseUp(const EventRecord& inEvent, Point inInside) override;
    bool AdjustCursor(const EventRecord& inEvent, Point inInside) override;
    bool HandleKeyPress(const EventRecord& inEvent) override;
    void BeTarget() override;
    void DontBeTarget() override;
    bool TakesEvents() override;
    // Idle time: the plug-in gets its null events.
    void SpendTime(const EventRecord& inEvent) override;

    PluginObject* GetInstance() const { return mInstance.get(); }
    // Whether a plug-in handles the content (by type, else by the URL's extension).
    static bool AcceptData(const char* inMIMEType, const char* inURL);

private:
    // The instance while it runs on a page still showing its element; else null.
    PluginObject* Running() const;

    Document* mDocument;  // the page holding the element; not owned; null for a detached tree
    std::unique_ptr<PluginObject> mInstance;
    bool mTried = false;  // a plug-in was asked for: a null instance failed
    std::chrono::steady_clock::time_point mLastIdle;
};
