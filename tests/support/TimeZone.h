#pragma once

// Sets the time zone (the TZ variable) for one test and puts the old one back.

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

class StTimeZone {
public:
    explicit StTimeZone(const char* inZone) {
        if (const char* old = getenv("TZ")) mOld = old;
        setenv("TZ", inZone, 1);
        tzset();
    }
    ~StTimeZone() {
        if (mOld)
            setenv("TZ", mOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    StTimeZone(const StTimeZone&) = delete;
    StTimeZone& operator=(const StTimeZone&) = delete;

private:
    std::optional<std::string> mOld;
};
