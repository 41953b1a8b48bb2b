// The layers as the build enforces them: an include of a higher layer does not compile against
// a library's include root, and tools/check-layers.py names every crossing.

#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks layering in two ways: by compiling one-line sources against a library's include root, and
// by running the layer script over small trees written for the purpose. A helper runs each shell
// command and hands back its status with its combined output, and the tests match both. Every tree
// lives in a temporary profile folder and has a layers.txt that must be in place before the script
// runs. The script tests first provoke crossings and look for the exact reports, then change the
// tree and expect status 0, so both outcomes are covered.
struct ShellRun {
    // The raw wait status from std::system, not the exit code. Zero still means success, but any
    // other code has to go through WEXITSTATUS before it is compared: on Linux an exit with 1
    // arrives here as 256.
    int status;
    std::string output;  // standard output and error together
};

ShellRun Shell(const std::string& command) {
    // One log per process: other builds on the machine run this test at the same time.
    const std::string log = ::testing::TempDir() + "tolm-layers-test-" + std::to_string(getpid()) + ".log";
    // The order of the redirections matters: standard output goes to the log first, then standard
    // error joins it. The log's name is the same for every call in this process, so calls must not
    // overlap.
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    std::ifstream in(log, std::ios::binary);
    // The default-constructed iterator marks the end of the stream. If the log could not be
    // opened, the output is simply empty.
    ShellRun run{status, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    std::filesystem::remove(log);
    return run;
}

// Creates missing parent folders and replaces a file that already exists. The stream is a
// temporary, so the text is flushed and closed before the function returns and a command started
// next reads it whole.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Compiles one include against the include root of a library of this build.
ShellRun CompileAgainst(const std::string& library, const std::string& header, const std::string& folder) {
    const std::string source = folder + "/scratch.cpp";
    Write(source, "#include \"" + header + "\"\nint main() { return 0; }\n");
    // TOLM_BINARY_DIR must be set, because a std::string cannot be built from a null pointer.
    const std::string root = std::string(std::getenv("TOLM_BINARY_DIR")) + "/layers/" + library;
    // One -I alone decides which project headers can be found, and -fsyntax-only stops before any
    // object or link, so a failure is about the include and not about undefined symbols.
    return Shell(std::string(TOLM_CXX_COMPILER) + " -std=c++20 -fsyntax-only -I" + root + " " + source);
}

}  // namespace

TEST(Layers, AnIncludeOfAHigherLayerDoesNotBuild) {
    TemporaryProfile scratch;
    // The permitted include comes first as a control: it shows that the compiler and the include
    // root work, so the failure below can be put down to the layer.
    const ShellRun down = CompileAgainst("net", "foundation/List.h", scratch.GetPath());
    EXPECT_EQ(down.status, 0) << down.output;
    const ShellRun up = CompileAgainst("net", "document/tree/Node.h", scratch.GetPath());
    EXPECT_NE(up.status, 0);
    // The status alone could come from any compile error; the message ties it to the header not
    // being found. The wording is GCC's.
    EXPECT_NE(up.output.find("document/tree/Node.h: No such file"), std::string::npos) << up.output;
    // Nothing but the platform sees the tests or another library's folder by accident.
    EXPECT_NE(CompileAgainst("platform", "foundation/List.h", scratch.GetPath()).status, 0);
    EXPECT_NE(CompileAgainst("foundation", "tests/support/TemporaryProfile.h", scratch.GetPath()).status, 0);
}

