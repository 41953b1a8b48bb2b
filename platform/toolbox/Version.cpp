#include "platform/toolbox/Version.h"

const char* GetTolmVersionText() { return TOLM_VERSION; }
