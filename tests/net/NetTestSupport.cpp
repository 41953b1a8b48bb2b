/*
 * Gives the network tests a controlled environment: settings that return to their old values, a
 * private folder on disk, and a way to run an outside command on given input. The two classes do
 * their work in constructor and destructor, so a test only has to keep the object alive as long as
 * it needs the effect.
 */
#include "tests/net/NetTestSupport.h"

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A byte's position here is its index in mBytes, for saving and restoring alike.
UInt8* const kGuardedBytes[] = {
    &Preferences::sProtocolFTP,   &Preferences::sProtocolFILE,    &Preferences::sProtocolHTTP,
    &Preferences::sProtocolHTTPS, &Preferences::sProtocolMAILTO,  &Preferences::sOfflineMode,
    &Preferences::sIDNSupport,    &Preferences::sURLAutoComplete,
};

}  // namespace

URLPrefsGuard::URLPrefsGuard() {
    // A setting added to the table without enlarging mBytes stops the build here instead of
    // writing past the array.
    static_assert(std::size(kGuardedBytes) == sizeof mBytes);
    for (size_t i = 0; i < std::size(kGuardedBytes); ++i) mBytes[i] = *kGuardedBytes[i];
    std::memcpy(mFirst, Preferences::sURLAutoCompleteFirst, sizeof mFirst);
    std::memcpy(mLast, Preferences::sURLAutoCompleteLast, sizeof mLast);
    // These two lists are emptied, not saved, so entries from before the guard don't come back.
    Preferences::sIDNWhiteList.RemoveAll();
    Preferences::sPaths.RemoveAll();
}

URLPrefsGuard::~URLPrefsGuard() {
    for (size_t i = 0; i < std::size(kGuardedBytes); ++i) *kGuardedBytes[i] = mBytes[i];
    std::memcpy(Preferences::sURLAutoCompleteFirst, mFirst, sizeof mFirst);
    std::memcpy(Preferences::sURLAutoCompleteLast, mLast, sizeof mLast);
    Preferences::sIDNWhiteList.RemoveAll();
    Preferences::sPaths.RemoveAll();
}

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in place, so the name must be a writable array. If it fails, mPath
    // stays empty.
    char name[] = "/tmp/tolm-net-XXXXXX";
    if (mkdtemp(name)) mPath = name;
}

TempFolder::~TempFolder() {
    if (!mPath.empty()) std::filesystem::remove_all(mPath);
}

std::string TempFolder::Make(const std::string& relative, const std::string& content) const {
    // The path must be relative, as joining an absolute one would replace the folder.
    const std::filesystem::path p = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

std::string RunWithInput(const std::string& command, const std::string& input, int* status) {
    char name[] = "/tmp/tolm-net-input-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    {
        // The inner scope closes the stream, so the input is on disk before the command reads it.
        std::ofstream out(name, std::ios::binary);
        out << input;
    }
    // The command line is the test's own constant; the data goes through a file.
    const std::string line = command + " < " + name;
    std::string output;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
        // This is the wait status, not the plain exit code: on Linux, a command that exits with 1
        // gives 256.
        const int rc = pclose(p);
        if (status) *status = rc;
    } else if (status) {
        *status = -1;
    }
    unlink(name);
    return output;
}
