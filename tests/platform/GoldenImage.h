#pragma once

// The golden-image comparison lives with the shared test support.
#include "tests/support/GoldenImage.h"
