#pragma once

// Memory of the script heap: buffers passed with host messages and the blocks of values and
// property records, all counted against one budget.
//
// A run collects its garbage as it goes, but a script that keeps everything it makes would
// otherwise take the whole process down. Once the count passes the limit, the next
// allocation reports fatal runtime error 1 (the run stops at its next check) and allocation
// still succeeds; past the limit plus an eighth, allocations answer null.
//
// Values and records are small, many and short-lived: blocks up to kLargestPooled bytes come
// from pools of equal slots in aligned chunks instead of malloc, values in chunks of their
// own. That makes allocating one a few instructions and lets the collector tell in constant
// time whether a word on the stack points into a live value. Under the address sanitizer the
// pools are off, so a value used after its sweep is reported there.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct DOMElementArray;

class ZephMemory {
public:
    // Null without error for a count below 1; null and runtime error 1 when memory is short.
    static char* allocChar(int32_t count);
    static char16_t* allocUnicode(int32_t count);
    static DOMElementArray* allocElements(int32_t count);
    // A terminated copy of text the engine will own (an empty text too); null and runtime
    // error 1 when memory is short.
    static char* copyChar(std::string_view text);
    // As copyChar, but null for an empty text: an answer that leaves the engine's default.
    static char* copyCharUnlessEmpty(std::string_view text);
    static void freeChar(char* buffer);
    static void freeUnicode(char16_t* buffer);
    static void freeElements(DOMElementArray* buffer);

    // Blocks of records and tables (their class operator new/delete); null when exhausted.
    // The size given to free is the size allocated.
    static void* allocBlock(std::size_t size);
    static void freeBlock(void* block, std::size_t size);
    // Blocks of script values (ZephType's operator new/delete), which findValue knows.
    static void* allocValue(std::size_t size);
    static void freeValue(void* block, std::size_t size);
    // The start of the live value block that word points into (a pooled value anywhere in
    // its slot, a larger one within kValueSpan of its start), else null.
    static void* findValue(uintptr_t word);
    static constexpr uintptr_t kValueSpan = 512;
    static constexpr std::size_t kLargestPooled = 512;

    // Gives empty chunks beyond a reserve back to the system (after a collection).
    static void trim();

    static void setLimit(std::size_t bytes);
    static std::size_t getLimit();
    static std::size_t getUsed() { return sUsed; }
    // The collector's mark: an allocation that takes the count past it makes a collection
    // due, which the run's next safe point makes. Inline: every statement of a run asks it.
    static void setCollectionMark(std::size_t bytes) {
        sCollectionMark = bytes;
        sCollectionDue = sUsed > bytes;
    }
    static bool collectionDue() { return sCollectionDue; }

private:
    static inline std::size_t sUsed = 0;
    static inline std::size_t sCollectionMark = SIZE_MAX;
    static inline bool sCollectionDue = false;
    static bool Reserve(std::size_t size);
    static void* allocCounted(std::size_t size);
    static void freeCounted(void* buffer);
};
