#include "app/shell/UpdateChecker.h"

#include <cstring>

#include "app/shell/AppCommands.h"
#include "browser/dialogs/Dialog.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/GlobalCache.h"
#include "platform/framework/LCommander.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Version.h"

UpdateChecker* UpdateChecker::sChecker = nullptr;

// Named: the program is built as unity files, where other files' helpers share this scope.
namespace UpdateSteps {

constexpr SInt16 kProgramStrings = 130;  // item 5 the version file, 6 the release page
constexpr SInt16 kNoNewerVersionAlert = 194;
constexpr SInt16 kGoOnlineAlert = 143;
constexpr uint32_t kOneDay = 86400;
constexpr size_t kLongestURL = 255;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reader over the version file's text that takes one field at a time.
struct Fields {
    std::string_view text;
    size_t at;

    void SkipSpace() {
        while (at < text.size() && IsSpace(text[at])) ++at;
    }
    // Up to inMost decimal digits; false when there are none or more.
    bool Digits(size_t inMost, std::string_view& outDigits) {
        SkipSpace();
        const size_t start = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        outDigits = text.substr(start, at - start);
        return !outDigits.empty() && outDigits.size() <= inMost;
    }
    // The address up to the next white space: only an http or https one of printable ASCII,
    // as the program opens it in a browser window.
    bool URL(std::string& outURL) {
        SkipSpace();
        const size_t start = at;
        while (at < text.size() && !IsSpace(text[at])) ++at;
        const std::string_view url = text.substr(start, at - start);
        if (url.empty() || url.size() > kLongestURL) return false;
        for (char c : url)
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
        auto startsWith = [&](std::string_view prefix) {
            if (url.size() <= prefix.size()) return false;
            for (size_t i = 0; i < prefix.size(); ++i)
                if (char(url[i] | 0x20) != prefix[i] && url[i] != prefix[i]) return false;
            return true;
        };
        if (!startsWith("http://") && !startsWith("https://")) return false;
        outURL.assign(url);
        return true;
    }
};

uint32_t Decimal(std::string_view inDigits) {
    uint32_t value = 0;
    for (char c : inDigits) value = value * 10 + uint32_t(c - '0');
    return value;
}

uint16_t DigitsAsHex(std::string_view inDigits) {
    uint16_t value = 0;
    for (char c : inDigits) value = uint16_t(value << 4 | (c - '0'));
    return value;
}

std::string ProgramString(SInt16 inIndex) {
    std::string text;
    return GetIndexedString(kProgramStrings, inIndex, text) ? text : std::string();
}

// Opens the address in a new browser window, as the top commander's open command does; a
// fresh copy is fetched, not a cached one.
void OpenInNewWindow(const std::string& inURL) {
    if (inURL.empty()) return;
    GlobalCache::Remove(inURL.c_str());
    if (LCommander* top = LCommander::GetTopCommander())
        (void)top->ProcessCommand(cmd_AppOpenText, const_cast<char*>(inURL.c_str()));
}

uint32_t Now() {
    UInt32 seconds = 0;
    GetDateTime(&seconds);
    return seconds;
}

}  // namespace UpdateSteps

UpdateChecker::VersionFile UpdateChecker::ParseVersionFile(std::string_view inText) {
    VersionFile file;
    // Text ends at a NUL, as the file is read as one zero-terminated string.
    inText = inText.substr(0, inText.find('\0'));
    for (size_t mark = inText.find("***"); mark != std::string_view::npos; mark = inText.find("***", mark)) {
        UpdateSteps::Fields fields{inText, mark};
        while (fields.at < inText.size() && inText[fields.at] == '*') ++fields.at;
        mark = fields.at;
        fields.SkipSpace();
        if (fields.at >= inText.size() || inText[fields.at] != 'X') continue;  // another kind of entry
        ++fields.at;
        std::string_view region, version;
        ReleaseEntry entry;
        // Region numbers are taken modulo 256; more than five digits is no region number.
        if (!fields.Digits(5, region) || !fields.Digits(4, version) || !fields.URL(entry.url)) continue;
        entry.region = uint8_t(UpdateSteps::Decimal(region) % 256);
        entry.version = UpdateSteps::DigitsAsHex(version);
        file.releases.push_back(std::move(entry));
        mark = fields.at;
    }
    // Only the first test-release entry counts, well-formed or not.
    if (const size_t mark = inText.find("###"); mark != std::string_view::npos) {
        UpdateSteps::Fields fields{inText, mark + 3};
        std::string_view number;
        std::string url;
        if (fields.Digits(5, number) && UpdateSteps::Decimal(number) <= 0xFFFF && fields.URL(url)) {
            file.hasTestRelease = true;
            file.testNumber = uint16_t(UpdateSteps::Decimal(number));
            file.testURL = std::move(url);
        }
    }
    return file;
}

std::string UpdateChecker::VersionFileURL() {
    if (Preferences::sUpdateFileURL != nullptr && *Preferences::sUpdateFileURL) return Preferences::sUpdateFileURL;
    return UpdateSteps::ProgramString(5);
}

std::string UpdateChecker::ReleasePageURL() {
    if (Preferences::sUpdateReleasePage != nullptr && *Preferences::sUpdateReleasePage)
        return Preferences::sUpdateReleasePage;
    return UpdateSteps::ProgramString(6);
}

