#include "platform/toolbox/Version.h"

const char* GetTolmVersionText() { return TOLM_VERSION; }

namespace {

// Decimal digits read as hexadecimal ones, at most inDigits of them (99 -> 0x99).
uint16_t AsHexDigits(unsigned inValue, int inDigits) {
    const unsigned most = inDigits == 2 ? 99u : 9u;
    if (inValue > most) inValue = most;
    return inDigits == 2 ? uint16_t((inValue / 10) << 4 | inValue % 10) : uint16_t(inValue);
}

}  // namespace

uint16_t PackVersionNumber(const char* inText) {
    unsigned parts[3] = {0, 0, 0};
    int part = 0;
    bool digit = false;
    for (const char* c = inText; c && *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            if (parts[part] < 1000) parts[part] = parts[part] * 10 + unsigned(*c - '0');
            digit = true;
        } else if (*c == '.' && digit && part < 2) {
            ++part;
            digit = false;
        } else {
            return 0;
        }
    }
    if (!digit || part != 2) return 0;
    return uint16_t(AsHexDigits(parts[0], 2) << 8 | AsHexDigits(parts[1], 1) << 4 | AsHexDigits(parts[2], 1));
}

uint16_t GetTolmVersionNumber() { return PackVersionNumber(TOLM_VERSION); }

// One build for every region: 0, the region the version file's general entries name.
uint8_t GetTolmRegion() { return 0; }
