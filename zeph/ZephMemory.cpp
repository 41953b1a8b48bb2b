#include "zeph/ZephMemory.h"

#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZEPH_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPH_POOLS 0
#endif
#endif
#ifndef ZEPH_POOLS
#define ZEPH_POOLS 1
#endif

namespace {

// 2 GiB of script heap before a run is stopped: far above any page's needs, and below what
// brings a desktop machine to swapping.
std::size_t sLimit = std::size_t(2) << 30;

// Buffers handed across messages carry their size in front, so the free functions can give
// it back to the budget without the caller knowing it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Pools: one per kind (values, other blocks) and slot size, a multiple of kGranule. A chunk
// is kChunkSize bytes at an address aligned to its size, so the chunk of any address inside
// it is that address with the low bits cleared.
constexpr std::size_t kChunkSize = std::size_t(64) << 10;
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = ZephMemory::kLargestPooled / kGranule;
constexpr std::size_t kMaxSlots = kChunkSize / kGranule;

enum PoolKind { kValues = 0, kBlocks = 1 };

struct Arena;

struct Chunk {
    Arena* arena;
    Chunk* prev;  // the pool's chain of chunks that have a free slot
    Chunk* next;
    void* freeList;  // freed slots, linked through their first word
    uint32_t slotSize;
    uint32_t slotCount;
    uint32_t carved;  // slots handed out at least once; the rest were never touched
    uint32_t live;
    uint32_t reciprocal;  // 2^32 / slotSize rounded up: offset * it >> 32 is the slot index
    uint8_t kind;
    bool chained;
    uint64_t liveBits[kMaxSlots / 64];
};

constexpr std::size_t kFirstSlot = (sizeof(Chunk) + kGranule - 1) / kGranule * kGranule;

struct Pool {
    Chunk* available = nullptr;  // chunks with a free slot, the one to allocate from first
};

Pool sPools[2][kClassCount];
// Value chunks, sorted by address, for findValue.
std::vector<uintptr_t> sValueChunks;
// Value blocks that are not pooled (too large, or pools off).
std::set<uintptr_t> sLargeValues;
// Chunks come from arenas of kArenaChunks, taken from the system whole: a mapping (and
// unmapping, which stops every processor to flush its address cache) per chunk costs more
// than the run it serves. Empty chunks are kept for reuse; an arena whose chunks are all
// empty goes back after a collection unless it is among the few kept in reserve.
constexpr std::size_t kArenaChunks = 32;

struct Arena {
    void* raw;        // as malloc answered it
    char* first;      // the first chunk, aligned
    uint32_t carved;  // chunks handed out at least once
    uint32_t inUse;   // chunks handed out and not spare
};

std::vector<Arena*> sArenas;
Arena* sCarving = nullptr;  // the arena new chunks are cut from
std::vector<Chunk*> sSpareChunks;
constexpr std::size_t kKeptArenas = 2;

bool Pooled(std::size_t size) { return ZEPH_POOLS && size > 0 && size <= ZephMemory::kLargestPooled; }

Chunk* ChunkOf(const void* slot) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kChunkSize - 1));
}

char* SlotAt(Chunk* chunk, uint32_t index) {
    return reinterpret_cast<char*>(chunk) + kFirstSlot + std::size_t(index) * chunk->slotSize;
}

// The index of the slot holding the byte at offset from the first slot, without a division:
// exact since offsets stay below 2^16 and slots are at most 512 bytes.
std::size_t SlotIndex(const Chunk* chunk, std::size_t offset) {
    return std::size_t((uint64_t(offset) * chunk->reciprocal) >> 32);
}

void Chain(Pool& pool, Chunk* chunk) {
    chunk->prev = nullptr;
    chunk->next = pool.available;
    if (pool.available) pool.available->prev = chunk;
    pool.available = chunk;
    chunk->chained = true;
}

void Unchain(Pool& pool, Chunk* chunk) {
    if (chunk->prev)
        chunk->prev->next = chunk->next;
    else
        pool.available = chunk->next;
    if (chunk->next) chunk->next->prev = chunk->prev;
    chunk->prev = chunk->next = nullptr;
    chunk->chained = false;
}

