/*
 * Wraps dlopen, dlsym and dlclose; a null library finds nothing, where dlsym could take it for the
 * program's global symbols.
 */
#include "platform/services/SharedLibrary.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const std::string& inPath) { return dlopen(inPath.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* FindSharedLibraryEntry(void* inLibrary, const char* inName) {
    return inLibrary != nullptr ? dlsym(inLibrary, inName) : nullptr;
}

void CloseSharedLibrary(void* inLibrary) {
    if (inLibrary != nullptr) dlclose(inLibrary);
}
