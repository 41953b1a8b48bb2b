#pragma once

// Bootstring encoding of host-name labels with the published Punycode parameters
// (base 36, tmin 1, tmax 26, skew 38, damp 700, initial bias 72, initial n 128, delimiter "-").
// The interface is the classic one: lengths in and out, code points as 32-bit values, and
// optional case flags (one per code point; non-zero means an upper-case basic letter).

#include <cstdint>

enum punycode_status {
    punycode_success = 0,
    punycode_bad_input = 1,   // input is invalid
    punycode_big_output = 2,  // output would exceed the space provided
    punycode_overflow = 3,    // input needs wider integers to process
};

// Encodes inputLength code points. On entry *outputLength is the room in output (no
// terminating zero is written); on success it holds the number of characters written.
[[nodiscard]] punycode_status punycode_encode(unsigned int inputLength, const unsigned int* input,
                                              const unsigned char* caseFlags, unsigned int* outputLength, char* output);

// The bias adaptation of both directions: the bias after a delta was coded, given the
// number of code points handled so far and whether this was the first delta.
unsigned int adapt(unsigned int delta, unsigned int numPoints, bool firstTime);

// Decodes inputLength characters. On entry *outputLength is the room in output (in code
// points); on success it holds the number of code points written. caseFlags may be null;
// otherwise it receives a flag per code point.
[[nodiscard]] punycode_status punycode_decode(unsigned int inputLength, const char* input, unsigned int* outputLength,
                                              unsigned int* output, unsigned char* caseFlags);
