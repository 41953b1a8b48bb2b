#pragma once

// Regular-expression patterns: the compiler from pattern text to a program and the
// backtracking matcher over UTF-16 subjects.
//
// The pattern language is that of the third edition of the script standard (alternatives,
// greedy and lazy quantifiers, capturing and non-capturing groups, look-ahead,
// back-references, classes and class escapes, the flags i and m), with the engine's
// readings: '{' '}' and ']' are literal atoms, \0 followed by a digit is an error, octal
// escapes exist inside classes only, and an octal \055 in a class is a range dash.
//
// The matcher keeps its choice points and the undo trail of its registers in heap vectors, so
// no pattern and no subject can exhaust the native stack; a match that needs more than a
// fixed budget of choice points stops with kTooComplex. Long matches poll the caller (the
// engine's run-time limit) every few thousand steps, and stop with kStopped when it says so.
//
// This file knows nothing of script values: the RegExp object compiles its "source" text here
// and turns the captures into strings.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ZeRegExpProgram;

// A syntax error: the rest of the pattern text from the offending position, when the error
// has one (an unterminated group or class has none).
struct ZeRegExpSyntaxError {
    bool hasArgument = false;
    std::string rest;
};

// The result of one match: where it ended and, per group (1-based group n at n - 1), the start
// and end index in the subject; -1 for both when the group did not take part.
struct ZeRegExpMatch {
    int32_t start = 0;
    int32_t end = 0;
    std::vector<int32_t> captures;  // pairs: start, end

    int32_t captureStart(int32_t group) const { return captures[size_t(2 * (group - 1))]; }
    int32_t captureEnd(int32_t group) const { return captures[size_t(2 * (group - 1) + 1)]; }
    bool participated(int32_t group) const { return captureStart(group) >= 0; }
};

enum class ZeRegExpOutcome : uint8_t {
    kMatched,
    kNoMatch,
    kStopped,     // the poll asked the match to stop (the run-time limit)
    kTooComplex,  // the choice points outgrew the matcher's budget
};

// Asked every few thousand steps; answers true when the match must stop now.
struct ZeRegExpPoll {
    bool (*shouldStop)(void* context) = nullptr;
    void* context = nullptr;
};

class ZeRegExp {
public:
    // Compiles an 8-bit pattern text (each byte one character, 128-255 the Latin-1 letters;
    // other characters written as \uXXXX). On a syntax error error() answers it and every
    // match fails.
    ZeRegExp(std::string_view pattern, bool ignoreCase, bool multiline);
    ~ZeRegExp();
    ZeRegExp(const ZeRegExp&) = delete;
    ZeRegExp& operator=(const ZeRegExp&) = delete;

    bool isValid() const { return mProgram != nullptr; }
    const ZeRegExpSyntaxError* error() const { return mError.get(); }
    int32_t captureCount() const { return mCaptureCount; }

    // Matches at exactly `start` (no scan forward).
    ZeRegExpOutcome matchAt(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                            ZeRegExpPoll poll = {}) const;
    // The first match at `start` or after it, up to and including a start at `length`; the
    // same result as trying matchAt at each position in turn.
    ZeRegExpOutcome search(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                           ZeRegExpPoll poll = {}) const;

    // The engine's case folding: the upper-case form of a unit, except that a unit of 128 or
    // above whose upper-case form is below 128 stays itself.
    static char16_t canonicalize(char16_t unit);

private:
    std::unique_ptr<ZeRegExpProgram> mProgram;
    std::unique_ptr<ZeRegExpSyntaxError> mError;
    int32_t mCaptureCount = 0;
};
