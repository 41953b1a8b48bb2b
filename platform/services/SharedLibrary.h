#pragma once

// Code libraries loaded while the program runs (the codec plug-ins). A library stays loaded
// until it is closed as often as it was opened.

#include <string>

// The library at inPath with every symbol bound now and kept to itself; null when it cannot be
// loaded.
void* OpenSharedLibrary(const std::string& inPath);
// The address of the named entry point of an open library; null when it has none.
void* FindSharedLibraryEntry(void* inLibrary, const char* inName);
void CloseSharedLibrary(void* inLibrary);
