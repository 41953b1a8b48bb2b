#pragma once

// Compares a port's pixels with a committed PNG in tests/fixtures/graphics/. Anti-aliased
// edges may differ a little between library versions: a channel may be off by a few
// levels everywhere, and a few pixels (0.5 %) by more. Run the tests with
// TOLM_UPDATE_GOLDEN=1 to (re)write the PNGs, then look at every one before committing it.

#include <string>

#include <gtest/gtest.h>

class GrafPort;

::testing::AssertionResult MatchesGolden(const GrafPort& port, const std::string& name);
