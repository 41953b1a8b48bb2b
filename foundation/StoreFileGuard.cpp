/*
 * Guards a store's file between a load that went wrong and the save that would overwrite it. Read
 * or NoteDamaged leaves the file's path pending, and the next save of that same path first sets
 * the old file aside, then writes. Failures become a StoreReport that goes through one handler
 * shared by all guards, whose answer decides whether Write loops again. Each guard remembers the
 * last error it reported for saves and, separately, for secrets, so a repeated failure stays
 * quiet.
 */
#include "foundation/StoreFileGuard.h"

#include "platform/files/Files.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"

namespace {

// Items of kStoreReportTexts; ^0, ^1, ^2 stand for the parts of a report.
enum : SInt16 {
    kKeptUnreadableText = 1,  // ^0 store, ^1 second name
    kKeptDamagedText = 2,     // ^0 store, ^1 second name
    kSaveFailedText = 3,      // ^0 store, ^1 file, ^2 why
    kDiskFullText = 4,
    kNoPermissionText = 5,
    kLockedText = 6,
    kNoFolderText = 7,
    kFolderInTheWayText = 8,
    kErrorNumberText = 9,      // ^0 the error number
    kSecretsNotKeptText = 10,  // ^0 store, ^1 file, ^2 why
    kNoKeyringText = 11,
    kKeyringRefusedText = 12,
};

// Built on first use, so a handler can be installed even while other static objects are still
// being set up.
StoreReportHandler& Handler() {
    static StoreReportHandler handler;
    return handler;
}

std::string Text(SInt16 inItem) {
    std::string text;
    if (!GetIndexedString(kStoreReportTexts, inItem, text)) text.clear();
    return text;
}

// Copies the text once from left to right and never rescans what it inserted, so a path that
// itself contains "^1" comes through unchanged.
std::string Fill(std::string inText, std::initializer_list<std::string_view> inParts) {
    std::string out;
    for (size_t i = 0; i < inText.size(); ++i) {
        // With two parts, "^1" gives index 1 and is replaced, while "^2" stays as written. A
        // character below '0' wraps to a huge index, and a final "^" gets the part count, so both
        // fail the range test.
        const size_t part = i + 1 < inText.size() ? size_t(inText[i + 1] - '0') : inParts.size();
        if (inText[i] == '^' && part < inParts.size()) {
            out += inParts.begin()[part];
            ++i;
        } else {
            out += inText[i];
        }
    }
    return out;
}

std::string Why(OSErr inError) {
    switch (inError) {
        case dskFulErr: return Text(kDiskFullText);
        case permErr:
        case afpAccessDenied: return Text(kNoPermissionText);
        case wPrErr:
        case vLckdErr: return Text(kLockedText);
        case dirNFErr: return Text(kNoFolderText);
        case bdNamErr: return Text(kFolderInTheWayText);
        case OSErr(errKCNotAvailable): return Text(kNoKeyringText);
        case OSErr(errKCInteractionNotAllowed): return Text(kKeyringRefusedText);
        default: return Fill(Text(kErrorNumberText), {std::to_string(inError)});
    }
}

}  // namespace

void SetStoreReportHandler(StoreReportHandler inHandler) { Handler() = std::move(inHandler); }

StoreReportAnswer ReportStoreProblem(const StoreReport& inReport) {
    if (Handler()) return Handler()(inReport);
    DebugMessage(DescribeStoreReport(inReport).c_str());
    return StoreReportAnswer::kGiveUp;
}

std::string DescribeStoreReport(const StoreReport& inReport) {
    const std::string store = Text(inReport.store);
    switch (inReport.kind) {
        case StoreReport::Kind::kKeptUnreadable: return Fill(Text(kKeptUnreadableText), {store, inReport.keptPath});
        case StoreReport::Kind::kKeptDamaged: return Fill(Text(kKeptDamagedText), {store, inReport.keptPath});
        case StoreReport::Kind::kSaveFailed:
            return Fill(Text(kSaveFailedText), {store, inReport.path, Why(inReport.error)});
        case StoreReport::Kind::kSecretsNotKept:
            return Fill(Text(kSecretsNotKeptText), {store, inReport.path, Why(inReport.error)});
    }
    return {};
}

