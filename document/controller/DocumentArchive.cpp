// A page saved as a web archive, and a page read from one. The archive gets the page's source
// as it came, then the pictures of its elements and backgrounds, the pages of its frames and
// iframes with theirs, its style sheets and scripts, and last the frame tree; opened again, it
// shows the same page without the network.

#include "document/controller/Document.h"
#include "document/controller/HistoryDocument.h"
#include "document/tree/Node.h"
#include "document/tree/NodeObject.h"
#include "foundation/CHandleStream.h"
#include "foundation/FileTools.h"
#include "foundation/UnicodeText.h"
#include "document/tree/ObjectData.h"
#include "document/tree/PictureStore.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Only what a load can take from an archive is kept in one.
bool ArchivableURL(CURL& inURL) {
    switch (inURL.GetSchemeType()) {
        case kURLHTTP:
        case kURLHTTPS:
        case kURLFeed:
        case kURLFile:
        case kURLFTP: return true;
        default: return false;
    }
}

std::optional<std::string> StreamBytes(LStream* inStream) {
    if (inStream == nullptr || inStream->GetLength() <= 0) return std::nullopt;
    const SInt64 marker = inStream->GetMarker();
    std::string bytes(size_t(inStream->GetLength()), '\0');
    inStream->SetMarker(0, streamFrom_Start);
    inStream->ReadData(bytes.data(), SInt64(bytes.size()));
    inStream->SetMarker(marker, streamFrom_Start);
    return bytes;
}

// The bytes of a URL the page showed without keeping them: from the archive the page came
// from, else the local file behind the URL.
std::optional<std::string> StoredBytes(CURL& inURL, const FSSpec* inArchive) {
    if (inArchive != nullptr)
        if (std::optional<std::string> entry = WebArchive::Read(*inArchive, inURL)) return entry;
    FSSpec file;
    std::string bytes;
    if (inURL.GetSchemeType() == kURLFile && inURL.GetFSSpec(file, 0) && ReadWholeFile(file, bytes) == noErr)
        return bytes;
    return std::nullopt;
}

void AddPicture(WebArchive::Writer& ioArchive, void* inHandle, const FSSpec* inArchive) {
    const char* url = GetPictureStore().GetURL(inHandle);
    if (url == nullptr || *url == 0) return;
    CURL address(url);
    if (!ArchivableURL(address) || ioArchive.Contains(address)) return;
    std::optional<std::string> bytes = StreamBytes(GetPictureStore().GetRawData(inHandle));
    if (!bytes) bytes = StoredBytes(address, inArchive);
    if (bytes) ioArchive.Add(address, std::move(*bytes), 0);
}

void AddFrameLines(HistoryDocument& inEntry, int inDepth, std::vector<WebArchive::FrameLine>& ioLines) {
    const char* url = inEntry.GetURL().GetURL();
    ioLines.push_back({inDepth, url != nullptr ? url : "about:blank"});
    for (SInt16 i = 1; i <= inEntry.CountChildren(); ++i)
        if (HistoryDocument* child = inEntry.GetChildPtr(i)) AddFrameLines(*child, inDepth + 1, ioLines);
}

}  // namespace

bool Document::SaveToWebArchive(WebArchive::Writer& ioArchive) {
    CURL& own = mURL;
    const FSSpec* archive = mWebArchive.get();
    // The pictures first, so that a picture shown as a page is kept as the picture it is and
    // not as the page written around it.
    std::vector<void*> pictures;
    if (const std::vector<Node*>* nodes = GetNodeList(DocumentNodeList::kImages))
        for (Node* node : *nodes)
            if (auto* object = dynamic_cast<NodeObject*>(node); object != nullptr && object->GetData() != nullptr)
                if (void* handle = object->GetData()->GetDataID()) pictures.push_back(handle);
    if (const std::vector<Node*>* nodes = GetNodeList(DocumentNodeList::kImageHolders))
        for (Node* node : *nodes)
            for (short which : {0, 5, 6})
                if (void* handle = node->GetBackgroundImage(which)) pictures.push_back(handle);
    const char* ownText = own.GetURL();
    bool pictureAsPage = false;
    for (void* handle : pictures) {
        const char* url = GetPictureStore().GetURL(handle);
        if (url != nullptr && ownText != nullptr && std::string(url) == ownText) {
            AddPicture(ioArchive, handle, archive);
            pictureAsPage = true;
        }
    }
    if (!pictureAsPage && ownText != nullptr && ArchivableURL(own) && !ioArchive.Contains(own)) {
        std::optional<std::string> source;
        if (mDecoder != nullptr && mDecoder->mInput != nullptr && mDecoder->mInputLength > 0)
            source.emplace(reinterpret_cast<const char*>(mDecoder->mInput), size_t(mDecoder->mInputLength));
        else
            source = StoredBytes(own, archive);
        if (!source) return false;
        ioArchive.Add(own, std::move(*source), 0);
    }
    for (void* handle : pictures) AddPicture(ioArchive, handle, archive);
    for (Document* child : mChildren) (void)child->SaveToWebArchive(ioArchive);
    for (const std::string& url : mExternalFileURLs) {
        CURL address(url.c_str());
        if (!ArchivableURL(address) || ioArchive.Contains(address)) continue;
        const auto kept = mExternalFileBytes.find(url);
        std::optional<std::string> bytes =
            kept != mExternalFileBytes.end() ? std::optional<std::string>(kept->second) : StoredBytes(address, archive);
        if (bytes) ioArchive.Add(address, std::move(*bytes), 0);
    }
    return true;
}

OSErr Document::SaveAsWebArchive(const FSSpec& inFile) {
    WebArchive::Writer archive;
    if (!SaveToWebArchive(archive)) return fnfErr;
    std::vector<WebArchive::FrameLine> lines;
    if (std::unique_ptr<HistoryDocument> tree = GetHistory(true)) AddFrameLines(*tree, 0, lines);
    archive.SetFrameLayout(lines);
    const OSErr err = archive.Write(inFile);
    if (err == noErr) SetURLasComment(inFile, mURL.GetURL());
    return err;
}

void Document::SetWebArchive(const FSSpec* inArchive, bool inReadLayout) {
    if (inArchive == nullptr) {
        mWebArchive.reset();
        return;
    }
    if (mWebArchive != nullptr && mWebArchive->GetPath() == inArchive->GetPath()) return;
    mWebArchive = std::make_unique<FSSpec>(*inArchive);
    if (!inReadLayout || !IsTopLevel() || mHistoryEntry == nullptr) return;
    // The frames the page showed when it was saved, each read from the archive; only for the
    // page the tree was written for.
    const std::vector<WebArchive::FrameLine> lines = WebArchive::FrameLayout(*inArchive);
    const char* loading = mLoadingURL.GetURL();
    CURL archiveFile(*inArchive);
    const char* archiveURL = archiveFile.GetURL();
    if (lines.empty() || lines.front().depth != 0 || loading == nullptr ||
        (lines.front().url != loading && (archiveURL == nullptr || std::string(archiveURL) != loading)))
        return;
    std::vector<HistoryDocument*> parents{mHistoryEntry.get()};
    mHistoryEntry->RemoveChildren();
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t depth = size_t(lines[i].depth);
        // A line deeper than one below the last keeps no place in the tree.
        if (depth == 0 || depth > parents.size()) continue;
        parents.resize(depth);
        auto entry = std::make_unique<HistoryDocument>(lines[i].url.c_str());
        entry->SetWebArchive(inArchive);
        HistoryDocument* added = entry.get();
        parents.back()->AddChild(std::move(entry));
        parents.push_back(added);
    }
}
