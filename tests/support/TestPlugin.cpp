// The test plug-in: a shared library that answers application/x-tolm-test. It fills its area
// with a colour read from its stream ("#RRGGBB" at the start; grey before data, blue when
// the stream holds no colour), writes every call it receives as a line to the file named by
// TOLM_TEST_PLUGIN_LOG (events but the update as "event KIND", mouse ones "at X,Y" in its own
// area, keys with their character code, the program's going to the background or coming back
// as "suspend" or "resume", only the first null event), and offers a scripting object
// (add, bytes, evaluate, crash). The parameter crash (new, stream, write, draw) makes it crash at that point; hang (new, draw)
// makes it stop answering there. The parameter geturl asks for that URL with a notification, or
// opens it in the window the parameter target names. With the parameter checksum each stream's
// end is logged with a checksum of its bytes in order.

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "media/plugins/PluginInterface.h"

namespace {

NPNetscapeFuncs* sBrowser = nullptr;

struct Instance {
    NPP npp = nullptr;
    std::string crash, hang, geturl, target;
    bool checksum = false;
    uint64_t bytes = 0;
    uint32_t colour = 0xFF808080;  // grey until data comes
    bool coloured = false, idled = false;
    NPTolmDrawable* drawable = nullptr;
    int32_t x = 0, y = 0;  // where its window is
};

void Log(const std::string& inLine) {
    const char* path = std::getenv("TOLM_TEST_PLUGIN_LOG");
    if (!path || !*path) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", inLine.c_str());
        std::fclose(file);
    }
}

[[noreturn]] void Crash() {
    std::fflush(nullptr);
    std::raise(SIGSEGV);
    std::abort();
}

[[noreturn]] void Hang() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// What one stream brought.
struct StreamData {
    uint64_t bytes = 0;
    uint32_t checksum = 2166136261u;  // FNV-1a of the bytes counted
    std::string head;                 // the first bytes, for the colour
};

Instance* Of(NPP inInstance) { return inInstance ? static_cast<Instance*>(inInstance->pdata) : nullptr; }

void Redraw(Instance* inInstance) {
    if (!inInstance->drawable) return;
    NPRect all{0, 0, uint16_t(inInstance->drawable->height), uint16_t(inInstance->drawable->width)};
    sBrowser->invalidaterect(inInstance->npp, &all);
}

NPError New(NPMIMEType inType, NPP inInstance, uint16_t inMode, int16_t inCount, char* inNames[], char* inValues[],
            NPSavedData*) {
    auto* instance = new Instance;
    instance->npp = inInstance;
    inInstance->pdata = instance;
    std::string line = "new " + std::string(inType ? inType : "") + " mode=" + std::to_string(inMode);
    for (int16_t i = 0; i < inCount; ++i) {
        const std::string name = inNames[i] ? inNames[i] : "", value = inValues[i] ? inValues[i] : "";
        line += " " + name + "=" + value;
        // Embed attributes come in capitals, object parameters as the page wrote them.
        std::string key = name;
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (key == "crash") instance->crash = value;
        if (key == "hang") instance->hang = value;
        if (key == "geturl") instance->geturl = value;
        if (key == "target") instance->target = value;
        if (key == "checksum") instance->checksum = true;
    }
    Log(line);
    if (instance->crash == "new") Crash();
    if (instance->hang == "new") Hang();
    if (!instance->geturl.empty() && !instance->target.empty())
        sBrowser->geturl(inInstance, instance->geturl.c_str(), instance->target.c_str());
    else if (!instance->geturl.empty())
        sBrowser->geturlnotify(inInstance, instance->geturl.c_str(), nullptr, reinterpret_cast<void*>(uintptr_t(7)));
    return NPERR_NO_ERROR;
}