TEST(Layers, TheCheckNamesEveryCrossing) {
    TemporaryProfile scratch;
    const std::filesystem::path root = scratch.GetPath();
    // Columns are separated by tabs, and an empty column still needs its tab. The tool folder lies
    // inside high but is excluded from it, so its files are judged by their own row.
    Write(root / "layers.txt",
          "# name\tfolder\texcluded\tmay include\tpackages\n"
          "low\tlow\t\tlow\t\n"
          "high\thigh\ttool\thigh low\tzlib\n"
          "tool\thigh/tool\t\thigh/tool high low\t\n");
    Write(root / "low/Good.cpp", "#include \"low/Good.h\"\n#include <string>\n#include <stdio.h>\n");
    Write(root / "low/Up.cpp", "// one\n#include \"high/Thing.h\"\n");
    Write(root / "low/Socket.cpp", "#include <sys/socket.h>\n");
    Write(root / "low/Zip.cpp", "#include <zlib.h>\n");
    // The trailing layer-exception comment waives this one include, which turns the report into a
    // note.
    Write(root / "low/Known.cpp", "#include \"high/Thing.h\"  // layer-exception: waits for the high layer\n");
    // Only the third line crosses: high declares low and zlib, but not the tool nested in its own
    // folder.
    Write(root / "high/Thing.cpp", "#include \"low/Good.h\"\n#include <zlib.h>\n#include \"high/tool/Tool.h\"\n");
    // Tool may include high, yet does not inherit its zlib package, so the second line is reported
    // although the first is fine.
    Write(root / "high/tool/Tool.cpp", "#include \"high/Thing.h\"\n#include <zlib.h>\n#include \"tests/Fake.h\"\n");

    const std::string script = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tools/check-layers.py";
    const ShellRun run = Shell("python3 " + script + " " + (root / "layers.txt").string() + " " + root.string());
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
    for (const char* expected : {
             "low/Up.cpp:2: includes \"high/Thing.h\" of high (high), which low does not declare",
             "low/Socket.cpp:1: includes the system interface <sys/socket.h>",
             "low/Zip.cpp:1: includes <zlib.h> of the package zlib, which low does not declare",
             "note: low/Known.cpp:1: includes \"high/Thing.h\"",
             "high/tool/Tool.cpp:2: includes <zlib.h> of the package zlib, which tool does not declare",
             "high/tool/Tool.cpp:3: includes \"tests/Fake.h\" of tests/, which tool does not declare",
             "high/Thing.cpp:3: includes \"high/tool/Tool.h\" of tool (high/tool), which high does not declare",
         })
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    EXPECT_EQ(run.output.find("Good.cpp"), std::string::npos) << run.output;
    // The leading newline matches only a report that starts a line; the waived one has "note: "
    // before its path and so does not match.
    EXPECT_EQ(run.output.find("\nlow/Known.cpp"), std::string::npos) << "a waived crossing is a note only";

    // Without crossings the check passes.
    std::filesystem::remove_all(root / "low");
    // Takes high/tool with it, while layers.txt stays and still lists the emptied layers.
    std::filesystem::remove_all(root / "high");
    Write(root / "low/Good.cpp", "#include \"low/Good.h\"\n");
    EXPECT_EQ(Shell("python3 " + script + " " + (root / "layers.txt").string() + " " + root.string()).status, 0);
}

