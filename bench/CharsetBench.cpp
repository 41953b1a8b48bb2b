// Decoding speed of the charset decoder on 50 MB of windows-1252, UTF-8, UTF-16 and
// Japanese, Chinese and Korean text, fed in 64 KB chunks as a download delivers it, beside
// glibc's iconv(3) converting the same bytes to UTF-16 the same way. The multi-byte charsets
// run with the platform converter switched off, so that the own converters are measured for
// ISO-2022-JP and ISO-2022-KR too. Run: build/bench/bench_CharsetBench

#include <benchmark/benchmark.h>

#include "foundation/UnicodeText.h"
#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/EncodingCodes.h"
#include "platform/encodings/PlatformConverter.h"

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
    const std::u16string wide =
        u"<p>\u041F\u0440\u0438\u0432\u0435\u0442 \u65E5\u672C\u8A9E\u306E\u6587\u7AE0 "
        u"\uD55C\uAD6D\uC5B4 \u4E2D\u6587</p>\n";
    std::u16string text = latin;
    if (!latinOnly) {
        text += wide;
    }
    return std::vector<UniChar>(text.begin(), text.end());
}

// Paragraphs of page text in each script: markup around sentences of the language.
enum class Script { kJapanese, kSimplified, kTraditional, kKorean };

std::vector<UniChar> CJKParagraph(Script script) {
    std::u16string text;
    switch (script) {
        case Script::kJapanese:
            text =
                u"<p class=\"ja\">\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002"
                u"\u6771\u4EAC\u90FD\u306E\u5929\u6C17\u306F\u6674\u308C\u3001\u6C17\u6E29\u306F"
                u"\uFF12\uFF15\u5EA6\u3067\u3057\u305F\u3002\u300C\u5F15\u7528\u300D\u3068\u6F22"
                u"\u5B57\u304B\u306A\u4EA4\u3058\u308A\u6587\u3002</p>\n";
            break;
        case Script::kSimplified:
            text =
                u"<p>\u4E2D\u6587\u7B80\u4F53\u5B57\u7684\u7F51\u9875\u5185\u5BB9\uFF0C\u5317\u4EAC"
                u"\u4ECA\u5929\u5929\u6C14\u6674\u6717\uFF0C\u6C14\u6E29\u4E8C\u5341\u4E94\u5EA6"
                u"\u3002</p>\n";
            break;
        case Script::kTraditional:
            text =
                u"<p>\u4E2D\u6587\u7E41\u9AD4\u5B57\u7684\u7DB2\u9801\u5167\u5BB9\uFF0C\u53F0\u5317"
                u"\u4ECA\u5929\u5929\u6C23\u6674\u6717\uFF0C\u6C23\u6EAB\u4E8C\u5341\u4E94\u5EA6"
                u"\u3002</p>\n";
            break;
        case Script::kKorean:
            text =
                u"<p>\uD55C\uAD6D\uC5B4 \uC6F9 \uD398\uC774\uC9C0 \uB0B4\uC6A9\uC785\uB2C8\uB2E4. "
                u"\uC11C\uC6B8\uC758 \uB0A0\uC528\uB294 \uB9D1\uACE0 \uAE30\uC628\uC740 \uC774"
                u"\uC2ED\uC624 \uB3C4\uC785\uB2C8\uB2E4.</p>\n";
            break;
    }
    return std::vector<UniChar>(text.begin(), text.end());
}

// About kDataBytes of the paragraph in the given encoding, written by the program's encoder.
std::string MakeData(SInt32 encoding, SInt32 format, const std::vector<UniChar>& units) {
    UnicodeText source(true);
    source.SetInputEncoding(kEncodingUnicodeDefault, kFormatUTF16, 0);
    source.AddData(units.data(), long(units.size() * sizeof(UniChar)));
    source.DataFinished();
    std::string one(size_t(UnicodeText::CalcApproxBufferLength(0, long(units.size()) - 1, encoding, format, 0)), '\0');
    one.resize(size_t(
        source.ConvertToSingleEncoding(0, long(units.size()) - 1, one.data(), long(one.size()), encoding, format, 0)));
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
    bool ownOnly;  // decoded with the platform converter switched off
};

constexpr int kSampleCount = 10;

Sample& SampleFor(int which) {
    static Sample samples[kSampleCount] = {
        {"windows-1252", MakeData(kEncodingWindowsLatin1, 0, Paragraph(true)), false},
        {"UTF-8", MakeData(kEncodingUnicodeDefault, kFormatUTF8, Paragraph(false)), false},
        {"UTF-16LE", MakeData(kEncodingUnicodeDefault, kFormatUTF16LittleEndian, Paragraph(false)), false},
        {"SHIFT_JIS", MakeData(kEncodingShiftJIS, 0, CJKParagraph(Script::kJapanese)), true},
        {"EUC-JP", MakeData(kEncodingEUCJP, 0, CJKParagraph(Script::kJapanese)), true},
        {"ISO-2022-JP", MakeData(kEncodingISO2022JP, 0, CJKParagraph(Script::kJapanese)), true},
        {"GB2312", MakeData(kEncodingEUCCN, 0, CJKParagraph(Script::kSimplified)), true},
        {"BIG5", MakeData(kEncodingBig5, 0, CJKParagraph(Script::kTraditional)), true},
        {"EUC-KR", MakeData(kEncodingEUCKR, 0, CJKParagraph(Script::kKorean)), true},
        {"ISO-2022-KR", MakeData(kEncodingISO2022KR, 0, CJKParagraph(Script::kKorean)), true},
    };
    return samples[which];
}

void DecodeWithUnicodeText(benchmark::State& state) {
    const Sample& sample = SampleFor(int(state.range(0)));
    state.SetLabel(sample.charset);
    long units = 0;
    PlatformConverter::SetAvailable(!sample.ownOnly);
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
    PlatformConverter::SetAvailable(true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.data.size()));
    state.counters["units"] = double(units);
}

// The own converter alone, without the decoder object's copy of the input: the same work
// iconv does below, to compare the conversion loops themselves.
void DecodeWithOwnConverter(benchmark::State& state) {
    const Sample& sample = SampleFor(int(state.range(0)));
    state.SetLabel(sample.charset);
    long encoding = 0, format = 0, variant = 0;
    if (!UnicodeText::GetEncodingValues(sample.charset, encoding, format, variant)) {
        state.SkipWithError("no alias for this charset");
        return;
    }
    // (UTF-16LE's alias row gives the machine's order, which is little-endian here.)
    const OwnDecoder decoder = FindOwnDecoder(SInt32(encoding), SInt32(format));
    const auto* input = reinterpret_cast<const UInt8*>(sample.data.data());
    long units = 0;
    for (auto _ : state) {
        std::unique_ptr<UniChar[]> text(new UniChar[sample.data.size() + 16]);
        DecodeStep step{input, 0, 0, text.get(), 0, 0, SInt32(format)};
        for (size_t at = 0; at < sample.data.size(); at += kChunkBytes) {
            step.inputLength = long(std::min(at + kChunkBytes, sample.data.size()));
            decoder(step);
        }
        units = step.textLength;
        benchmark::DoNotOptimize(text.get());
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

BENCHMARK(DecodeWithUnicodeText)->DenseRange(0, kSampleCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithOwnConverter)->DenseRange(0, kSampleCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithIconv)->DenseRange(0, kSampleCount - 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
