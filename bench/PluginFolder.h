#pragma once

// Puts a plug-in library (the tests' and benchmarks' test plug-in) into the plug-in folder of a
// profile, in inSubfolder of it when given; answers the plug-in folder.

#include <filesystem>
#include <string>

inline std::filesystem::path InstallTestPlugin(const std::string& inProfile, const char* inLibrary,
                                               const std::string& inSubfolder = {}) {
    const std::filesystem::path folder = std::filesystem::path(inProfile) / "data/tolm/plugins";
    std::filesystem::create_directories(folder / inSubfolder);
    // The browser loads plug-ins only from a folder nobody else can write to.
    std::filesystem::permissions(inProfile + "/data", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(inLibrary, folder / inSubfolder / "libtest_plugin.so");
    return folder;
}
