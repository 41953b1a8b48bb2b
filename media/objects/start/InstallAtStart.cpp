// Linked into every program that shows pages (tolm_link_all), outside the library so that the
// linker keeps it: the kinds of embedded objects and the picture store are the media's from
// the program's start, in the browser, its tools, benchmarks and tests alike.

#include "media/objects/MediaObjects.h"

namespace {

const bool sInstalled = (InstallMediaObjects(), true);

}  // namespace
