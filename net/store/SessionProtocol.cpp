/*
 * Records what a page and its frames load into web archives, one archive for each recording. New
 * asks for a file, creates the archive and registers a recording under the document's address and
 * a fresh number; loads then pass that number to Start, Redirected and AddData. The list
 * sRecordedSessions is the shared state and owns the recordings. Until the start page is written,
 * AddData keeps other resources in memory, and the first successful write lets them follow. Close
 * and Finalize only drop the recording from memory, since entries go into the archive as they
 * arrive.
 */
#include "net/store/SessionProtocol.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/DateTools.h"
#include "foundation/FileTools.h"
#include "foundation/ZipArchive.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kSessionPromptItem = 76, kSessionNameItem = 77;

// Owns copies of URL and data, because the caller's view need not outlive AddData. A date of 0 is
// resolved only when the item is written, so it becomes the time of writing.
struct SessionHeldItem {
    CURL url;
    std::string data;
    SInt64 date = 0;
};

struct RecordedSession {
    const void* document = nullptr;
    long id = 0;
    FSSpec archive;
    // Successful writes only; 0 means the start page may still be outstanding.
    long entries = 0;
    std::string startURL;  // empty: none (any more)
    std::vector<SessionHeldItem> held;
};

// Held by pointer, so a RecordedSession stays at its address when the list grows.
std::vector<std::unique_ptr<RecordedSession>> sRecordedSessions;
// Counts up and is not reset by Finalize, so a load with an old number cannot reach a newer
// recording.
long sLastSessionID = 0;

RecordedSession* FindRecordedSession(long inID) {
    if (inID == 0) return nullptr;
    for (auto& session : sRecordedSessions)
        if (session->id == inID) return session.get();
    return nullptr;
}

std::string SessionPromptText(SInt16 inIndex) {
    Str255 text = {0};
    GetIndString(text, kInterfaceStrings, inIndex);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A duplicate returns noErr but does not count as an entry; AddData relies on the count to know
// that something was written.
OSErr WriteSessionEntry(RecordedSession& ioSession, CURL& inURL, std::string_view inData, SInt64 inDate) {
    ZipArchive::Entry entry;
    entry.name = SessionProtocol::URLToPath(inURL);
    entry.comment = inURL.GetScheme() != nullptr ? inURL.GetScheme() : "";
    entry.data = std::string(inData);
    entry.modified = std::time_t(inDate != 0 ? inDate : std::time(nullptr));
    const OSErr err = ZipArchive::Add(ioSession.archive.GetPath(), entry);
    // A resource the archive holds already (a page loaded twice) is no failure.
    if (err != noErr && err != dupFNErr) return ioErr;
    if (err == noErr) ++ioSession.entries;
    return noErr;
}

}  // namespace

std::string SessionProtocol::URLToPath(CURL& inURL) { return WebArchive::EntryPath(inURL); }

OSErr SessionProtocol::New(const void* inDocument) {
    if (inDocument == nullptr) return kNoPage;
    if (CheckSessionID(inDocument) != 0) return noErr;
    FileChooser* chooser = GetFileChooser();
    SaveFileRequest request;
    request.prompt = SessionPromptText(kSessionPromptItem);
    Str255 when = {0};
    MacDateToString(GetDateTime64(), when, true);
    request.suggestedName = SessionPromptText(kSessionNameItem) + " (" +
                            std::string(reinterpret_cast<const char*>(when + 1), when[0]) + ")";
    // A date's slashes and colons have no place in a file name.
    std::replace(request.suggestedName.begin(), request.suggestedName.end(), '/', '-');
    SaveFileAnswer answer;
    if (chooser == nullptr || !chooser->ChooseFileToSave(request, answer) || answer.name.empty()) return kNoPage;
    auto session = std::make_unique<RecordedSession>();
    session->document = inDocument;
    session->archive = FSSpec(answer.folder.GetPath() + "/" + answer.name);
    // This initial entry is not counted in entries, so AddData still waits for the start page. The
    // recording is registered only after the archive exists; a failure here leaves the list
    // unchanged.
    if (ZipArchive::Create(session->archive.GetPath(), {{ZipArchive::kWebArchiveKind, "", std::time(nullptr)}}) !=
        noErr)
        return ioErr;
    (void)SetFileTypeCreator(session->archive, WebArchive::kFileType, FOUR_CHAR_CODE("TOLM"));
    // Incremented before use: the first number is 1, and 0 stays free for "not recorded".
    session->id = ++sLastSessionID;
    sRecordedSessions.push_back(std::move(session));
    return noErr;
}

