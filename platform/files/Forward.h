#pragma once

// Forward declarations of the file layer's types, for headers that only point at them.

class FSSpec;
struct FInfo;
