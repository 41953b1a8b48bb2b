#pragma once

// The browser objects a window holds: location, history, navigator (with its plug-ins and
// MIME types) and screen. None holds data: each property is a record that asks the browser
// by message on every read (zeph/ZephHostProperties.h) or a function whose call is one
// message, for the document of the engine that made it.

#include "zeph/ZephFunction.h"
#include "zeph/ZephTypeObject.h"

#include <cstdint>

class ZephLocation final : public ZephTypeObject {
public:
    explicit ZephLocation(Zeph* engine);
};

class ZephHistory final : public ZephTypeObject {
public:
    explicit ZephHistory(Zeph* engine);
};

class ZephNavigator final : public ZephTypeObject {
public:
    explicit ZephNavigator(Zeph* engine);
};

class ZephScreen final : public ZephTypeObject {
public:
    // Its values stand on the shared screen prototype (zeph/ZephGlobals.cpp).
    explicit ZephScreen(Zeph* engine);
};

// navigator.plugins and navigator.mimeTypes: entries by index or name, asked of the browser
// on each read; every read makes a new entry object. Writes raise runtime error 24.
class ZephPluginArray final : public ZephTypeObject {
public:
    ZephPluginArray(Zeph* engine, bool mimeTypes);
    ZephValue Get(const char* name) override;
    bool HasProperty(const char* name, bool ownOnly) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;

private:
    bool mMimeTypes;
};

class ZephPlugin final : public ZephTypeObject {
public:
    ZephPlugin(Zeph* engine, int32_t pluginID);
    ZephValue Get(const char* name) override;
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;

private:
    int32_t mPluginID;
};

class ZephMimeType final : public ZephTypeObject {
public:
    ZephMimeType(Zeph* engine, int32_t mimeTypeID);
};

// A MIME type's enabledPlugin: the plug-in that handles the type, or null (a built-in type).
class ZephROPluginProperty final : public ZephEngineProperty {
public:
    ZephROPluginProperty(Zeph* engine, const char* name, int32_t attributes, int32_t mimeTypeID);
    ZephValue getValue() override;
    void setValue(ZephValue value) override;

private:
    int32_t mMimeTypeID;
};

class ZephLocationFunction final : public ZephFunction {
public:
    enum : int32_t { kToString = 0, kReload = 1, kReplace = 2 };
    ZephLocationFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

class ZephHistoryFunction final : public ZephFunction {
public:
    enum : int32_t { kBack = 0, kForward = 1, kGo = 2 };
    ZephHistoryFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

class ZephNavigatorFunction final : public ZephFunction {
public:
    enum : int32_t { kJavaEnabled = 0, kRefresh = 1 };
    ZephNavigatorFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};
