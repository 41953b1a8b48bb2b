/*
 * Holds the do-nothing picture store and the pointer through which the current store is reached.
 * Callers go through GetPictureStore each time and need no null check on the store, since the
 * pointer falls back to the built-in one. The handles it returns are null.
 */
#include "document/tree/PictureStore.h"

namespace {

PictureStore gNoPictures;
// Constant initialization sets the pointer before any start-up code runs, so a store installed by
// another static initializer is not overwritten.
constinit PictureStore* gStore = &gNoPictures;

}  // namespace

PictureStore::~PictureStore() = default;

void* PictureStore::Add(const char*, const char*, FSSpec*, int32_t, int32_t, PrefsEmbed&, void*, LListener*, bool) {
    return nullptr;
}

void* PictureStore::Change(const char*, const char*, FSSpec*, int32_t, int32_t, PrefsEmbed&, void*, void*, LListener*,
                           SInt8, bool) {
    return nullptr;
}

void PictureStore::Remove(void*, void*, LListener*) {}

void PictureStore::StopWhenUnused(void*) {}

bool PictureStore::IsMissing(void*) { return true; }

bool PictureStore::IsFiltered(void*, void*) { return true; }

bool PictureStore::IsAnimation(void*) { return false; }

bool PictureStore::IsAnimationRunning(void*, void*) { return false; }

void PictureStore::StartAnimation(void*, void*) {}

void PictureStore::StopAnimation(void*, void*) {}

bool PictureStore::IsLoading(void*) { return false; }

const char* PictureStore::GetURL(void*) { return nullptr; }

LStream* PictureStore::GetRawData(void*) { return nullptr; }

GrafPort* PictureStore::GetFrame(void*, void*) { return nullptr; }

void PictureStore::DrawBar(void*, void*, Rect&, long, long) {}

PictureStore& GetPictureStore() { return *gStore; }

void SetPictureStore(PictureStore* store) { gStore = store ? store : &gNoPictures; }
