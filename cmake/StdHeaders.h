// The standard headers most sources of a library include, precompiled once per library
// (TOLM_PRECOMPILED_HEADERS). Every source still includes what it uses.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