NPError Destroy(NPP inInstance, NPSavedData**) {
    Instance* instance = Of(inInstance);
    Log("destroy bytes=" + std::to_string(instance ? instance->bytes : 0));
    delete instance;
    inInstance->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPError SetWindow(NPP inInstance, NPWindow* inWindow) {
    Instance* instance = Of(inInstance);
    if (!instance || !inWindow) return NPERR_INVALID_PARAM;
    instance->drawable = static_cast<NPTolmDrawable*>(inWindow->window);
    instance->x = inWindow->x;
    instance->y = inWindow->y;
    Log("setwindow " + std::to_string(inWindow->width) + "x" + std::to_string(inWindow->height));
    return NPERR_NO_ERROR;
}

NPError NewStream(NPP inInstance, NPMIMEType inType, NPStream* inStream, NPBool, uint16_t* outType) {
    Instance* instance = Of(inInstance);
    Log("newstream " + std::string(inType ? inType : "") + " " + (inStream->url ? inStream->url : ""));
    if (instance && instance->crash == "stream") Crash();
    inStream->pdata = new StreamData;
    *outType = NP_NORMAL;
    return NPERR_NO_ERROR;
}

int32_t WriteReady(NPP, NPStream*) { return 1 << 22; }

int32_t Write(NPP inInstance, NPStream* inStream, int32_t inOffset, int32_t inLength, void* inBuffer) {
    Instance* instance = Of(inInstance);
    auto* data = static_cast<StreamData*>(inStream->pdata);
    if (!instance || !data || inLength <= 0) return 0;
    if (instance->crash == "write") Crash();
    const bool first = instance->bytes == 0;
    // Only bytes that follow what came are counted: a gap or a repeat would be the browser's fault.
    if (uint64_t(inOffset) == data->bytes) {
        if (instance->checksum)
            for (int32_t i = 0; i < inLength; ++i)
                data->checksum = (data->checksum ^ static_cast<const uint8_t*>(inBuffer)[i]) * 16777619u;
        data->bytes += uint64_t(inLength);
        instance->bytes += uint64_t(inLength);
    }
    if (data->head.size() < 7)
        data->head.append(static_cast<const char*>(inBuffer), size_t(std::min<int32_t>(inLength, 7)));
    if (first) Redraw(instance);
    return inLength;
}

NPError DestroyStream(NPP inInstance, NPStream* inStream, NPReason inReason) {
    Instance* instance = Of(inInstance);
    auto* data = static_cast<StreamData*>(inStream->pdata);
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    std::string line =
        "destroystream reason=" + std::to_string(inReason) + " bytes=" + std::to_string(data ? data->bytes : 0);
    if (data && instance->checksum) line += " checksum=" + std::to_string(data->checksum);
    Log(line);
    if (data && data->head.size() >= 7 && data->head[0] == '#') {
        const std::string digits = data->head.substr(1, 6);
        char* end = nullptr;
        const unsigned long rgb = std::strtoul(digits.c_str(), &end, 16);
        if (end && *end == 0) instance->colour = 0xFF000000 | uint32_t(rgb);
    } else if (!instance->coloured) {
        instance->colour = 0xFF0000FF;
    }
    instance->coloured = true;
    delete data;
    inStream->pdata = nullptr;
    Redraw(instance);
    return NPERR_NO_ERROR;
}

void URLNotify(NPP, const char* inURL, NPReason inReason, void* inNotify) {
    Log("urlnotify " + std::string(inURL ? inURL : "") + " reason=" + std::to_string(inReason) +
        " notify=" + std::to_string(uintptr_t(inNotify)));
}

int16_t HandleEvent(NPP inInstance, void* inEvent) {
    Instance* instance = Of(inInstance);
    auto* event = static_cast<NPEvent*>(inEvent);
    if (!instance || !event) return 0;
    if (event->what != NPEventUpdate) {
        // The first null event only: they come all the time.
        if (event->what == NPEventNull && instance->idled) return 0;
        instance->idled |= event->what == NPEventNull;
        std::string line = "event " + std::to_string(event->what);
        // Mouse events at the point in the plug-in's own area; keys with their character.
        if (event->what == NPEventMouseDown || event->what == NPEventMouseUp || event->what == NPEventAdjustCursor)
            line += " at " + std::to_string(event->h - instance->x) + "," + std::to_string(event->v - instance->y);
        if (event->what == NPEventKeyDown || event->what == NPEventKeyUp || event->what == 5)
            line += " key " + std::to_string(event->message & 0xFF);
        if (event->what == NPEventSuspendResume) line += (event->message & 1) != 0 ? " resume" : " suspend";
        Log(line);
        // It takes clicks and keys; the rest goes on.
        return event->what >= NPEventMouseDown && event->what <= 5 ? 1 : 0;
    }
    if (!instance->drawable || !instance->drawable->pixels) return 0;
    if (instance->crash == "draw") Crash();
    if (instance->hang == "draw") Hang();
    NPTolmDrawable* drawable = instance->drawable;
    for (int32_t y = 0; y < drawable->height; ++y) {
        uint8_t* row = drawable->pixels + size_t(y) * size_t(drawable->rowBytes);
        for (int32_t x = 0; x < drawable->width; ++x) {
            row[4 * x] = uint8_t(instance->colour >> 24);
            row[4 * x + 1] = uint8_t(instance->colour >> 16);
            row[4 * x + 2] = uint8_t(instance->colour >> 8);
            row[4 * x + 3] = uint8_t(instance->colour);
        }
    }
    return 1;
}

// ---- The scripting object ----

struct ScriptObject {
    NPObject object;
    NPP npp;
};

NPObject* Allocate(NPP inInstance, NPClass*) {
    auto* object = new ScriptObject{};
    object->npp = inInstance;
    return &object->object;
}

void Deallocate(NPObject* inObject) { delete reinterpret_cast<ScriptObject*>(inObject); }

std::string NameOf(NPIdentifier inName) {
    char* name = sBrowser->utf8fromidentifier(inName);
    std::string text = name ? name : "";
    sBrowser->memfree(name);
    return text;
}

bool HasMethod(NPObject*, NPIdentifier inName) {
    const std::string name = NameOf(inName);
    return name == "add" || name == "bytes" || name == "evaluate" || name == "crash";
}

double Number(const NPVariant& inValue) {
    if (inValue.type == NPVariantType_Int32) return inValue.value.intValue;
    if (inValue.type == NPVariantType_Double) return inValue.value.doubleValue;
    return 0;
}

bool Invoke(NPObject* inObject, NPIdentifier inName, const NPVariant* inArgs, uint32_t inCount, NPVariant* outResult) {
    auto* object = reinterpret_cast<ScriptObject*>(inObject);
    const std::string name = NameOf(inName);
    Log("invoke " + name + " args=" + std::to_string(inCount));
    outResult->type = NPVariantType_Void;
    if (name == "add") {
        double sum = 0;
        for (uint32_t i = 0; i < inCount; ++i) sum += Number(inArgs[i]);
        outResult->type = NPVariantType_Double;
        outResult->value.doubleValue = sum;
        return true;
    }
    if (name == "bytes") {
        Instance* instance = Of(object->npp);
        outResult->type = NPVariantType_Double;
        outResult->value.doubleValue = instance ? double(instance->bytes) : 0;
        return true;
    }
    if (name == "evaluate" && inCount == 1 && inArgs[0].type == NPVariantType_String) {
        // Back into the page: its window object evaluates the text.
        NPObject* window = nullptr;
        if (sBrowser->getvalue(object->npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return false;
        NPString script = inArgs[0].value.stringValue;
        const bool done = sBrowser->evaluate(object->npp, window, &script, outResult);
        sBrowser->releaseobject(window);
        return done;
    }
    if (name == "crash") Crash();
    return false;
}

NPClass sScriptClass = {1,       Allocate, Deallocate, nullptr, HasMethod, Invoke,
                        nullptr, nullptr,  nullptr,    nullptr, nullptr};

NPError GetValue(NPP inInstance, NPPVariable inVariable, void* outValue) {
    if (inVariable != NPPVpluginScriptableNPObject) return NPERR_GENERIC_ERROR;
    *static_cast<NPObject**>(outValue) = sBrowser->createobject(inInstance, &sScriptClass);
    return NPERR_NO_ERROR;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* NP_GetMIMEDescription() {
    return "application/x-tolm-test:tolmtest,ttst:Tolm test content";
}

__attribute__((visibility("default"))) NPError NP_GetValue(void*, NPPVariable inVariable, void* outValue) {
    if (inVariable == NPPVpluginNameString)
        *static_cast<const char**>(outValue) = "Tolm Test Plug-in";
    else if (inVariable == NPPVpluginDescriptionString)
        *static_cast<const char**>(outValue) = "Draws its stream & reports its calls";
    else
        return NPERR_GENERIC_ERROR;
    return NPERR_NO_ERROR;
}

__attribute__((visibility("default"))) NPError NP_Initialize(NPNetscapeFuncs* inBrowser, NPPluginFuncs* outPlugin) {
    if (!inBrowser || !outPlugin) return NPERR_INVALID_FUNCTABLE_ERROR;
    sBrowser = inBrowser;
    outPlugin->newp = New;
    outPlugin->destroy = Destroy;
    outPlugin->setwindow = SetWindow;
    outPlugin->newstream = NewStream;
    outPlugin->destroystream = DestroyStream;
    outPlugin->writeready = WriteReady;
    outPlugin->write = Write;
    outPlugin->event = HandleEvent;
    outPlugin->urlnotify = URLNotify;
    outPlugin->getvalue = GetValue;
    Log("initialize");
    return NPERR_NO_ERROR;
}

__attribute__((visibility("default"))) NPError NP_Shutdown() {
    Log("shutdown");
    return NPERR_NO_ERROR;
}
}
