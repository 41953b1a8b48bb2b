#pragma once

// Memory of the script heap: buffers passed with host messages and the blocks of values and
// property records, all counted against one budget.
//
// A run collects its garbage as it goes, but a script that keeps everything it makes would
// otherwise take the whole process down. Once the count passes the limit, the next
// allocation reports fatal runtime error 1 (the run stops at its next check) and allocation
// still succeeds; past the limit plus an eighth, allocations answer null.

#include <cstddef>
#include <cstdint>

struct DOMElementArray;

class ZephMemory {
public:
    // Null without error for a count below 1; null and runtime error 1 when memory is short.
    static char* allocChar(int32_t count);
    static char16_t* allocUnicode(int32_t count);
    static DOMElementArray* allocElements(int32_t count);
    static void freeChar(char* buffer);
    static void freeUnicode(char16_t* buffer);
    static void freeElements(DOMElementArray* buffer);

    // Blocks of values and records (their class operator new/delete); null when exhausted.
    static void* allocBlock(std::size_t size);
    static void freeBlock(void* block, std::size_t size);

    static void setLimit(std::size_t bytes);
    static std::size_t getLimit();
    static std::size_t getUsed();

private:
    static bool Reserve(std::size_t size);
    static void* allocCounted(std::size_t size);
    static void freeCounted(void* buffer);
};