OSErr StoreFileGuard::Read(const FSSpec& inFile, std::string& outBytes) {
    // A reload starts clean, so NoteDamaged has to come after Read, or its mark would be erased
    // here.
    Forget();
    const OSErr err = ReadWholeFile(inFile, outBytes);
    if (err != noErr && err != fnfErr) {
        // Bytes from a failed read are dropped so that the caller cannot take a fragment for the
        // whole file.
        outBytes.clear();
        mPending = inFile.GetPath();
        mPendingUnreadable = true;
    }
    return err;
}

void StoreFileGuard::NoteDamaged(const FSSpec& inFile) {
    mPending = inFile.GetPath();
    mPendingUnreadable = false;
}

void StoreFileGuard::Forget() {
    mPending.clear();
    mPendingUnreadable = false;
}

OSErr StoreFileGuard::KeepAsideBeforeSave(const FSSpec& inFile) {
    // A save to another path leaves the mark alone, because that save does not replace the pending
    // file.
    if (mPending.empty() || mPending != inFile.GetPath()) return noErr;
    FSSpec kept;
    const OSErr err = mPendingUnreadable ? KeepAside(inFile, ".unreadable", &kept, KeepAsideMode::kMove)
                                         : KeepAside(inFile, ".damaged", &kept, KeepAsideMode::kKeepInPlace);
    if (err == fnfErr) {  // gone meanwhile: nothing left to keep
        Forget();
        return noErr;
    }
    if (err != noErr) return err;  // the save must wait: it would replace the only copy
    StoreReport report;
    report.kind = mPendingUnreadable ? StoreReport::Kind::kKeptUnreadable : StoreReport::Kind::kKeptDamaged;
    report.store = mStore;
    report.path = inFile.GetPath();
    report.keptPath = kept.GetPath();
    // Comes after the report has used mPendingUnreadable, which this resets. With nothing pending,
    // a retried or later save does not set the file aside twice.
    Forget();
    (void)ReportStoreProblem(report);
    return noErr;
}

OSErr StoreFileGuard::Write(const FSSpec& inFile, std::string_view inBytes, OSType inFileType) {
    for (;;) {
        // Repeated on each round: a failed keep-aside is tried again, while one that succeeded
        // returns noErr at once.
        OSErr err = KeepAsideBeforeSave(inFile);
        if (err == noErr) err = WriteFileAtomically(inFile, inBytes, inFileType);
        if (err == noErr) {
            NoteSaved();
            return noErr;
        }
        if (!ShouldTryAgain(inFile, err)) return err;
    }
}

// The handler's answer is dropped because there is nothing here to write again.
OSErr StoreFileGuard::ReportFailure(const FSSpec& inFile, OSErr inError) {
    (void)ShouldTryAgain(inFile, inError);
    return inError;
}

bool StoreFileGuard::ShouldTryAgain(const FSSpec& inFile, OSErr inError) {
    // The same failure again (a store saved after every change) is told once.
    if (inError == mReportedError) return false;
    // Only the latest error is remembered: disk full twice is told once, but disk full, no
    // permission, disk full is told three times.
    mReportedError = inError;
    StoreReport report;
    report.kind = StoreReport::Kind::kSaveFailed;
    report.store = mStore;
    report.path = inFile.GetPath();
    report.error = inError;
    if (ReportStoreProblem(report) != StoreReportAnswer::kTryAgain) return false;
    mReportedError = noErr;  // asked to try again: a repeat is told again
    return true;
}

void StoreFileGuard::NoteSecretsSaved(const FSSpec& inFile, OSErr inError) {
    // The same failure again (the settings are saved after every change) is told once.
    if (inError == mReportedSecretsError) return;
    // Stored before the noErr test, so a success clears the memory and the next failure is told
    // again.
    mReportedSecretsError = inError;
    if (inError == noErr) return;
    StoreReport report;
    report.kind = StoreReport::Kind::kSecretsNotKept;
    report.store = mStore;
    report.path = inFile.GetPath();
    report.error = inError;
    (void)ReportStoreProblem(report);
}
