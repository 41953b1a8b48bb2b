#pragma once

// Looks for a newer version of the program: at most once a day when the program goes to the
// network anyway, or when the user asks (Help > Check for Updates). It fetches the version file
// the settings name, compares its entries with the installed version and region, and offers
// the newer release (or a newer test release). Tolm itself is installed and updated through
// the distribution's packages: the offer opens the release page, or the release's address in a
// browser window, where it is only downloaded. The version file is outside input: it is read
// strictly, and only http and https addresses from it are ever opened.
//
// At most one check runs at a time (sChecker). The download's messages arrive on its thread
// and only store the data and the state; the steps run as an idler on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"

class UpdateChecker : public LListener, public LPeriodical {
public:
    // The version file, as read: its release entries in order ("***" X region version URL) and
    // its first test-release entry ("###" number URL). Malformed entries are left out.
    struct ReleaseEntry {
        uint8_t region = 0;
        uint16_t version = 0;  // decimal digits read as hexadecimal ones: 0331 is 0x0331
        std::string url;
    };
    struct VersionFile {
        std::vector<ReleaseEntry> releases;
        bool hasTestRelease = false;  // a well-formed first "###" entry
        uint16_t testNumber = 0;
        std::string testURL;
    };
    static VersionFile ParseVersionFile(std::string_view inText);

    // Starts a check when one may run: none runs, not in kiosk mode, and for an automatic one
    // the daily time has come (see the settings' last-check time). A user's check asks first.
    static void CanCheckNow(bool inUserAsked);
    // Where the version file is, and the release page the offer links to ("" when this build
    // names none).
    static std::string VersionFileURL();
    static std::string ReleasePageURL();
    // Ends a running check (quit).
    static void Stop();

    UpdateChecker(uint32_t inCheckTime, bool inUserAsked);
    ~UpdateChecker() override;

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inMacEvent) override;
    // Reads the received version file and chooses what to offer.
    void CheckForUpdate();

    static UpdateChecker* sChecker;

    // The largest version file read: a bigger one is not a version file.
    static constexpr size_t kMostData = 64 * 1024;

private:
    enum : uint16_t { kStart = 0, kFinished = 1, kDataComplete = 2, kReport = 4, kWaiting = 0xFFFF };

    bool mUserAsked;
    uint16_t mState = kStart;
    uint32_t mCheckTime;
    std::unique_ptr<std::string> mData;  // made with the first data block
    bool mDiscard = false;               // after a network error, later blocks are ignored
    bool mFinished = false;
    std::string mTestURL;
    std::string mReleaseURL;
};
