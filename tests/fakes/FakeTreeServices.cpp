#include "tests/fakes/FakeTreeServices.h"

#include "document/tree/Node.h"
#include "tests/fakes/FakeDefaultDisplay.h"
#include "tests/fakes/FakeLayoutObject.h"

#include <cctype>

namespace {

std::string Narrow(const UniChar* text, long length) {
    std::string s;
    for (long i = 0; text && i < length && text[i]; ++i) s.push_back(text[i] < 128 ? char(text[i]) : '?');
    return s;
}

struct NamedColor {
    const char* name;
    uint32_t rgb;
    bool strict;
};

// A few names of the colour-name table: enough to tell lookups by name from hex reading.
constexpr NamedColor kColorNames[] = {
    {"black", 0x000000, true}, {"blue", 0x0000FF, true},  {"green", 0x008000, true},
    {"lightgoldenrodyellow", 0xFAFAD2, false},            {"red", 0xFF0000, true},
    {"white", 0xFFFFFF, true},
};

RGBColor FromRGB(uint32_t rgb) {
    RGBColor c;
    c.red = uint16_t(((rgb >> 16) & 0xFF) * 257);
    c.green = uint16_t(((rgb >> 8) & 0xFF) * 257);
    c.blue = uint16_t((rgb & 0xFF) * 257);
    return c;
}

}  // namespace

FakeTreeServices::FakeTreeServices() { SetTreeServices(this); }
FakeTreeServices::~FakeTreeServices() { SetTreeServices(nullptr); }

NodeLayoutBox* FakeTreeServices::CreateLayoutBox(Node* node, LayoutBoxKind) {
    ++mLayoutBoxesMade;
    return new FakeLayoutObject(node);
}

void FakeTreeServices::ApplyStyleSheets(Node* node, long, long, bool) {
    ++mStylesApplied;
    // Presentational attributes come first in every cascade.
    node->GetHTMLLayoutProperties();
    FakeDefaultDisplay::Apply(node);
}

void FakeTreeServices::CopyComputedStyle(Node* from, Node* to) {
    mStyleCopies.emplace_back(from, to);
    FakeDefaultDisplay::Copy(from, to);
}

void FakeTreeServices::InheritStyle(Node* from, Node* to) { mStyleInherits.emplace_back(from, to); }

ZephTypeObject* FakeTreeServices::CreateDOMElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                                   int32_t domType) {
    if (!engine) return nullptr;
    if (!*cache) {
        mWrappers.push_back(std::make_unique<int>(int(mWrappers.size())));
        *cache = reinterpret_cast<ZephTypeObject*>(mWrappers.back().get());
        ++mWrappersMade;
        mWrapperNodeReferences.push_back(nodeReference);
        mWrapperDOMTypes.push_back(domType);
    }
    return *cache;
}

bool FakeTreeServices::ResolveColorName(const UniChar* text, long length, RGBColor& rgb, bool strict) {
    std::string name;
    for (long i = 0; i < length && i < 31 && text[i]; ++i) {
        if (text[i] > 127) break;
        name.push_back(char(std::tolower(text[i])));
    }
    for (const NamedColor& c : kColorNames) {
        if (name == c.name && (!strict || c.strict)) {
            rgb = FromRGB(c.rgb);
            return true;
        }
    }
    return false;
}

bool FakeTreeServices::ResolveColorHex(const UniChar* text, long length, RGBColor& rgb) {
    std::string s;
    for (long i = 0; i < length && i < 7 && text[i] && text[i] < 128; ++i) s.push_back(char(text[i]));
    if (s.size() < 3) return false;
    if (s[0] == '#') s.erase(0, 1);
    uint32_t value = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    if (s.size() <= 3) {
        uint32_t doubled = 0;
        for (char c : s) {
            const uint32_t d = uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
            doubled = (doubled << 8) | (d * 17);
        }
        value = doubled;
    }
    rgb = FromRGB(value & 0xFFFFFF);
    return true;
}

StyleSheet* FakeTreeServices::CopyStyleSheet(StyleSheet* sheet, TreeDocument*) { return sheet; }
void FakeTreeServices::DeleteStyleSheet(StyleSheet* sheet) { mDeletedSheets.push_back(sheet); }

bool FakeTreeServices::IsInternalImageURL(const UniChar* text) {
    return Narrow(text, 9) == "internal-";
}
