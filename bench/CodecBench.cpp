// Decoding a 4,000 x 3,000 JPEG and PNG through the codec layer, beside the Debian tools
// that do the same job (djpeg with the same fast DCT, pngtopnm), which run in the same
// program; the end prints our time over theirs.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "media/codecs/CodecClient.h"

// Writes one synthetic picture, has command-line encoders turn it into a JPEG and a PNG, and times
// decoding each file in this process and in a child process. The intermediate files are made on
// first use and kept in function-local statics, so our run and its peer read the same bytes
// whichever comes first. Our decoder reads from memory through a stream of callbacks, while a peer
// run includes starting the process and reading its file. Everything lives in one temporary
// folder, which main removes after the ratios are printed.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kWidth = 4000, kHeight = 3000;

// The static makes one folder per process. mkdtemp replaces the X's in place, so it needs the
// string's own writable buffer.
std::string Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-codec-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

// Runs a tool found on PATH with its standard input and output redirected to files, and waits for
// it. True needs a normal exit with status 0; a failed spawn, a signal or another status gives
// false.
bool Run(const std::vector<std::string>& inArgv, const std::string& inInput, const std::string& inOutput) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inInput.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, inOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // These pointers borrow the strings of inArgv, which must stay unchanged until the spawn
    // returns; the list must end in a null pointer.
    for (const std::string& a : inArgv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (ok) waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes ReadAll(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A photograph-like picture: gradients with texture, so that neither format finds it trivial.
const std::string& SourcePath() {
    static const std::string path = [] {
        std::string p = Folder() + "/source.ppm";
        FILE* out = std::fopen(p.c_str(), "wb");
        std::fprintf(out, "P6\n%u %u\n255\n", kWidth, kHeight);
        std::vector<uint8_t> row(kWidth * 3);
        // A fixed seed gives the same pixels on every run, so timings of separate runs compare.
        uint32_t seed = 1;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                uint8_t noise = uint8_t((seed >> 16) & 15);
                // The sum wraps at 256: at x = 3999 the gradient is 254, and noise of 15 gives
                // 269, stored as 13.
                row[3 * x] = uint8_t(x * 255 / kWidth + noise);
                row[3 * x + 1] = uint8_t(y * 255 / kHeight + noise);
                // Squares of 50 pixels alternate between 0 and 128 before the noise, which adds
                // sharp edges to the smooth gradients.
                row[3 * x + 2] = uint8_t(((x / 50 + y / 50) % 2) * 128 + noise);
            }
            std::fwrite(row.data(), 1, row.size(), out);
        }
        std::fclose(out);
        return p;
    }();
    return path;
}

// The tool's name is both the cache key and the file's extension, so benchmarks that pass the same
// name share one encoded file. A map's references stay valid when another entry is added.
const std::string& Encoded(const char* inTool) {
    static std::map<std::string, std::string> paths;
    auto& path = paths[inTool];
    if (path.empty()) {
        path = Folder() + "/picture." + inTool;
        Run({inTool}, SourcePath(), path);
    }
    return path;
}

void Decode(benchmark::State& state, const char* inTool) {
    Bytes file = ReadAll(Encoded(inTool));
    CI_init();
    // The client's destination is made and touched before the timing: djpeg and pngtopnm
    // write through a small buffer, and the first touch of 48 MB would time the kernel.
    std::vector<uint8_t> pixels(size_t(kWidth * 4 + 31) / 32 * 32 * kHeight);
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts again at byte 0.
        struct Cursor {
            const Bytes* bytes;
            int64_t at = 0;
        } cursor{&file};
        CODEC_STREAM stream;
        stream.context = &cursor;
        stream.read = [](void* c, void* out, int32_t n) -> int32_t {
            auto* k = static_cast<Cursor*>(c);
            int64_t left = int64_t(k->bytes->size()) - k->at;
            // A read near the end is cut to what is left, and one exactly at the end returns 0.
            int32_t take = int32_t(std::min<int64_t>(n, left));
            std::memcpy(out, k->bytes->data() + k->at, size_t(take));
            k->at += take;
            return take;
        };
        // Mode 0 seeks from the start and returns the new position; other modes seek from the
        // current one and return the distance moved. From 100, an offset of 20 leads to 20 in mode
        // 0 and to 120 otherwise, and both return 20.
        stream.seek = [](void* c, int64_t offset, int32_t mode) -> int64_t {
            auto* k = static_cast<Cursor*>(c);
            int64_t target = mode == 0 ? offset : k->at + offset;
            int64_t moved = target - k->at;
            k->at = target;
            return mode == 0 ? target : moved;
        };
        stream.tell = [](void* c) -> int64_t { return static_cast<Cursor*>(c)->at; };
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        CI_match_decoder(0, nullptr, 0, &stream, &codecClass, &codecType);
        CodecHandle h = CI_decompress_open(0, codecClass, codecType, &stream, nullptr);
        CI_decompress_image_start(h, nullptr);
        _gcbitmap bitmap;
        CI_decompress_image_bm_start(h, nullptr, &bitmap);
        // The buffer holds 3000 rows of 16,000 bytes, so a larger rowBytes would make the read
        // below write past its end.
        if (size_t(bitmap.rowBytes) * kHeight > pixels.size()) {
            state.SkipWithError("rows wider than 32-bit pixels");
            break;
        }
        int32_t rows = CI_decompress_image_bm_read(h, kHeight, pixels.data(), int32_t(bitmap.rowBytes));
        if (rows != int32_t(kHeight)) state.SkipWithError("short decode");
        // The colour table is released through the handle, so this has to come before the handle
        // is closed.
        CI_mfree(h, bitmap.colorTable);
        CI_decompress_image_bm_end(h);
        CI_decompress_image_end(h);
        CI_decompress_close(h);
    }
}

void Peer(benchmark::State& state, const char* inTool, std::vector<std::string> inArgv) {
    const std::string& input = Encoded(inTool);
    for (auto _ : state) {
        if (!Run(inArgv, input, "/dev/null")) state.SkipWithError("the peer failed");
    }
}

void BM_DecodeJPEG(benchmark::State& state) { Decode(state, "cjpeg"); }
void BM_PeerDjpeg(benchmark::State& state) { Peer(state, "cjpeg", {"djpeg", "-dct", "fast", "-pnm"}); }
void BM_DecodePNG(benchmark::State& state) { Decode(state, "pnmtopng"); }
void BM_PeerPngtopnm(benchmark::State& state) { Peer(state, "pnmtopng", {"pngtopnm"}); }

// Wall-clock time is needed for a fair ratio: a peer's work happens in a child process, whose
// processor time is not counted as this one's.
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PeerDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PeerPngtopnm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    int result = RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        const char* goal = "the peer's time (goal at most 1.2x)";
        reporter.PrintRatio("JPEG 4000x3000 against djpeg", "BM_DecodeJPEG", "BM_PeerDjpeg", goal);
        reporter.PrintRatio("PNG 4000x3000 against pngtopnm", "BM_DecodePNG", "BM_PeerPngtopnm", goal);
    });
    // Runs after the report, when no benchmark needs the files any more; the result is held so
    // that the folder goes whatever the outcome.
    std::filesystem::remove_all(Folder());
    return result;
}
