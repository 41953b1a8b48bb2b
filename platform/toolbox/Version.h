#pragma once

#include <cstdint>

// The program's name and version, as `tolm --version` and the user agent give them.
const char* GetTolmVersionText();

// The installed version as the update server's version file writes it: the version's decimal
// digits read as hexadecimal ones, two for the major number, one each for minor and patch
// (1.2.3 is 0x0123), so that versions compare as unsigned 16-bit numbers. A part too large for
// its digits saturates them.
uint16_t GetTolmVersionNumber();
// The region of this build in the version file's terms (entries for other regions are offered
// only when none is for this one).
uint8_t GetTolmRegion();
// The same packing for any "major.minor.patch" text; 0 when it is not one.
uint16_t PackVersionNumber(const char* inText);
