// Entry point of the browser.
#include <cstdio>

#include "platform/toolbox/Version.h"

int main(int, char**) {
    // No window can open yet: say who we are and leave cleanly.
    std::printf("Tolm %s\n", GetTolmVersionText());
    return 0;
}