Chunk* NewChunk(PoolKind kind, std::size_t slotSize) {
    Chunk* chunk = nullptr;
    if (!sSpareChunks.empty()) {
        chunk = sSpareChunks.back();
        sSpareChunks.pop_back();
    } else {
        if (!sCarving || sCarving->carved == kArenaChunks) {
            auto* arena = new (std::nothrow) Arena{std::malloc((kArenaChunks + 1) * kChunkSize), nullptr, 0, 0};
            if (!arena || !arena->raw) {
                delete arena;
                return nullptr;
            }
            const auto raw = reinterpret_cast<uintptr_t>(arena->raw);
            arena->first = reinterpret_cast<char*>((raw + kChunkSize - 1) & ~uintptr_t(kChunkSize - 1));
            sArenas.push_back(arena);
            sCarving = arena;
        }
        chunk = reinterpret_cast<Chunk*>(sCarving->first + std::size_t(sCarving->carved++) * kChunkSize);
        chunk->arena = sCarving;
    }
    ++chunk->arena->inUse;
    chunk->prev = chunk->next = nullptr;
    chunk->freeList = nullptr;
    chunk->slotSize = uint32_t(slotSize);
    chunk->reciprocal = uint32_t(((uint64_t(1) << 32) + slotSize - 1) / slotSize);
    chunk->slotCount = uint32_t((kChunkSize - kFirstSlot) / slotSize);
    chunk->carved = 0;
    chunk->live = 0;
    chunk->kind = uint8_t(kind);
    chunk->chained = false;
    std::fill(std::begin(chunk->liveBits), std::end(chunk->liveBits), 0);
    if (kind == kValues) {
        const auto address = reinterpret_cast<uintptr_t>(chunk);
        sValueChunks.insert(std::upper_bound(sValueChunks.begin(), sValueChunks.end(), address), address);
    }
    return chunk;
}

void ReleaseChunk(Chunk* chunk) {
    if (chunk->kind == kValues) {
        const auto address = reinterpret_cast<uintptr_t>(chunk);
        auto at = std::lower_bound(sValueChunks.begin(), sValueChunks.end(), address);
        if (at != sValueChunks.end() && *at == address) sValueChunks.erase(at);
    }
    --chunk->arena->inUse;
    sSpareChunks.push_back(chunk);
}

void* PoolAlloc(PoolKind kind, std::size_t size) {
    const std::size_t slotSize = (size + kGranule - 1) / kGranule * kGranule;
    Pool& pool = sPools[kind][slotSize / kGranule - 1];
    Chunk* chunk = pool.available;
    if (!chunk) {
        if (!(chunk = NewChunk(kind, slotSize))) return nullptr;
        Chain(pool, chunk);
    }
    char* slot;
    if (chunk->freeList) {
        slot = static_cast<char*>(chunk->freeList);
        chunk->freeList = *reinterpret_cast<void**>(slot);
    } else {
        slot = SlotAt(chunk, chunk->carved++);
    }
    const std::size_t index = SlotIndex(chunk, std::size_t(slot - SlotAt(chunk, 0)));
    chunk->liveBits[index / 64] |= uint64_t(1) << (index % 64);
    ++chunk->live;
    if (!chunk->freeList && chunk->carved == chunk->slotCount) Unchain(pool, chunk);
    return slot;
}

void PoolFree(void* block) {
    Chunk* chunk = ChunkOf(block);
    Pool& pool = sPools[chunk->kind][chunk->slotSize / kGranule - 1];
    const std::size_t index = SlotIndex(chunk, std::size_t(static_cast<char*>(block) - SlotAt(chunk, 0)));
    chunk->liveBits[index / 64] &= ~(uint64_t(1) << (index % 64));
    *static_cast<void**>(block) = chunk->freeList;
    chunk->freeList = block;
    --chunk->live;
    if (!chunk->chained) Chain(pool, chunk);
    // An empty chunk goes back unless it is the pool's only one with room, so a collection
    // that frees most of a run's garbage also gives its memory back.
    if (chunk->live == 0 && (chunk->prev || chunk->next)) {
        Unchain(pool, chunk);
        ReleaseChunk(chunk);
    }
}

}  // namespace

bool ZephMemory::Reserve(std::size_t size) {
    const std::size_t hardLimit = sLimit + sLimit / 8;
    if (sUsed + size > hardLimit) return false;
    sUsed += size;
    if (sUsed > sCollectionMark) sCollectionDue = true;
    if (sUsed > sLimit && ZephControl::activeDocument && !ZephErrors::isFatalError())
        ZephErrors::messageRuntimeError(1);
    return true;
}

void* ZephMemory::allocBlock(std::size_t size) {
    if (!Reserve(size)) return nullptr;
    void* block = Pooled(size) ? PoolAlloc(kBlocks, size) : std::malloc(size);
    if (!block) sUsed -= size;
    return block;
}

void ZephMemory::freeBlock(void* block, std::size_t size) {
    if (!block) return;
    sUsed -= size;
    if (Pooled(size))
        PoolFree(block);
    else
        std::free(block);
}

