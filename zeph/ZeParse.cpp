#include "zeph/Zeph.h"

#include "zeph/ZephErrors.h"
#include "zeph/ZephParser.h"

namespace {

ZephParser sParser = nullptr;

}  // namespace

void SetZephParser(ZephParser parser) { sParser = parser; }

ZephTypeCompletion* Zeph::Parse(const char* text, int32_t startColumn, bool execute) {
    if (sParser) return sParser(*this, text, startColumn, execute);
    // Without an evaluator no script can run: say so and stop the run as a fatal error, which
    // skips the syntax-error handling of the entry points.
    ZephErrors::messageRuntimeWarning(7, "No script evaluator");
    errorFlag = 1;
    fatalFlag = 1;
    return nullptr;
}