TEST(Layers, TheCheckKeepsTheOrderOfAGroupsParts) {
    TemporaryProfile scratch;
    const std::filesystem::path root = scratch.GetPath();
    // Two parts of one group see each other; the order puts base under top.
    Write(root / "layers.txt",
          "# name\tfolder\texcluded\tmay include\tpackages\n"
          "base\tg/base\t\tg/base g/top\t\n"
          "top\tg/top\t\tg/top g/base\t\n"
          "#order\tg base top\n");
    Write(root / "g/top/Top.cpp", "#include \"g/base/Base.h\"\n#include \"g/top/Top.h\"\n");
    // The base row allows g/top, so only the #order line makes this include a crossing.
    Write(root / "g/base/Up.cpp", "#include \"g/top/Top.h\"\n");
    Write(root / "g/base/Known.cpp", "#include \"g/top/Known.h\"\n");
    // Known crossings are read from this path under the root, each given as the including part and
    // the header.
    Write(root / "tools/layer-crossings.txt", "# known\nbase: g/top/Known.h  # waits for a seam\n");

    const std::string script = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tools/check-layers.py";
    const std::string command = "python3 " + script + " " + (root / "layers.txt").string() + " " + root.string();
    const ShellRun run = Shell(command);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
    EXPECT_NE(run.output.find("g/base/Up.cpp:1: includes \"g/top/Top.h\" of top, above base in the g group"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("note: g/base/Known.cpp:1:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Top.cpp"), std::string::npos) << "a part may include a lower one\n" << run.output;

    // Leaves the listed crossing as the only one, which shows that notes alone do not fail the
    // check.
    std::filesystem::remove(root / "g/base/Up.cpp");
    EXPECT_EQ(Shell(command).status, 0) << Shell(command).output;
}

TEST(Layers, TheLinkCheckNamesSymbolsTakenFromAbove) {
    TemporaryProfile scratch;
    const std::filesystem::path root = scratch.GetPath();
    // low may use nothing else; base and top are the parts of one group, base the lower.
    Write(root / "layers.txt",
          "# name\tfolder\texcluded\tmay include\tpackages\n"
          "low\tlow\t\tlow\t\n"
          "high\thigh\t\thigh low\t\n"
          "base\tg/base\t\tg/base g/top low\t\n"
          "top\tg/top\t\tg/top g/base low\t\n"
          "#order\tg base top\n");
    // The headers would not show it: each source declares what it calls itself.
    Write(root / "low/Low.cpp",
          "#include <cstdio>\nint High();\nint Low() { std::puts(\"low\"); return High(); }\n"
          "int LowOnly() { return 1; }\n");
    Write(root / "high/High.cpp", "int LowOnly();\nint High() { return LowOnly(); }\n");
    // Base takes two symbols from top, one unlisted and one listed below, so a single archive
    // yields both an error and a note.
    Write(root / "g/base/Base.cpp",
          "struct Shape { int Area(); };\nint Known();\nint Base() { return Shape().Area() + Known(); }\n");
    Write(root / "g/top/Top.cpp",
          "struct Shape { int Area(); };\nint Base();\nint Shape::Area() { return Base(); }\n"
          "int Known() { return 2; }\n");
    Write(root / "tools/link-crossings.txt", "# known\nbase: top Known  # waits for a seam\n");
    // Compiles without linking, so calls into other libraries stay undefined in the archive, which
    // is what the link check has to find. A failed ASSERT leaves only this lambda, not the test.
    auto library = [&](const std::string& name, const std::string& source) {
        const std::string object = (root / (name + ".o")).string();
        const ShellRun compile = Shell(std::string(TOLM_CXX_COMPILER) + " -c " + (root / source).string() + " -o " +
                                       object + " && ar rcs " + (root / ("lib" + name + ".a")).string() + " " + object);
        ASSERT_EQ(compile.status, 0) << compile.output;
    };
    library("low", "low/Low.cpp");
    library("high", "high/High.cpp");
    library("base", "g/base/Base.cpp");
    library("top", "g/top/Top.cpp");

    const std::string script = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tools/check-layers.py";
    const std::string command = "python3 " + script + " --link " + (root / "layers.txt").string() + " " + root.string();
    const ShellRun run = Shell(command);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
    for (const char* expected : {
             "liblow.a uses High() of libhigh.a, which low does not declare",
             "libbase.a uses Shape::Area() of libtop.a, above base in the g group",
             "note: libbase.a uses 1 symbol(s) of Known from libtop.a",
         })
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    // Down the layers, up to the system's libraries and inside a library all is as declared.
    for (const char* allowed : {"libhigh.a uses", "libtop.a uses", "puts", "LowOnly"})
        EXPECT_EQ(run.output.find(allowed), std::string::npos) << allowed << "\n" << run.output;
    // Without --link the archives are not read.
    EXPECT_EQ(Shell("python3 " + script + " " + (root / "layers.txt").string() + " " + root.string()).status, 0);

    // The crossings gone, the check passes.
    Write(root / "low/Low.cpp", "int Low() { return 1; }\n");
    // Drops the call to Shape::Area() but keeps the listed Known(), so the check must pass with
    // that crossing still there.
    Write(root / "g/base/Base.cpp", "int Known();\nint Base() { return Known(); }\n");
    // Only the changed sources are rebuilt; ar replaces the member of the same name, so the old
    // undefined symbols are gone from the archive.
    library("low", "low/Low.cpp");
    library("base", "g/base/Base.cpp");
    EXPECT_EQ(Shell(command).status, 0) << Shell(command).output;
}
