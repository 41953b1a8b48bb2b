/*
 * Holds the installed chooser in an atomic pointer, which borrows it and never deletes it.
 */
#include "platform/services/FileChooser.h"

#include <atomic>

namespace {
std::atomic<FileChooser*> sChooser{nullptr};
}

FileChooser::~FileChooser() = default;

FileChooser* GetFileChooser() { return sChooser.load(); }

void SetFileChooser(FileChooser* inChooser) { sChooser.store(inChooser); }
