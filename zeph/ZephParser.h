#pragma once

// The seam between the engine's entry points and the evaluator that reads script text.
// Zeph::Parse calls the installed evaluator; with none installed every run stops with a
// warning. The evaluator installs itself at start-up (ZeEvaluator::Install); tests take it
// away to see that warning.

#include "zeph/Forward.h"

#include <cstdint>

using ZephParser = ZephTypeCompletion* (*)(Zeph& engine, const char* text, int32_t startColumn, bool execute);

void SetZephParser(ZephParser parser);
