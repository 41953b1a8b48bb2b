#include "zeph/ZephMemory.h"

#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMessages.h"

#include <cstdlib>
#include <new>

namespace {

// 2 GiB of script heap before a run is stopped: far above any page's needs, and below what
// brings a desktop machine to swapping.
std::size_t sLimit = std::size_t(2) << 30;
std::size_t sUsed = 0;

// Buffers handed across messages carry their size in front, so the free functions can give
// it back to the budget without the caller knowing it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

bool ZephMemory::Reserve(std::size_t size)
{
    const std::size_t hardLimit = sLimit + sLimit / 8;
    if (sUsed + size > hardLimit)
        return false;
    sUsed += size;
    if (sUsed > sLimit && ZephControl::activeDocument && !ZephErrors::isFatalError())
        ZephErrors::messageRuntimeError(1);
    return true;
}

void* ZephMemory::allocBlock(std::size_t size)
{
    if (!Reserve(size))
        return nullptr;
    void* block = std::malloc(size);
    if (!block)
        sUsed -= size;
    return block;
}

void ZephMemory::freeBlock(void* block, std::size_t size)
{
    if (!block)
        return;
    sUsed -= size;
    std::free(block);
}

void* ZephMemory::allocCounted(std::size_t size)
{
    const std::size_t total = size + kHeader;
    void* block = allocBlock(total);
    if (!block) {
        // Reported on the active engine; outside runs there is nobody to stop.
        if (ZephControl::activeDocument && !ZephErrors::isFatalError())
            ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = total;
    return static_cast<char*>(block) + kHeader;
}

void ZephMemory::freeCounted(void* buffer)
{
    if (!buffer)
        return;
    char* block = static_cast<char*>(buffer) - kHeader;
    freeBlock(block, *reinterpret_cast<std::size_t*>(block));
}

char* ZephMemory::allocChar(int32_t count)
{
    if (count < 1)
        return nullptr;
    return static_cast<char*>(allocCounted(std::size_t(count)));
}

char16_t* ZephMemory::allocUnicode(int32_t count)
{
    if (count < 1)
        return nullptr;
    return static_cast<char16_t*>(allocCounted(std::size_t(count) * sizeof(char16_t)));
}

DOMElementArray* ZephMemory::allocElements(int32_t count)
{
    if (count < 1)
        return nullptr;
    return static_cast<DOMElementArray*>(allocCounted(std::size_t(count) * sizeof(DOMElementArray)));
}

void ZephMemory::freeChar(char* buffer) { freeCounted(buffer); }
void ZephMemory::freeUnicode(char16_t* buffer) { freeCounted(buffer); }
void ZephMemory::freeElements(DOMElementArray* buffer) { freeCounted(buffer); }

void ZephMemory::setLimit(std::size_t bytes) { sLimit = bytes; }
std::size_t ZephMemory::getLimit() { return sLimit; }
std::size_t ZephMemory::getUsed() { return sUsed; }
