/*
 * Keeps the current download manager host, a default that does nothing until another is installed,
 * so callers always get an object and need no null test.
 */
#include "net/dlm/DownloadManagerHost.h"

namespace {

DownloadManagerHost sDefaultHost;
DownloadManagerHost* sHost = &sDefaultHost;

}  // namespace

DownloadManagerHost::~DownloadManagerHost() = default;

void DownloadManagerHost::OpenWindow() {}
void DownloadManagerHost::CloseWindow() {}
bool DownloadManagerHost::IsWindowOpen() { return false; }
void DownloadManagerHost::RefreshStatusPanel() {}
void DownloadManagerHost::SetCheckboxValue(SInt16, bool) {}
void DownloadManagerHost::ScrollToRow(SInt16) {}
bool DownloadManagerHost::IsListDialogInFront() { return false; }
bool DownloadManagerHost::EditProperties(const std::vector<SInt16>&) { return false; }
SInt16 DownloadManagerHost::Ask(SInt16) { return 901; }
void DownloadManagerHost::DownloadFinished(const char*) {}

DownloadManagerHost& GetDownloadManagerHost() { return *sHost; }

// Only the pointer is kept, so an installed host must be replaced, for instance with null, before
// it is destroyed.
void SetDownloadManagerHost(DownloadManagerHost* inHost) { sHost = inHost != nullptr ? inHost : &sDefaultHost; }