void* ZephMemory::allocValue(std::size_t size) {
    if (!Reserve(size)) return nullptr;
    void* block = nullptr;
    if (Pooled(size)) {
        block = PoolAlloc(kValues, size);
    } else if ((block = std::malloc(size))) {
        sLargeValues.insert(reinterpret_cast<uintptr_t>(block));
    }
    if (!block) sUsed -= size;
    return block;
}

void ZephMemory::freeValue(void* block, std::size_t size) {
    if (!block) return;
    sUsed -= size;
    if (Pooled(size)) {
        PoolFree(block);
        return;
    }
    sLargeValues.erase(reinterpret_cast<uintptr_t>(block));
    std::free(block);
}

void* ZephMemory::findValue(uintptr_t word) {
    const uintptr_t chunkAddress = word & ~uintptr_t(kChunkSize - 1);
    if (std::binary_search(sValueChunks.begin(), sValueChunks.end(), chunkAddress)) {
        auto* chunk = reinterpret_cast<Chunk*>(chunkAddress);
        const uintptr_t first = reinterpret_cast<uintptr_t>(SlotAt(chunk, 0));
        if (word < first) return nullptr;
        const std::size_t index = SlotIndex(chunk, word - first);
        if (index >= chunk->carved || !(chunk->liveBits[index / 64] & (uint64_t(1) << (index % 64)))) return nullptr;
        return SlotAt(chunk, uint32_t(index));
    }
    if (sLargeValues.empty()) return nullptr;
    auto next = sLargeValues.upper_bound(word);
    if (next == sLargeValues.begin()) return nullptr;
    const uintptr_t start = *std::prev(next);
    return word - start < kValueSpan ? reinterpret_cast<void*>(start) : nullptr;
}

void* ZephMemory::allocCounted(std::size_t size) {
    const std::size_t total = size + kHeader;
    void* block = nullptr;
    // Most texts are short: from the pools, which take a few instructions where malloc and
    // free took a tenth of a string-building script's time.
    if (Reserve(total) && !(block = Pooled(total) ? PoolAlloc(kBlocks, total) : std::malloc(total))) sUsed -= total;
    if (!block) {
        // Reported on the active engine; outside runs there is nobody to stop.
        if (ZephControl::activeDocument && !ZephErrors::isFatalError()) ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = total;
    return static_cast<char*>(block) + kHeader;
}

void ZephMemory::freeCounted(void* buffer) {
    if (!buffer) return;
    char* block = static_cast<char*>(buffer) - kHeader;
    const std::size_t total = *reinterpret_cast<std::size_t*>(block);
    sUsed -= total;
    if (Pooled(total))
        PoolFree(block);
    else
        std::free(block);
}

char* ZephMemory::allocChar(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<char*>(allocCounted(std::size_t(count)));
}

char* ZephMemory::copyChar(std::string_view text) {
    char* copy = allocChar(int32_t(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

char* ZephMemory::copyCharUnlessEmpty(std::string_view text) { return text.empty() ? nullptr : copyChar(text); }

char16_t* ZephMemory::allocUnicode(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<char16_t*>(allocCounted(std::size_t(count) * sizeof(char16_t)));
}

DOMElementArray* ZephMemory::allocElements(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<DOMElementArray*>(allocCounted(std::size_t(count) * sizeof(DOMElementArray)));
}

void ZephMemory::freeChar(char* buffer) { freeCounted(buffer); }
void ZephMemory::freeUnicode(char16_t* buffer) { freeCounted(buffer); }
void ZephMemory::freeElements(DOMElementArray* buffer) { freeCounted(buffer); }

void ZephMemory::trim() {
    std::size_t empty = 0;
    for (Arena* arena : sArenas) empty += arena->inUse == 0;
    if (empty <= kKeptArenas) return;
    std::size_t toFree = empty - kKeptArenas;
    auto freed = [&](const Arena* arena) { return arena->inUse == 0 && arena != sCarving; };
    std::vector<Arena*> kept;
    std::vector<Arena*> gone;
    for (Arena* arena : sArenas) (toFree > 0 && freed(arena) ? (--toFree, gone) : kept).push_back(arena);
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end());
    std::erase_if(sSpareChunks,
                  [&](const Chunk* chunk) { return std::binary_search(gone.begin(), gone.end(), chunk->arena); });
    for (Arena* arena : gone) {
        std::free(arena->raw);
        delete arena;
    }
    sArenas = std::move(kept);
}

void ZephMemory::setLimit(std::size_t bytes) { sLimit = bytes; }
std::size_t ZephMemory::getLimit() { return sLimit; }