OSErr SessionProtocol::Close(const void* inDocument) {
    const auto found = std::find_if(sRecordedSessions.begin(), sRecordedSessions.end(),
                                    [&](const auto& session) { return session->document == inDocument; });
    if (inDocument == nullptr || found == sRecordedSessions.end()) return fnfErr;
    sRecordedSessions.erase(found);
    return noErr;
}

long SessionProtocol::CheckSessionID(const void* inTopDocument) {
    for (const auto& session : sRecordedSessions)
        if (inTopDocument != nullptr && session->document == inTopDocument) return session->id;
    return 0;
}

// Unlike the session number, the place shifts: with two recordings, closing the first moves the
// second from 2 to 1.
long SessionProtocol::GetSessionIndex(const void* inDocument) {
    for (size_t i = 0; i < sRecordedSessions.size(); ++i)
        if (inDocument != nullptr && sRecordedSessions[i]->document == inDocument) return long(i + 1);
    return 0;
}

long SessionProtocol::CountSessions() { return long(sRecordedSessions.size()); }

OSErr SessionProtocol::Start(long inSession, const char* inURL) {
    RecordedSession* session = FindRecordedSession(inSession);
    if (session == nullptr) return fnfErr;
    // Only the first URL named counts; later requests of the session leave it alone.
    if (session->entries == 0 && session->startURL.empty() && inURL != nullptr) session->startURL = inURL;
    return noErr;
}

// A chain is followed one call at a time: from A to B, then from B to C, leaves C as the start
// URL. The addresses must match exactly.
void SessionProtocol::Redirected(long inSession, const char* inFrom, const char* inTo) {
    RecordedSession* session = FindRecordedSession(inSession);
    if (session != nullptr && session->entries == 0 && inFrom != nullptr && inTo != nullptr &&
        session->startURL == inFrom)
        session->startURL = inTo;
}

OSErr SessionProtocol::AddData(long inSession, CURL& inURL, std::string_view inData, SInt64 inDate) {
    if (inSession == 0) return noErr;
    RecordedSession* session = FindRecordedSession(inSession);
    if (session == nullptr) return fnfErr;
    // Until the page that started the session is written, what finished before it waits.
    const char* text = inURL.GetURL();
    // Example: Start named the page, but an image finishes first. The image is held; the page then
    // matches startURL, is written, and the image follows it.
    if (session->entries == 0 && !session->startURL.empty() && (text == nullptr || session->startURL != text)) {
        SessionHeldItem item;
        item.url = inURL;
        item.data = std::string(inData);
        item.date = inDate;
        session->held.push_back(std::move(item));
        return noErr;
    }
    // If the start page cannot be written, entries stays 0 and the held items go on waiting.
    const OSErr err = WriteSessionEntry(*session, inURL, inData, inDate);
    if (session->entries > 0 && !session->held.empty()) {
        session->startURL.clear();
        std::vector<SessionHeldItem> held = std::move(session->held);
        session->held.clear();
        // Errors of held items are dropped; the result speaks for the resource of this call.
        for (SessionHeldItem& item : held) (void)WriteSessionEntry(*session, item.url, item.data, item.date);
    }
    return err;
}

void SessionProtocol::Finalize() { sRecordedSessions.clear(); }
