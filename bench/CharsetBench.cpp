// Decoding speed of the charset decoder on 50 MB of windows-1252, UTF-8 and UTF-16 text,
// fed in 64 KB chunks as a download delivers it, beside glibc's iconv(3) converting the
// same bytes to UTF-16 the same way. Run: build/bench/bench_CharsetBench

#include <benchmark/benchmark.h>

#include "foundation/UnicodeText.h"
#include "foundation/encodings/EncodingCodes.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include <string>
#include <vector>

namespace {

constexpr size_t kDataBytes = 50 * 1024 * 1024;
constexpr size_t kChunkBytes = 64 * 1024;

// A paragraph of mixed text: mostly ASCII markup and Latin letters, some punctuation from
// the Windows-1252 upper range, and for the Unicode forms Cyrillic and CJK words too.
std::vector<UniChar> Paragraph(bool latinOnly) {
    const std::u16string latin =
        u"<p class=\"text\">Caf\u00E9 cr\u00E8me, na\u00EFvet\u00E9 \u2014 \u201Cquoted\u201D text "
        u"costs \u20AC12 \u2026 \u00BFqu\u00E9 tal? M\u00FCller & S\u00F8ren.</p>\n";
    const std::u16string wide = u"<p>\u041F\u0440\u0438\u0432\u0435\u0442 \u65E5\u672C\u8A9E\u306E\u6587\u7AE0 "
                                u"\uD55C\uAD6D\uC5B4 \u4E2D\u6587</p>\n";
    std::u16string text = latin;
    if (!latinOnly) {
        text += wide;
    }
    return std::vector<UniChar>(text.begin(), text.end());
}

// About kDataBytes of the paragraph in the given encoding, written by the program's encoder.
std::string MakeData(SInt32 encoding, SInt32 format, bool latinOnly) {
    const std::vector<UniChar> units = Paragraph(latinOnly);
    UnicodeText source(true);
    source.SetInputEncoding(kEncodingUnicodeDefault, kFormatUTF16, 0);
    source.AddData(units.data(), long(units.size() * sizeof(UniChar)));
    source.DataFinished();
    std::string one(size_t(UnicodeText::CalcApproxBufferLength(0, long(units.size()) - 1, encoding, format, 0)), '\0');
    one.resize(size_t(source.ConvertToSingleEncoding(0, long(units.size()) - 1, one.data(), long(one.size()), encoding,
                                                    format, 0)));
    std::string data;
    data.reserve(kDataBytes + one.size());
    while (data.size() < kDataBytes) {
        data += one;
    }
    return data;
}

struct Sample {
    const char* charset;  // for our decoder and for iconv
    std::string data;
};

Sample& SampleFor(int which) {
    static Sample samples[] = {
        {"windows-1252", MakeData(kEncodingWindowsLatin1, 0, true)},
        {"UTF-8", MakeData(kEncodingUnicodeDefault, kFormatUTF8, false)},
        {"UTF-16LE", MakeData(kEncodingUnicodeDefault, kFormatUTF16LittleEndian, false)},
    };
    return samples[which];
}

void DecodeWithUnicodeText(benchmark::State& state) {
    const Sample& sample = SampleFor(int(state.range(0)));
    state.SetLabel(sample.charset);
    long units = 0;
    for (auto _ : state) {
        UnicodeText decoder(true);
        decoder.SetInputEncoding(sample.charset);
        for (size_t at = 0; at < sample.data.size(); at += kChunkBytes) {
            const size_t n = std::min(kChunkBytes, sample.data.size() - at);
            decoder.AddData(sample.data.data() + at, long(n));
        }
        decoder.DataFinished();
        units = decoder.mTextLength;
        benchmark::DoNotOptimize(decoder.mText);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.data.size()));
    state.counters["units"] = double(units);
}

void DecodeWithIconv(benchmark::State& state) {
    const Sample& sample = SampleFor(int(state.range(0)));
    state.SetLabel(sample.charset);
    // The same work as the decoder: a fresh UTF-16 text for every run (its pages are touched
    // as it is written, as the decoder's are), fed chunk by chunk.
    size_t units = 0;
    for (auto _ : state) {
        std::unique_ptr<UniChar[]> text(new UniChar[sample.data.size() + 16]);
        const size_t capacity = sample.data.size() + 16;
        iconv_t cd = iconv_open("UTF-16LE", sample.charset);
        if (cd == iconv_t(-1)) {
            state.SkipWithError("iconv cannot convert this charset");
            return;
        }
        char* out = reinterpret_cast<char*>(text.get());
        size_t outLeft = capacity * sizeof(UniChar);
        for (size_t at = 0; at < sample.data.size(); at += kChunkBytes) {
            char* in = const_cast<char*>(sample.data.data() + at);
            size_t inLeft = std::min(kChunkBytes, sample.data.size() - at);
            // A character split at the chunk's end is finished with the next chunk; iconv
            // leaves it in the input, so carry it over by hand.
            while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1)) {
                if (errno == EINVAL && at + kChunkBytes < sample.data.size()) {
                    break;
                }
                ++in;  // skip a byte iconv cannot read, as the decoder drops it
                --inLeft;
            }
            if (inLeft > 0 && at + kChunkBytes < sample.data.size()) {
                at -= inLeft;  // feed the split character again with the next chunk
            }
        }
        iconv_close(cd);
        units = (capacity * sizeof(UniChar) - outLeft) / sizeof(UniChar);
        benchmark::DoNotOptimize(text.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.data.size()));
    state.counters["units"] = double(units);
}

}  // namespace

BENCHMARK(DecodeWithUnicodeText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithIconv)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
