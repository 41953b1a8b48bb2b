#pragma once

// The construction of an engine's built-in world: the prototype objects in the engine's slots
// and the ECMAScript names of the global scope, on the holder of the predefined names.
//
// FIXME: this is the least a script needs (Object, Function, Array, the Error constructors,
// eval, NaN, Infinity, undefined, Closure); the library's other constructors, the global
// functions and the window's and DOM's objects are added by their own code as it lands.

class Zeph;
class ZephTypeObject;

class ZephWorld {
public:
    // Fills an engine whose prototype slots are empty.
    static void createGlobalProperties(Zeph& engine);
    static void createPrototypes(Zeph& engine);
    static void createECMAObjects(Zeph& engine, ZephTypeObject* holder);
};
