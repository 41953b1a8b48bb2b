#pragma once

// Runs Python's codecs as the oracle of the charset tests: a short script's standard output
// comes back as bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string RunPython(const std::string& script) {
    char path[] = "/tmp/tolm-oracle-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        ADD_FAILURE() << "no temporary file for the oracle script";
        return {};
    }
    const ssize_t wrote = write(fd, script.data(), script.size());
    close(fd);
    if (wrote != static_cast<ssize_t>(script.size())) {
        unlink(path);
        ADD_FAILURE() << "cannot write the oracle script";
        return {};
    }
    const std::string command = std::string("python3 ") + path;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << "python3 failed on:\n" << script;
    } else {
        ADD_FAILURE() << "cannot run python3";
    }
    unlink(path);
    return output;
}

// Python's encoding of a UTF-8 text in the named codec, as bytes.
inline std::string PythonEncode(const std::string& utf8, const std::string& codec) {
    std::string hex;
    for (unsigned char c : utf8) {
        char digits[3];
        snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return RunPython("import sys\nsys.stdout.buffer.write(bytes.fromhex('" + hex + "').decode('utf-8').encode('" +
                     codec + "'))\n");
}
