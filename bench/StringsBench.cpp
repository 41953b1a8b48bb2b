// Speed of the string tools on page-sized and larger inputs: UTF-8 to UTF-16 decoding and
// wildcard matching, each over 10 MB.

#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kInputBytes = 10 * 1024 * 1024;

// Mostly ASCII markup with accented Latin, CJK and emoji mixed in, as a real page would be.
std::string MixedUTF8() {
    const std::string pieces[] = {"<p class=\"text\">Hello, world. ", "caf\xC3\xA9 na\xC3\xAFve ",
                                  "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ", "\xF0\x9F\x98\x80 ", "</p>\n"};
    std::string text;
    text.reserve(kInputBytes + 64);
    for (size_t i = 0; text.size() < kInputBytes; ++i) text += pieces[i % 5];
    text.resize(kInputBytes);
    return text;
}

void UTF8ToUTF16(benchmark::State& state) {
    const std::string text = state.range(0) ? MixedUTF8() : std::string(kInputBytes, 'a');
    std::vector<UniChar> buffer(kInputBytes + 1);
    for (auto _ : state) {
        const long units = UnicodeText::UTF8ToUniChar(text.data(), static_cast<long>(text.size()), buffer.data(),
                                                      static_cast<long>(kInputBytes));
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(UTF8ToUTF16)->Arg(0)->Arg(1)->ArgNames({"mixed"})->Unit(benchmark::kMillisecond);

void UTF16ToUTF8(benchmark::State& state) {
    const std::string text = MixedUTF8();
    UniChar* units = UnicodeText::NewUniCharStringFromUTF8(text.data(), static_cast<long>(text.size()));
    const long length = UnicodeText::UniCharStringLength(units);
    std::vector<char> buffer(static_cast<size_t>(3 * length + 8));
    for (auto _ : state) {
        const long bytes = UnicodeText::UniCharToUTF8(units, length, buffer.data(), static_cast<long>(buffer.size()));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    UnicodeText::FreeUniCharString(units);
}
BENCHMARK(UTF16ToUTF8)->Unit(benchmark::kMillisecond);

// A 10 MB text with no early success: the match is decided at the very end, so every star
// retries along the whole text. Patterns: a suffix test, several stars, and a set near the end.
void WildcardMatch(benchmark::State& state) {
    std::string text(kInputBytes, 'a');
    for (size_t i = 3; i < text.size(); i += 7) text[i] = 'b';
    text += ".html";
    const char* patterns[] = {"*.html", "a*b*a*b*.htm?", "*[xyz.]html", "*b*b*c"};
    const char* pattern = patterns[state.range(0)];
    const bool expected = state.range(0) != 3;
    for (auto _ : state) {
        const bool matched = strwildmatch(text.c_str(), pattern);
        if (matched != expected) state.SkipWithError("wrong match result");
        benchmark::DoNotOptimize(matched);
    }
    state.SetLabel(pattern);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(WildcardMatch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
