#pragma once

// Forward declarations of the script engine's classes, for headers that only point at them.

class Zeph;
class ZephControl;
class ZephContext;
class ZephContexts;
class ZephErrors;
class ZephGlobals;
class ZephList;
class ZephMemory;
class ZephNameEnum;
class ZephNativeError;
class ZephProperty;
class ZephSecurity;
class ZephType;
class ZephValue;
class ZephTypeCompletion;
class ZephTypeObject;
class ZephTypeReference;
class ZephTypeString;
class ZephFunction;
class ZephObjError;
