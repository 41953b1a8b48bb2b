#pragma once

// tolm-dump as people run it, for the tests of its output: arguments on the command line, an
// optional standard input, and what it printed on standard output and standard error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

struct DumpRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this process's own, removed at exit: test runs of other builds may run at the
// same time and must not read each other's output.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() : path(::testing::TempDir() + "tolm-dump-test-XXXXXX") {
            if (!mkdtemp(path.data())) std::abort();
        }
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static const Folder folder;
    return folder.path;
}

inline DumpRun Dump(const std::string& arguments, const std::string& input = {}) {
    const std::string binary = std::string(std::getenv("TOLM_BINARY_DIR")) + "/tools/tolm-dump";
    const std::string base = ScratchFolder() + "/run";
    std::string command = binary + " " + arguments + " >" + base + ".out 2>" + base + ".err";
    if (!input.empty()) {
        std::ofstream(base + ".in", std::ios::binary) << input;
        command += " <" + base + ".in";
    }
    const int status = std::system(command.c_str());
    return {status, ReadAll(base + ".out"), ReadAll(base + ".err")};
}
