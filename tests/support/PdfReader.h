#pragma once

// What poppler's tools read in a PDF the program wrote: the page count and size (pdfinfo),
// and the text of the pages (pdftotext).

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

// The standard output of a shell command (the paths given are the tests' own).
inline std::string PdfCommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

struct PdfPageInfo {
    int pages = 0;
    double width = 0, height = 0;  // points
};

inline PdfPageInfo ReadPdfInfo(const std::string& path) {
    PdfPageInfo info;
    const std::string out = PdfCommandOutput("pdfinfo '" + path + "' 2>/dev/null");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)"))) info.pages = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))) {
        info.width = std::stod(m[1]);
        info.height = std::stod(m[2]);
    }
    return info;
}

// The text of pages first to last (0: all), in reading order.
inline std::string ReadPdfText(const std::string& path, int first = 0, int last = 0) {
    std::string range;
    if (first > 0) range += " -f " + std::to_string(first);
    if (last > 0) range += " -l " + std::to_string(last);
    return PdfCommandOutput("pdftotext" + range + " '" + path + "' - 2>/dev/null");
}

// The words pdftotext finds on each page, with their boxes in points from the page's top-left.
struct PdfWord {
    int page = 0;  // from 1
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline std::vector<PdfWord> ReadPdfWords(const std::string& path) {
    std::vector<PdfWord> words;
    const std::string out = PdfCommandOutput("pdftotext -bbox '" + path + "' - 2>/dev/null");
    static const std::regex kItem(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    int page = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), kItem); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}
