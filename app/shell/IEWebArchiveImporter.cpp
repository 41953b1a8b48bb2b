#include "app/shell/IEWebArchiveImporter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shell/AppCommands.h"
#include "browser/window/WindowTools.h"
#include "foundation/AsciiCase.h"
#include "app/shell/CPPStarterApp.h"
#include "foundation/FileTools.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr SInt16 kImporterWindow = 168;
constexpr PaneIDT kCancelButton = 1;
// The file is read a block at a time, never whole.
constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kLongestURL = 255;
// "post" 0 0 0 4 ends a resource's bytes.
constexpr size_t kEndMarkerLength = 8;

bool IsTakenURL(const std::string& inURL) {
    return AsciiStartsWith(inURL, "http://") || AsciiStartsWith(inURL, "https://") || AsciiStartsWith(inURL, "ftp://");
}

}  // namespace

bool IEWebArchiveImporter::IsWebArchive(const FSSpec& inFile) {
    std::ifstream in(inFile.GetPath(), std::ios::binary);
    unsigned char head[8] = {0};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    return std::memcmp(head, ".WAF", 4) == 0 && (head[4] | head[5] | head[6] | head[7]) != 0;
}

bool IEWebArchiveImporter::Import(const FSSpec& inFile) {
    if (!IsWebArchive(inFile)) return false;
    auto* importer = new IEWebArchiveImporter(inFile);
    auto* window = dynamic_cast<IEImporterWindow*>(WindowTools::Open(kImporterWindow, nullptr));
    if (window == nullptr) {
        delete importer;
        return true;
    }
    importer->AddListener(window);
    window->SetImporter(importer);
    window->Show();
    return true;
}

IEWebArchiveImporter::IEWebArchiveImporter(const FSSpec& inFile) : mSource(inFile) {
    mFile.open(inFile.GetPath(), std::ios::binary);
    if (!mFile) return;  // nothing is imported; the window stays until it is cancelled
    mFile.seekg(0, std::ios::end);
    mLeft = SInt64(mFile.tellg());
    mFile.seekg(0, std::ios::beg);
    StartIdling();
}

IEWebArchiveImporter::~IEWebArchiveImporter() {
    // Cancelled: nothing is written or opened.
    CloseEntry(false);
}

SInt16 IEWebArchiveImporter::GetState(UInt8 inByte) { return inByte == 'u' ? 1 : inByte == 'd' ? 10 : 0; }

void IEWebArchiveImporter::SpendTime(const EventRecord&) {
    if (mFinished) return;
    for (;;) {
        if (mPosition == mBuffer.size()) {
            // Between blocks only the bytes that may start the end marker stay held.
            if (mState >= 18) FlushData(size_t(mState - 18));
            if (mLeft <= 0) {
                Finish(true);
                return;  // the window and this importer may be gone
            }
            mBuffer.resize(size_t(std::min<SInt64>(mLeft, SInt64(kBlockSize))));
            mFile.read(mBuffer.data(), std::streamsize(mBuffer.size()));
            mBuffer.resize(size_t(std::max<std::streamsize>(mFile.gcount(), 0)));
            mLeft = mBuffer.empty() ? 0 : mLeft - SInt64(mBuffer.size());
            mPosition = 0;
            continue;
        }
        if (Scan(UInt8(mBuffer[mPosition++]))) return;  // one resource per idle turn
        if (mFinished) return;
    }
}

bool IEWebArchiveImporter::Scan(UInt8 inByte) {
    static constexpr char kURLTag[] = "url ", kDataTag[] = "data", kEnd[] = "post";
    switch (mState) {
        case 0: mState = GetState(inByte); return false;
        case 1:
        case 2:
        case 3: mState = inByte == UInt8(kURLTag[mState]) ? SInt16(mState + 1) : GetState(inByte); return false;
        case 4:
        case 5:
        case 13:
        case 14:
        case 15:
        case 16: mState = inByte == 0 ? SInt16(mState + 1) : GetState(inByte); return false;
        case 6:
            mURLLength = size_t(inByte) << 8;
            mState = 7;
            return false;
        case 7:
            mURLLength = std::min(mURLLength | inByte, kLongestURL);
            mState = 8;
            return false;
        case 8:
            mURL.assign(1, char(inByte));
            if (mURLLength <= 1) {
                mState = 0;
                URLComplete();
            } else {
                mState = 9;
            }
            return false;
        case 9:
            mURL.push_back(char(inByte));
            if (mURL.size() >= mURLLength) {
                mState = 0;
                URLComplete();
            }
            return false;
        case 10:
        case 11:
        case 12: mState = inByte == UInt8(kDataTag[mState - 9]) ? SInt16(mState + 1) : GetState(inByte); return false;
        case 17:
            if (mURL.empty()) {  // a resource of no URL taken is skipped
                mState = GetState(inByte);
                return false;
            }
            if (!StartData()) {  // nothing can be kept: the page is not opened
                Finish(false);
                return true;
            }
            mState = 18;
            break;  // the first byte of the data, which may already start the end marker
        default: break;
    }
    mData.push_back(char(inByte));
    bool matched;
    switch (mState) {
        case 18:
        case 19:
        case 20:
        case 21: matched = inByte == UInt8(kEnd[mState - 18]); break;
        case 22:
        case 23:
        case 24: matched = inByte == 0; break;
        default: matched = inByte == 4; break;
    }
    if (!matched) {
        // A "p" that breaks a half-seen marker may start the real one.
        mState = inByte == 'p' ? 19 : 18;
        return false;
    }
    if (mState < 25) {
        ++mState;
        return false;
    }
    mData.resize(mData.size() - kEndMarkerLength);
    FlushData(0);
    CloseEntry(true);
    mURL.clear();
    mState = 0;
    return true;
}