void UpdateChecker::CanCheckNow(bool inUserAsked) {
    if (sChecker != nullptr || GetOnlineToolsHost().IsKioskMode()) return;
    if (VersionFileURL().empty()) return;  // this build names no update server
    if (inUserAsked) {
        if (Dialog::CheckUpdate(nullptr) != 3) return;  // only Check Now goes on
        if (Preferences::sOfflineMode != 0) {
            if (Dialog::Do(UpdateSteps::kGoOnlineAlert) == msg_Cancel) return;
            Preferences::GoOffline(false);
        }
    }
    const uint32_t now = UpdateSteps::Now();
    if (!inUserAsked) {
        if (Preferences::sLastUpdateCheck == 0) return;
        if (Preferences::sLastUpdateCheck != 1 && Preferences::sLastUpdateCheck >= now) return;
    }
    // A user's check counts as the day's one only while automatic checks are on.
    if (!inUserAsked || Preferences::sLastUpdateCheck != 0) {
        Preferences::sLastUpdateCheck = now + UpdateSteps::kOneDay;
        if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved.\n");
    }
    new UpdateChecker(now, inUserAsked);
}

void UpdateChecker::Stop() { delete sChecker; }

UpdateChecker::UpdateChecker(uint32_t inCheckTime, bool inUserAsked)
    : mUserAsked(inUserAsked), mCheckTime(inCheckTime) {
    sChecker = this;
    StartIdling();
}

UpdateChecker::~UpdateChecker() {
    mFinished = true;
    GlobalDownloadManager::Stop(this);
    mData.reset();
    if (sChecker == this) sChecker = nullptr;
}

void UpdateChecker::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_DownloadData: {
            const auto* block = static_cast<const DownloadBuffer*>(ioParam);
            if (mDiscard || block == nullptr || block->offset < 0 || block->length <= 0) return;
            const size_t end = size_t(block->offset) + size_t(block->length);
            if (end > kMostData) {  // not a version file: nothing of it is read
                mData.reset();
                mDiscard = true;
                return;
            }
            if (!mData) mData = std::make_unique<std::string>();
            if (mData->size() < end) mData->resize(end);
            std::memcpy(mData->data() + block->offset, block->data, size_t(block->length));
            return;
        }
        case msg_DownloadNetworkError:
            mData.reset();
            mDiscard = true;
            return;
        case msg_DownloadEndData:
        case msg_DownloadGone: {
            if (mFinished) return;
            mFinished = true;
            // The end of data says 0 when complete; the request's end carries its status.
            const bool complete =
                inMessage == msg_DownloadEndData && ioParam != nullptr && *static_cast<const long*>(ioParam) == 0;
            mState = mData && !mDiscard && complete ? kDataComplete : kFinished;
            return;
        }
        default: return;
    }
}

void UpdateChecker::SpendTime(const EventRecord&) {
    StopIdling();  // the dialogs below run modal loops that serve the idlers
    switch (mState) {
        case kStart: {
            mState = kWaiting;
            const std::string url = VersionFileURL();
            GlobalCache::Remove(url.c_str());
            if (!GlobalDownloadManager::Add(url.c_str(), nullptr, this, nullptr, 2, false, false, nullptr, false, false,
                                            true))
                mState = kFinished;
            break;
        }
        case kDataComplete:
            mState = kWaiting;
            CheckForUpdate();
            break;
        case kReport:
            mState = kFinished;
            if (!mReleaseURL.empty()) {
                if (Dialog::UpdateAvailable(nullptr, ReleasePageURL().c_str()) != msg_Cancel) {
                    const std::string page = ReleasePageURL();
                    UpdateSteps::OpenInNewWindow(Preferences::sUpdateDownload != 0 || page.empty() ? mReleaseURL
                                                                                                   : page);
                }
            } else if (!mUserAsked && !mTestURL.empty()) {
                UpdateSteps::OpenInNewWindow(mTestURL);
            } else if (mUserAsked) {
                (void)Dialog::Do(UpdateSteps::kNoNewerVersionAlert);
            }
            break;
        case kFinished: delete this; return;
        default: break;
    }
    StartIdling();
}

void UpdateChecker::CheckForUpdate() {
    mState = kFinished;  // any failure below ends the check
    if (!mData || mData->empty()) return;
    const VersionFile file = ParseVersionFile(*mData);
    mData.reset();
    mReleaseURL.clear();
    const uint16_t installed = GetTolmVersionNumber();
    const uint8_t region = GetTolmRegion();
    // The first newer entry, replaced by a later newer one for this build's region.
    for (const ReleaseEntry& entry : file.releases)
        if (installed < entry.version && (mReleaseURL.empty() || entry.region == region)) mReleaseURL = entry.url;
    if (!mReleaseURL.empty() || !file.hasTestRelease) {
        mState = kReport;
        return;
    }
    const SInt32 number = file.testNumber;
    if (number > Preferences::sBetaVersion && (mUserAsked || number > Preferences::sBeta)) {
        // 9999 and above are offered at every check, never remembered.
        if (number <= 9998) Preferences::sBeta = SInt16(number);
        if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved.\n");
        mTestURL = file.testURL;
        if (!mTestURL.empty()) mUserAsked = false;
    }
    mState = kReport;
}
