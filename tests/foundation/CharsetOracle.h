/*
 * Writes a generated script to a temporary file, runs python3 on it through a pipe and returns
 * what it prints. The encode and decode helpers put the test bytes into the script as hex and read
 * hex back, so no byte value can upset the quoting or the splitting at blanks. An empty result
 * travels as "-", because >> would skip an empty field. Failures are reported to the running test,
 * and the caller gets an empty or partial result.
 */
#pragma once

// Runs Python's codecs as the oracle of the charset tests: a short script's standard output
// comes back as bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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
        // pclose waits for python3 to end, so the script file exists as long as it runs and can be
        // removed afterwards.
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << "python3 failed on:\n" << script;
    } else {
        ADD_FAILURE() << "cannot run python3";
    }
    unlink(path);
    return output;
}

inline std::string ToHex(const std::string& bytes) {
    std::string hex;
    // Unsigned, so that the byte E9 prints as e9 and is not sign-extended.
    for (unsigned char c : bytes) {
        char digits[3];
        snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    // An odd last digit is dropped: "abc" gives the single byte AB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Python's encodings of a UTF-8 text in each of the codecs (one run of Python for all;
// characters a codec cannot hold are left out).
inline std::map<std::string, std::string> PythonEncode(const std::string& utf8,
                                                       const std::vector<std::string>& codecs) {
    std::string script = "text = bytes.fromhex('" + ToHex(utf8) + "').decode('utf-8')\n";
    for (const std::string& codec : codecs) {
        script += "print('" + codec + "', text.encode('" + codec + "', 'ignore').hex() or '-')\n";
    }
    std::map<std::string, std::string> encoded;
    std::istringstream lines(RunPython(script));
    std::string codec, hex;
    while (lines >> codec >> hex) {
        encoded[codec] = hex == "-" ? "" : FromHex(hex);
    }
    return encoded;
}

inline std::string PythonEncode(const std::string& utf8, const std::string& codec) {
    return PythonEncode(utf8, std::vector<std::string>{codec})[codec];
}

// Python's decoding of each (bytes, codec) pair, as UTF-8.
inline std::vector<std::string> PythonDecode(const std::vector<std::pair<std::string, std::string>>& inputs) {
    std::string script;
    for (const auto& [bytes, codec] : inputs) {
        // Decoding is strict, unlike the encoding above: bytes the codec refuses end the script,
        // and the result is then shorter than the inputs.
        script += "print(bytes.fromhex('" + ToHex(bytes) + "').decode('" + codec + "').encode('utf-8').hex() or '-')\n";
    }
    std::vector<std::string> decoded;
    std::istringstream lines(RunPython(script));
    std::string hex;
    while (lines >> hex) {
        decoded.push_back(hex == "-" ? "" : FromHex(hex));
    }
    return decoded;
}