void IEWebArchiveImporter::URLComplete() {
    if (!IsTakenURL(mURL)) mURL.clear();
    if (mPageURL.empty()) mPageURL = mURL;
}

bool IEWebArchiveImporter::StartData() {
    BroadcastMessage(msg_ImportingURL, const_cast<char*>(mURL.c_str()));
    CloseEntry(false);
    mInResource = true;
    mResource.clear();
    mData.clear();
    return true;
}

void IEWebArchiveImporter::FlushData(size_t inKeep) {
    if (!mInResource || mData.size() <= inKeep) return;
    const size_t count = mData.size() - inKeep;
    mResource.append(mData, 0, count);
    mData.erase(0, count);
}

void IEWebArchiveImporter::CloseEntry(bool inComplete) {
    if (!mInResource) return;
    mInResource = false;
    // The archive keeps no types: a load from it takes the type from the name or the bytes.
    CURL url(mURL.c_str());
    if (inComplete && mArchive.Add(url, std::move(mResource), 0)) ++mResources;
    mResource.clear();
    mData.clear();
}

bool IEWebArchiveImporter::WriteArchive() {
    FSSpec support;
    if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &support) != noErr) return false;
    const FSSpec folder = support.MakeChild("tolm/Imported Pages");
    if (CreateFolderPath(folder) != noErr) return false;
    std::error_code error;
    // A name of the archive's own, never one an earlier import wrote.
    std::string stem = mSource.GetName();
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    for (int number = 1; number < 1000; ++number) {
        const std::string name = stem + (number > 1 ? " " + std::to_string(number) : "") + ".zip";
        FSSpec file;
        if (MakeFileSpecInFolder(folder, name, file) != noErr) return false;
        if (std::filesystem::exists(file.GetPath(), error)) continue;
        if (mArchive.Write(file) != noErr) return false;
        mArchiveFile = file;
        return true;
    }
    return false;
}

void IEWebArchiveImporter::Finish(bool inOpenPage) {
    mFinished = true;
    StopIdling();
    // A resource the end of the file cut off before its marker is not kept as whole.
    CloseEntry(false);
    // The page opens from the archive written, as the archive's own page: never through the
    // cache, which serves the live site.
    if (inOpenPage && !mPageURL.empty() && mResources > 0 && WriteArchive() && CPPStarterApp::self != nullptr)
        (void)CPPStarterApp::self->OpenDocument(mArchiveFile);
    BroadcastMessage(msg_Cancel);  // the window closes, and this importer with it
}

// ---- The window ---------------------------------------------------------------------------------

LPane* IEImporterWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<IEImporterWindow>(inData, inCommander, kImporterWindow);
}

IEImporterWindow::~IEImporterWindow() { delete mImporter; }

void IEImporterWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    if (auto* cancel = dynamic_cast<LControl*>(FindPaneByID(kCancelButton))) cancel->AddListener(this);
}

void IEImporterWindow::SetImporter(IEWebArchiveImporter* inImporter) { mImporter = inImporter; }

void IEImporterWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage == IEWebArchiveImporter::msg_ImportingURL && ioParam != nullptr) {
        WindowTools::SetText(this, kURLPane, static_cast<const char*>(ioParam));
    } else if (inMessage == msg_Cancel) {
        DoClose();
    }
}

void RegisterIEImporterWindow() { URegistrar::RegisterClass("IEIm", &IEImporterWindow::Create); }
