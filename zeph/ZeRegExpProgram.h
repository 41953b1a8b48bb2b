#pragma once

// The parts of a compiled pattern that the compiler (ZeRegExpCompile.cpp) and the matcher
// (ZeRegExp.cpp) share: the character tables, character classes and the flat program.

#include "foundation/AsciiCase.h"
#include "zeph/ZeRegExp.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zeregexp {

// ---- Character tables ----

inline constexpr char16_t kWordSet[] = u"_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// White space (the space separators included) and line terminators.
inline constexpr char16_t kSpaceSet[] = {0x0009, 0x000B, 0x000C, 0x0020, 0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002,
                                         0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x202F,
                                         0x205F, 0x3000, 0x000A, 0x000D, 0x2028, 0x2029, 0};
inline constexpr char16_t kDotExcluded[] = {0x000A, 0x000D, 0x2028, 0x2029, 0};

inline bool isLineTerminator(char16_t unit) {
    return unit == 0x000A || unit == 0x000D || unit == 0x2028 || unit == 0x2029;
}

inline bool isWordUnit(char16_t unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || IsAsciiDigit(unit) || unit == '_';
}

// The case folding past ASCII and its inverse (the units that fold to a given one), built once
// on the first pattern that ignores case. Only the units that fold to another are listed, some
// twelve hundred: full tables of all 65,536 units took a megabyte to build and half of it to
// keep, more than a short script's whole heap.
struct FoldTables {
    std::array<char16_t, 256> latin1{};                  // the canonical unit of each unit below 256
    std::vector<std::pair<char16_t, char16_t>> folds;    // {unit, canonical} from 256 on, by unit
    std::vector<std::pair<char16_t, char16_t>> inverse;  // {canonical, unit}, by canonical then unit

    char16_t canonical(char16_t unit) const;
    // Whether a unit from `from` to `to` folds to c, a canonical unit.
    bool anyFoldsInto(char16_t c, char16_t from, char16_t to) const;
};
const FoldTables& foldTables();

// ---- Character classes ----

struct ClassMember {
    enum Kind : uint8_t { kNothing, kSingle, kSpan, kSet } kind = kNothing;
    char16_t from = 0;
    char16_t to = 0;
    const char16_t* set = nullptr;
    bool inverted = false;
    bool escaped = false;

    bool isDash() const { return kind == kSingle && !escaped && from == '-'; }
};

struct CharClass {
    std::vector<ClassMember> members;
    bool inverted = false;
    bool ignoreCase = false;
    std::array<uint64_t, 4> low{};  // the answer for units below 256, worked out at compile time

    bool memberContains(const ClassMember& member, char16_t c) const {
        bool in = false;
        switch (member.kind) {
            case ClassMember::kNothing: break;
            case ClassMember::kSingle:
                in = (ignoreCase ? ZeRegExp::canonicalize(member.from) : member.from) == c;
                break;
            case ClassMember::kSpan:
                if (!ignoreCase) {
                    in = c >= member.from && c <= member.to;
                } else {
                    in = foldTables().anyFoldsInto(c, member.from, member.to);
                }
                break;
            case ClassMember::kSet:
                for (const char16_t* k = member.set; *k && !in; ++k)
                    in = (ignoreCase ? ZeRegExp::canonicalize(*k) : *k) == c;
                break;
        }
        return in != member.inverted;
    }

    bool slowMatches(char16_t unit) const {
        const char16_t c = ignoreCase ? ZeRegExp::canonicalize(unit) : unit;
        for (const ClassMember& member : members) {
            if (memberContains(member, c)) return !inverted;
        }
        return inverted;
    }

    void prepare() {
        for (uint32_t unit = 0; unit < 256; ++unit) {
            if (slowMatches(char16_t(unit))) low[unit >> 6] |= uint64_t(1) << (unit & 63);
        }
    }

    bool matches(char16_t unit) const {
        if (unit < 256) return (low[unit >> 6] >> (unit & 63)) & 1;
        return slowMatches(unit);
    }
};

// ---- The program ----

enum Op : uint8_t {
    kOpChar,      // a: unit
    kOpCharFold,  // a: canonical unit
    kOpClass,     // a: class index
    kOpLineStart,
    kOpLineEnd,
    kOpLineStartMulti,
    kOpLineEndMulti,
    kOpWordBoundary,
    kOpNotWordBoundary,
    kOpSplit,          // try the next instruction, then a
    kOpJump,           // a: target
    kOpGroupOpen,      // a: open register, b: unused
    kOpGroupClose,     // a: group index (0-based), b: open register
    kOpResetCaptures,  // a: first group, b: count
    kOpSetZero,        // a: register
    kOpSetPosition,    // a: register
    kOpIncrement,      // a: register
    kOpLoop,           // a: counter, b: min, c: max (-1 none), d: exit; greedy in flag
    kOpCheckAdvance,   // a: position register, b: counter, c: min
    kOpRepeatUnit,     // a: unit test at pc + 1, b: min, c: max (-1 none); greedy in flag; continues at pc + 2
    kOpBackReference,  // a: group number (1-based)
    kOpFail,
    kOpLook,     // a: register for the barrier's place, b: end; negative in flag
    kOpLookEnd,  // a: register; negative in flag
    kOpMatch,
};

struct Instruction {
    Op op;
    bool flag = false;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
};

}  // namespace zeregexp

struct ZeRegExpProgram {
    std::vector<zeregexp::Instruction> code;
    std::vector<zeregexp::CharClass> classes;
    int32_t captureCount = 0;
    int32_t registerCount = 0;  // 2 per group (start, end) then the work registers
    bool ignoreCase = false;
    bool multiline = false;
};
