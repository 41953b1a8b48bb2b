#pragma once

// The settings the document tree reads, with the settings store's compiled defaults. They
// stand in for the matching members of Preferences until the settings store is linked in;
// tests set them directly. Names are those of the store, so the switch is a rename.

#include <cstdint>

struct TreeSettings {
    static uint8_t sErrReference;   // markup version checked against when no DOCTYPE decides (1-8)
    static uint8_t sErrUseDOCTYPE;  // let the DOCTYPE choose the markup version
};
