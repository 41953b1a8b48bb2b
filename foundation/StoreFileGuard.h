#pragma once

// The rule every store that reads and rewrites one whole file keeps: a file that did not load
// cleanly is kept under a second name before the store's first save replaces it, so what the
// store could not read is never lost; a save that fails leaves the old file whole, and the
// store keeps its data to try again at its next save. Both are told to the user.
//
// A file that could not be read at all moves to its name plus ".unreadable" (the store starts a
// new file); a file read only in part is linked as its name plus ".damaged" and stays where it
// is until the save replaces it. A taken second name gets ".1", ".2", …, never replaced.
//
// A store whose secrets go to the keychain beside its file (the settings) reports a keychain
// that would not take them, once for the same error until it does: the file was saved, the
// secrets are kept and tried again at the next save.
//
// Reports go to the handler the application installs (an alert); without one, to the debug
// output. Their texts are the items of string list kStoreReportTexts.

#include <functional>
#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

inline constexpr SInt16 kStoreReportTexts = 270;

// The stores' names in kStoreReportTexts, by item.
enum : SInt16 {
    kStoreNameSettings = 20,
    kStoreNameWindowPositions = 21,
    kStoreNameCookies = 22,
    kStoreNameHistory = 23,
    kStoreNameBookmarks = 24,
    kStoreNameCacheIndex = 25,
    kStoreNameSiteSettings = 26,
    kStoreNameWindowSession = 27,
    kStoreNameDownloadList = 28,
};

struct StoreReport {
    enum class Kind {
        kKeptUnreadable,  // the file could not be read; it was moved to keptPath
        kKeptDamaged,     // the file was read in part; it was kept as keptPath
        kSaveFailed,      // the save did not happen (error); the old file is unchanged
        kSecretsNotKept,  // the file was saved, but the keychain did not take its secrets (error)
    };
    Kind kind = Kind::kSaveFailed;
    SInt16 store = 0;  // the store's name item
    std::string path;
    std::string keptPath;
    OSErr error = noErr;
};

// What the user asked for after a failed save: to give up (the store keeps its data and tries
// again at its next save) or to try again at once.
enum class StoreReportAnswer { kGiveUp, kTryAgain };

using StoreReportHandler = std::function<StoreReportAnswer(const StoreReport&)>;
// Empty: reports go to the debug output and every failed save gives up.
void SetStoreReportHandler(StoreReportHandler inHandler);
StoreReportAnswer ReportStoreProblem(const StoreReport& inReport);
// The report as the user reads it.
std::string DescribeStoreReport(const StoreReport& inReport);

class StoreFileGuard {
public:
    explicit StoreFileGuard(SInt16 inStoreName) : mStore(inStoreName) {}

    // Reads the whole file. A missing file (fnfErr) is no problem; any other error marks the
    // file unreadable, and the error is answered.
    [[nodiscard]] OSErr Read(const FSSpec& inFile, std::string& outBytes);
    // The store's reader stopped before the end of the file's data.
    void NoteDamaged(const FSSpec& inFile);
    // Forgets what the last load noted (a store that starts over, or moves to another folder).
    void Forget();
    bool IsFileKeptBack() const { return !mPending.empty(); }

    // Replaces the file with the bytes, keeping a file that did not load cleanly aside first
    // (once). A failure is reported (once for the same error, until a save succeeds) and
    // answered; the caller keeps its data so that its next save tries again.
    [[nodiscard]] OSErr Write(const FSSpec& inFile, std::string_view inBytes, OSType inFileType);
    // A save that failed before it could write (the file could not be named, or the data does
    // not fit the format): reported like a failed write, and answered.
    OSErr ReportFailure(const FSSpec& inFile, OSErr inError);

    // For a store that writes its file itself: keep a file that did not load cleanly aside
    // first (noErr to go on), report a failed save (true: the user asked to try again at
    // once), and note a save that succeeded.
    [[nodiscard]] OSErr KeepAsideBeforeSave(const FSSpec& inFile);
    [[nodiscard]] bool ShouldTryAgain(const FSSpec& inFile, OSErr inError);
    void NoteSaved() { mReportedError = noErr; }

    // After a save of the file: the keychain did not take the secrets that go with it (an
    // error), or it did (noErr).
    void NoteSecretsSaved(const FSSpec& inFile, OSErr inError);

private:
    SInt16 mStore;
    std::string mPending;  // the path of a file that did not load cleanly, until kept
    bool mPendingUnreadable = false;
    OSErr mReportedError = noErr;
    OSErr mReportedSecretsError = noErr;
};
