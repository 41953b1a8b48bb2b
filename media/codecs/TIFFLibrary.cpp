/*
 * Resolves the library's functions by name into one static table the first time it is asked for,
 * and hands out that same table afterwards; one missing entry makes the whole load fail, and the
 * failure is remembered, not retried.
 */
#include "media/codecs/TIFFLibrary.h"

#include "platform/services/SharedLibrary.h"

namespace tiffcodec {

namespace {

// Never closed: a picture being read holds the library's functions.
TIFFLibrary* Load() {
    void* library = OpenSharedLibrary(TOLM_TIFF_LIBRARY);
    if (library == nullptr) return nullptr;
    static TIFFLibrary sLibrary;
    bool complete = true;
#define TOLM_TIFF_ENTRY(name)                                                                                 \
    sLibrary.name = reinterpret_cast<decltype(sLibrary.name)>(FindSharedLibraryEntry(library, "TIFF" #name)); \
    complete = complete && sLibrary.name != nullptr;
    TOLM_TIFF_ENTRIES(TOLM_TIFF_ENTRY)
#undef TOLM_TIFF_ENTRY
    return complete ? &sLibrary : nullptr;
}

}  // namespace

const TIFFLibrary* LoadTIFFLibrary() {
    static const TIFFLibrary* sLoaded = Load();
    return sLoaded;
}

// Dereferences without a check, so a LoadTIFFLibrary call must already have returned non-null.
const TIFFLibrary& Tiff() { return *LoadTIFFLibrary(); }

}  // namespace tiffcodec
