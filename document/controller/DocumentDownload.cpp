// The page's download: its numbered messages, the decision what becomes of a response, the
// content type and charset by rank, the bytes into the decoder and the parser, and the
// external style sheets, scripts and object types fetched while the page parses.
//
// The download thread broadcasts while the main thread may be between events, so the
// handlers of the page's data (75001, 75004, 75005, 75006, 75009, 75010, 75036) only record
// what arrived and wake the periodical; SpendTime does the work on the main thread.

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HistoryDocument.h"

#include "document/controller/DocumentRefresh.h"
#include "document/controller/InternalHTML.h"
#include "document/controller/DocumentServices.h"
#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeScript.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserMessages.h"
#include "foundation/CHandleStream.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeText.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/NetworkError.h"
#include "net/load/Prefetch.h"
#include "net/url/MIMEType.h"
#include "net/url/URLServices.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Download messages ---------------------------------------------------------------------------------

bool Document::IsRecordedDownloadMessage(MessageT message) {
    switch (message) {
        case msg_DownloadGone:
        case msg_DownloadData:
        case msg_DownloadBeginData:
        case msg_DownloadEndData:
        case msg_DownloadMIMEType:
        case msg_DownloadCharset: return true;
        default: return false;
    }
}

bool Document::ProcessDownloadMessage(MessageT message, void* data) {
    switch (message) {
        case msg_DownloadStart:
            mPageCut = false;
            mPageDownload = nullptr;
            mPageFromArchive = false;
            mLastModified = 0;
            mRefreshTimer.reset();
            StartDownload();
            return true;
        case msg_DownloadGone:
            mPendingFinishDownload = *static_cast<long*>(data);
            StartIdling();
            return true;
        case msg_DownloadFromArchive:
            if (data != nullptr) SetWebArchive(static_cast<FSSpec*>(data), true);
            mPageFromArchive = data != nullptr;
            return true;
        case msg_DownloadURLChanged:
            if (data != nullptr) UpdatePreferences(*static_cast<CURL*>(data));
            return true;
        case msg_DownloadData: {
            DownloadBuffer cut = *static_cast<const DownloadBuffer*>(data);
            const DownloadBuffer* buffer = &cut;
            if (mPageCut) return true;
            if (cut.offset + cut.length > kMaxPageBytes) {
                // What fits is kept. Abort only marks the download: it ends after this delivery.
                cut.length = std::max(0L, kMaxPageBytes - cut.offset);
                mPageCut = true;
                ReportFileTooLarge(mPendingURL != nullptr ? mPendingURL->GetURL() : mLoadingURL.GetURL(), kMaxPageBytes);
                if (mPageDownload != nullptr && Download::IsLive(mPageDownload)) Download::Abort(mPageDownload);
                if (cut.length == 0) return true;
            }
            if (mDecoder != nullptr && (mFlags & kFileStarted) && !(mFlags & kBeingRemoved)) {
                mDecoder->AddData(buffer->data, buffer->length);
            } else {
                if (mPendingData == nullptr) mPendingData = std::make_unique<CHandleStream>();
                mPendingData->WriteData(buffer->data, buffer->length);
            }
            mFlags |= kDataArrived;
            StartIdling();
            return true;
        }
        case msg_DownloadBeginData:
            mPendingURL = std::make_unique<CURL>(*static_cast<CURL*>(data));
            StartIdling();
            return true;
        case msg_DownloadEndData:
            mPendingFinishFile = *static_cast<long*>(data);
            StartIdling();
            return true;
        case msg_DownloadSecure: SetSecure(*static_cast<long*>(data) != 0); return true;
        case msg_DownloadStatusText: BroadcastText(msg_DocumentStatusText, static_cast<const char*>(data)); return true;
        case msg_DownloadMIMEType:
            mPendingContentType = data != nullptr ? static_cast<const char*>(data) : "";
            StartIdling();
            return true;
        case msg_DownloadCharset:
            if (data != nullptr) mPendingCharset = static_cast<const char*>(data);
            StartIdling();
            return true;
        case msg_DownloadAccept: {
            auto& query = *static_cast<DownloadAcceptQuery*>(data);
            if (!AcceptData(query)) query.listenerChanged = true;
            mPageDownload = query.listenerChanged ? nullptr : query.download;
            mPageCut = false;
            return true;
        }
        case msg_DownloadLastModified: mLastModified = *static_cast<SInt64*>(data); return true;
        case msg_DownloadRate:
            if (*static_cast<long*>(data) < 0) {
                std::string stalled;
                GetIndexedString(133, 41, stalled);
                BroadcastText(msg_DocumentStatusText, stalled.c_str());
            }
            return true;
        case msg_DownloadNetworkError:
            if (sNetworkError != nullptr) {
                const auto* error = static_cast<const DownloadNetworkError*>(data);
                sNetworkError->Add(mDocumentID, error->code, error->host, error->kind);
                // Before its file starts, the download brings the next page (its error page).
                if (!(mFlags & kFileStarted)) mNetworkErrorForNextPage = true;
            }
            return true;
        case msg_DownloadProgress: {
            const auto* progress = static_cast<const DownloadProgress*>(data);
            Str255 text;
            CreateStringFileBytesPerSecond(nullptr, 0, progress->bytesDone, progress->total, text);
            const std::string status(reinterpret_cast<const char*>(text + 1), text[0]);
            BroadcastText(msg_DocumentStatusText, status.c_str());
            return true;
        }
        case msg_DownloadRefresh:
            // The header is read against the page that sent it: one about to start waits for its
            // URL to become the document's (read against the page shown until now, a relative URL
            // would carry the new site's token to the old site).
            if (data == nullptr) return true;
            if (mPendingURL != nullptr) {
                mPendingRefresh = static_cast<const char*>(data);
            } else {
                SetHTTPRefresh(static_cast<const char*>(data));
            }
            return true;
        case msg_DownloadOffline: {
            // Only the page itself asks: a frame's refusal would ask again for each frame.
            if (!IsTopLevel() || data == nullptr) return true;
            const MessageT answer = GetDocumentServices().AskToGoOnline();
            // Staying offline with the page queued: the download manager fetches it once online.
            if (answer == msg_OK && Preferences::sOfflineSetting == 1)
                GetDocumentServices().DownloadURL(static_cast<CURL*>(data)->GetURL(), mURL.GetURL(), false);
            return true;
        }
        case msg_DownloadChain: {
            // The chain lives only during the broadcast: the page keeps a copy for the viewer.
            const auto* chain = static_cast<const DownloadSSLChain*>(data);
            if (chain == nullptr) return true;
            if (mCertificates == nullptr) mCertificates = std::make_unique<StringList>();
            mCertificates->Set(const_cast<StringList*>(&chain->texts));
            mCertificateCount = chain->count;
            return true;
        }
        case msg_DownloadNextPass: mWebArchive.reset(); return true;
        case msg_DownloadQueued:
            mFlags &= ~(kFileStarted | kStoppedByUser);
            mNetworkErrorForNextPage = false;
            mFlags |= kLoading;
            if (IncreaseDownloadCount()) mFlags |= kDownloadHoldsCount;
            return true;
        case msg_DownloadStopped:
            mFlags |= kRequestCancelled;
            StartIdling();
            return true;
        case msg_DownloadDefaultStyle: {
            const char* text = static_cast<const char*>(data);
            while (text != nullptr && (*text == ' ' || *text == '\t')) ++text;
            if (text == nullptr) return true;
            // The header belongs to the page about to start: the removal of the old page must not drop it.
            if (mPendingURL != nullptr) {
                mPendingDefaultStyle = text;
            } else {
                ApplyDefaultStyleHeader(text);
            }
            return true;
        }
        case msg_DownloadLink:
            if (data == nullptr) return true;
            if (mPendingURL != nullptr) {
                mPendingLinkHeaders.emplace_back(static_cast<const char*>(data));
            } else {
                SetLinkHeader(static_cast<const char*>(data), nullptr);
            }
            return true;
        case msg_DownloadWantChain:
            // Always wanted: the lock of a secure page opens its chain. A new connection's chain
            // replaces the one kept.
            *static_cast<long*>(data) = 1;
            mCertificates.reset();
            mCertificateCount = 0;
            return true;
        case msg_DownloadAskerURL:
            // Who asked for the page being loaded: the page of a link or script (its entry's
            // referrer), nobody for the user's own typing, bookmarks and history. The referrer of
            // the page shown until now is no asker of this load.
            *static_cast<const char**>(data) = mHistoryEntry != nullptr ? mHistoryEntry->GetReferer() : GetReferer();
            return true;
        case msg_DownloadSessionID: *static_cast<long*>(data) = GetSessionID(); return true;
        case msg_DownloadAskingDocument: *static_cast<void**>(data) = static_cast<Document*>(this); return true;
        default: return false;
    }
}

void Document::SetSecure(bool secure) {
    SetFlag(kSecure, secure);
    UInt8 previous = 0;
    BroadcastMessage(msg_DocumentAskSecure, &previous);
    long value = secure ? 1 : 0;
    BroadcastMessage(msg_DocumentSecure, &value);
    if (Preferences::sSecureSSL && secure != (previous != 0))
        GetDocumentServices().ShowAlert(secure ? kEnterSecureAlert : kLeaveSecureAlert);
}

void Document::OpenCertificate() {
    if (mCertificates == nullptr || sOpenCertificateWindow == nullptr) return;
    sOpenCertificateWindow(mCertificateCount, *mCertificates);
}

void Document::ApplyDefaultStyleHeader(const char* text) {
    UniChar* title = UnicodeText::NewUniCharStringFromUTF8(text, long(std::strlen(text)));
    SetDefaultStyleSheet(title, true);
    UnicodeText::FreeUniCharString(title);
}

void Document::StartDownload() {
    mFlags &= ~kURLSetForLoad;
    if (mView != nullptr) mView->UpdateHistory(mHistoryIndex);
    BroadcastText(msg_DocumentDefaultStatus, "");
}

// What becomes of a response --------------------------------------------------------------------------

bool Document::AcceptData(DownloadAcceptQuery& query) {
    query.answer = true;
    const char* type = query.contentType != nullptr ? query.contentType : "";
    const char* urlText = query.url != nullptr ? query.url->GetURL() : nullptr;

    if (query.attachment) return HandOverToDownloadManager(query);
    // An image or a plug-in's content is shown in a page the program writes around it.
    if (MIMEType::IsImage(type) && query.url != nullptr)
        return ShowGeneratedPage(query, InternalHTML::ImageFile(*query.url));
    // A feed is shown by the reader page, which reads it again from the page's own address.
    if (MIMEType::IsRSS(type, urlText, query.sample) && query.url != nullptr) {
        if (std::unique_ptr<LStream> reader = InternalHTML::InternalRSS(*query.url)) {
            return ShowGeneratedPage(query, std::move(reader));
        }
        return true;  // no reader page: parsed as XML
    }
    if (MIMEType::IsHTML(type) || MIMEType::IsXHTML(type) || MIMEType::IsCSS(type) || MIMEType::IsJavaScript(type) ||
        MIMEType::IsXML(type))
        return true;
    if (MIMEType::IsText(type)) {
        // A text type on a file the program cannot show by its name is downloaded; one a
        // plug-in claims by its name is the plug-in's.
        const char* byName = query.url != nullptr ? MIMEType::GetType(*query.url) : nullptr;
        if (byName != nullptr && MIMEType::IsOctetStream(byName)) return HandOverToDownloadManager(query);
        if (PluginClaimsName(query.url)) return ShowGeneratedPage(query, InternalHTML::PluginFile(*query.url, nullptr));
        return true;
    }
    if (query.url != nullptr) {
        if (MIMEType::IsPluginData(type)) return ShowGeneratedPage(query, InternalHTML::PluginFile(*query.url, type));
        // A type servers send for anything says nothing: the name may still be a plug-in's.
        const bool generic = *type == 0 || MIMEType::IsOctetStream(type);
        if (generic && PluginClaimsName(query.url))
            return ShowGeneratedPage(query, InternalHTML::PluginFile(*query.url, nullptr));
    }
    return HandOverToDownloadManager(query);
}

bool Document::PluginClaimsName(CURL* url) {
    if (url == nullptr || url->GetURL() == nullptr) return false;
    Str255 file{};
    CURL::GetFile(url->GetURL(), file);
    std::string name(reinterpret_cast<const char*>(file + 1), file[0]);
    if (name.empty()) name = url->GetURL();
    std::string type;
    return GetURLServices().PluginTypeForFileName(name.c_str(), type);
}

bool Document::ShowGeneratedPage(DownloadAcceptQuery& query, std::unique_ptr<LStream> page) {
    if (page == nullptr) return HandOverToDownloadManager(query);
    // The response itself is not needed: the page's element loads the content (from the disk
    // cache where the response left it) as any element of a page does. The page arrives as if
    // the response had brought it, whole, for the document's next tick.
    if (query.download != nullptr) query.download->RemoveListener(this);
    auto data = std::make_unique<CHandleStream>();
    std::string text(size_t(page->GetLength()), '\0');
    page->ReadData(text.data(), SInt64(text.size()));
    data->WriteData(text.data(), SInt64(text.size()));
    mPendingURL = std::make_unique<CURL>(*query.url);
    mPendingContentType = "text/html";
    mPendingCharset = "utf-8";
    mPendingData = std::move(data);
    mFlags |= kDataArrived;
    mPendingFinishFile = 0;
    mPendingFinishDownload = 200;
    query.useCache = true;
    if (query.download != nullptr) Download::Abort(query.download);
    StartIdling();
    return false;
}

bool Document::HandOverToDownloadManager(DownloadAcceptQuery& query) {
    if (query.download != nullptr) query.download->RemoveListener(this);
    const char* type = query.contentType != nullptr ? query.contentType : "";
    const bool live = MIMEType::IsLiveStream(type);
    // The download manager opens its window by its own setting; live streams never open it.
    const bool openWindow = !live;
    const bool removeWhenDone = live || Preferences::sDownloadRemoveEntry != 0;
    const std::string url = query.url != nullptr ? StripUserInfo(*query.url) : std::string();
    if (GetDocumentServices().AddToDownloadManager(url.c_str(), GetPageURL(), openWindow, removeWhenDone, live,
                                                   query.download)) {
        query.useCache = false;
        query.listenerChanged = true;
    } else if (query.download != nullptr) {
        // Nothing took the response over: it is not fetched on into nowhere.
        Download::Abort(query.download);
        BroadcastText(msg_DocumentStatusText, "This file cannot be shown, and downloads are not available.");
    }
    if (mFlags & kDownloadHoldsCount) {
        mFlags &= ~kDownloadHoldsCount;
        DecreaseDownloadCount();
    }
    mFlags &= ~kLoading;
    UpdateBusyState();
    return false;
}

// Content type and charset ------------------------------------------------------------------------

void Document::SetContentType(const char* type, SInt8 rank) {
    if (mContentTypeRank > 0 && mContentTypeRank >= rank) return;
    mContentTypeRank = rank;
    mContentType = type != nullptr ? type : "";
    if (mElementList == nullptr) return;
    const char* text = mContentType.c_str();
    if (MIMEType::IsXHTML(text)) {
        mElementList->SetTagType(kElementTypeXHTML, UInt8(rank));
        SetFlag(kServedAsXHTML, rank != 0);
    } else if (MIMEType::IsXML(text)) {
        mElementList->SetTagType(kElementTypeXML, UInt8(rank));
    } else if (MIMEType::IsHTML(text)) {
        mElementList->SetTagType(kElementTypeHTML, UInt8(rank));
    } else {
        mElementList->SetTagType(kElementTypeText, UInt8(rank));
    }
}

void Document::SetContentType(const char* type, Node* node) {
    if (node == nullptr) return;
    mObjectContentTypes[node] = type != nullptr ? type : "";
}

const char* Document::GetObjectContentType(Node* node) const {
    auto it = mObjectContentTypes.find(node);
    return it != mObjectContentTypes.end() ? it->second.c_str() : nullptr;
}

bool Document::SetCharset(const char* name, SInt8 rank) {
    if (mFlags & kUserChosenEncoding) {
        if (mDecoder != nullptr) mDecoder->StartConverting();
        return true;
    }
    if ((mCharsetRank > 0 && mCharsetRank >= rank) || name == nullptr || *name == 0) return true;

    std::string_view text(name);
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
    text = text.substr(0, text.find(';'));
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);

    const std::string charset(text);
    if (charset.find('=') != std::string::npos || stricmp(charset.c_str(), "none") == 0) return false;
    // A page cannot declare itself UCS-2: its bytes were read to find the declaration.
    if (rank == kRankDocument && (stricmp(charset.c_str(), "ucs-2") == 0 || stricmp(charset.c_str(), "ucs2") == 0))
        return false;

    mCharsetRank = rank;
    mCharset = charset;
    mFlags |= kCharsetKnown;
    if (mDecoder != nullptr) {
        mDecoder->SetInputEncoding(mCharset.c_str());
        mDecoder->StartConverting();
    }
    return true;
}

const char* Document::GetCharset() {
    if (!mCharset.empty()) return mCharset.c_str();
    SInt16 encoding = 0;
    if (mView != nullptr) BroadcastMessage(msg_DocumentAskEncoding, &encoding);
    return UnicodeText::PrefsToEncoding(encoding != 0 ? encoding : UnicodeText::sDefaultEncoding);
}

// Data into the decoder and the parser ------------------------------------------------------------

bool Document::ReceiveData(const char* data, long length, bool final) {
    if (mDecoder == nullptr) return false;
    if (data != nullptr && length > 0) mDecoder->AddData(data, length);
    if (mFlags & kCharsetKnown) return true;
    const char* sniffed = Parser::GetCharset(mDecoder.get());
    if (sniffed == nullptr && !final && (mFlags & kLoading)) return false;  // wait for more bytes
    if (sniffed != nullptr && *sniffed != 0) {
        if (SetCharset(sniffed, kRankDocument)) mFlags |= kCharsetKnown;
        if (!final) return true;
    }
    mDecoder->StartConverting();
    mFlags |= kCharsetKnown;
    return true;
}

void Document::RunParser(Download* download) {
    if (mParser == nullptr) {
        if (mDecoder == nullptr || mElementList == nullptr) return;
        mParser = std::make_unique<Parser>(this, this, mDecoder.get(), mElementList.get(), download, 0, 0, nullptr, 0);
    }
    mParser->NewData();
}

// The heartbeat ---------------------------------------------------------------------------------------

void Document::SpendTime(const EventRecord& event) {
    mDeletedLoaders.clear();
    if (!(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
    bool busy = false;

    if (mPendingURL != nullptr) {
        // The removal of the old page must not drop what arrived for the new one.
        mFlags |= kFileStarted;
        std::unique_ptr<CURL> url = std::move(mPendingURL);
        auto type = std::move(mPendingContentType);
        auto charset = std::move(mPendingCharset);
        auto data = std::move(mPendingData);
        const long finishFile = mPendingFinishFile, finishDownload = mPendingFinishDownload;
        const UInt32 arrived = mFlags & (kDataArrived | kRequestCancelled);
        std::vector<std::string> links = std::move(mPendingLinkHeaders);
        auto defaultStyle = std::move(mPendingDefaultStyle);
        auto refresh = std::move(mPendingRefresh);
        StartFile(url.get());
        for (const std::string& value : links) SetLinkHeader(value.c_str(), nullptr);
        if (defaultStyle) ApplyDefaultStyleHeader(defaultStyle->c_str());
        if (refresh) SetHTTPRefresh(refresh->c_str());
        // What arrived while the old page went follows what came before; an end that came
        // meanwhile stays (dropping it left the page loading for good).
        if (!mPendingContentType) mPendingContentType = std::move(type);
        if (!mPendingCharset) mPendingCharset = std::move(charset);
        if (std::unique_ptr<CHandleStream> later = std::move(mPendingData); later && data) {
            std::string bytes(size_t(later->GetLength()), '\0');
            later->SetMarker(0, streamFrom_Start);
            later->ReadData(bytes.data(), SInt64(bytes.size()));
            data->SetMarker(0, streamFrom_End);
            data->WriteData(bytes.data(), SInt64(bytes.size()));
        } else if (later) {
            data = std::move(later);
        }
        mPendingData = std::move(data);
        if (mPendingFinishFile < 0) mPendingFinishFile = finishFile;
        if (mPendingFinishDownload < 0) mPendingFinishDownload = finishDownload;
        mFlags |= arrived;
        busy = true;
    }
    if (mPendingContentType) {
        SetContentType(mPendingContentType->c_str(), kRankHeader);
        mPendingContentType.reset();
    }
    if (mPendingCharset) {
        SetCharset(mPendingCharset->c_str(), kRankHeader);
        mPendingCharset.reset();
        busy = true;
    }
    if (mFlags & kDataArrived) {
        if (mDecoder == nullptr) return;  // the page has not started: the data waits
        if (mPendingData != nullptr) {
            mPendingData->SetMarker(0, streamFrom_Start);
            mDecoder->AddData(mPendingData.get());
            mPendingData.reset();
        }
        mFlags &= ~kDataArrived;
        ++mDataFeeds;
        if (ReceiveData(nullptr, 0, false)) RunParser(nullptr);
        busy = true;
    }
    if (mFlags & kRequestCancelled) {
        mFlags &= ~kRequestCancelled;
        if (mFlags & kFileStarted) FinishFile(true);
        if (mFlags & kDownloadHoldsCount) {
            mFlags &= ~kDownloadHoldsCount;
            DecreaseDownloadCount();
        }
        mFlags &= ~(kFileStarted | kLoading);
        busy = true;
    }
    if (mPendingFinishFile >= 0) {
        mFlags &= ~kFileStarted;
        const long code = mPendingFinishFile;
        mPendingFinishFile = -1;
        FinishFile(code != 0);
        busy = true;
    }
    if (mPendingFinishDownload >= 0) {
        const long code = mPendingFinishDownload;
        mPendingFinishDownload = -1;
        FinishDownload(code);
        return;
    }
    // An access key a field handed on acts now that the field's key is done with.
    if (const UniChar key = mPendingAccessKey; key != 0) {
        mPendingAccessKey = 0;
        HandleAccessKey(key);
        if (!(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
        busy = true;
    }
    // A page in the background is serviced every 20 ticks, 5 more for each tab of its
    // window, at most every 80: background tabs cost little.
    if (!busy && event.when != 0 && mView != nullptr && !mView->IsViewActive()) {
        const UInt32 interval = UInt32(std::min(20 + 5 * std::max(mView->CountWindowTabs(), 0), 80));
        if (event.when - mLastServiceTick < interval) return;
        mLastServiceTick = event.when;
    }
    // What the script half left for after a run (a document that scripts wrote to after its
    // load is closed here); the busy animation joins the heartbeat later.
    if (GetDocumentScripting().SpendTime(*this)) busy = true;
    if (!(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
    if ((mFlags & kParsing) && (mFlags & kBodySeen) && (mDataFeeds != mFeedsAtLayout || mSettleLayout))
        ScheduleArrivingLayout();
    const UInt32 now = UInt32(TickCount());
    // An open a script asked for, once the script has ended (location.href = ...).
    if (mDelayedOpen != nullptr && mScriptNesting == 0) {
        std::unique_ptr<HistoryDocument> entry = std::move(mDelayedOpen);
        Open(std::move(entry), mDelayedSource, false, false, false, mDelayedReload);
        return;
    }
    if (ExecuteScriptTimer(now)) busy = true;
    if (!(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
    // The anchor bar's next step is due at a tick; -1 means the first tick that comes.
    if (mAnchorStep > 0) {
        if (mAnchorDue == -1) mAnchorDue = SInt32(now);
        if (SInt32(now - UInt32(mAnchorDue)) >= 0) ShowAnchor();
        busy = true;
    }
    if (IsLayoutDue(now)) {
        // The run counts as a load, so the load completes after it, not inside it.
        const bool counted = IncreaseDownloadCount();
        DoLayout(now, false);
        if (counted) DecreaseDownloadCount();
        busy = true;
    }
    // A timed layout still to come keeps the periodical going.
    if (!busy && mLayoutDue == 0) StopIdling();
}

void Document::FinishFile(bool cutShort) {
    // The page's count is released once, however many ends (a cancellation, then the end of
    // the data) reach the document.
    const bool loading = mFlags & kLoading;
    if (mDecoder != nullptr) {
        mDecoder->DataFinished();
        if (ReceiveData(nullptr, 0, true)) RunParser(nullptr);
    }
    if (mParser != nullptr) mParser->DataFinished(cutShort ? 1 : 0);
    if (loading) DecreaseDownloadCount();
    mFlags &= ~kLoading;
    // The page's data is all there: its readyState moved.
    if (loading && (mFlags & kAlive)) InvokeDocumentHandler("onreadystatechange");
    UpdateBusyState();
    // The page is here: the links it offers are fetched in idle time.
    for (std::unique_ptr<Prefetch>& prefetcher : mPrefetchers)
        if (prefetcher != nullptr) prefetcher->StartIdling();
}

void Document::FinishDownload(long) {
    if (mFlags & kLoading) FinishFile(false);
    if (mFlags & kDownloadHoldsCount) {
        mFlags &= ~kDownloadHoldsCount;
        DecreaseDownloadCount();
    }
}

bool Document::IncreaseDownloadCount(bool fromChild) {
    if (mFlags & kBeingRemoved) return false;
    if ((mFlags & kLoadComplete) && !(mFlags & kLoading) && !fromChild) {
        UpdateBusyState();
        return false;
    }
    if (++mLoadCount == 1) {
        // A frame that starts loading holds its parent's load open until it completes.
        if (!IsTopLevel() && mParent != nullptr && !mCountedInParent)
            mCountedInParent = mParent->IncreaseDownloadCount(true);
        if (mParent != nullptr && mFrameElement != nullptr && !mCountedInFrameset) {
            mCountedInFrameset = true;
            mParent->FrameStartedLoading(mFrameElement);
        }
        if (IsTopLevel()) BroadcastMessage(msg_DocumentLoadState);
        if (fromChild) mCountedForChild = true;
    }
    UpdateBusyState();
    return true;
}

void Document::DecreaseDownloadCount() {
    if (mFlags & kBeingRemoved) return;
    if ((mFlags & kLoading) || !(mFlags & kLoadComplete) || mCountedForChild) {
        if (mLoadCount > 0) --mLoadCount;
        // Only the pending layout is left (a frame, a sheet or a script ended last): a timed
        // one runs on the next tick rather than hold the page's load for the rest of its delay.
        if (mLayoutHoldsCount && mLoadCount == 1 && mLayoutDue > 1) mLayoutDue = 1;
        // A count held only by a layout that has run already is not waited for.
        if (mLayoutHoldsCount && mLoadCount == 1 && mLayoutDue == 0 && !mPartialLayouts) {
            mLayoutHoldsCount = false;
            mLoadCount = 0;
        }
        if (mLoadCount == 0) {
            OnLoad();
            if (IsTopLevel()) BroadcastMessage(msg_DocumentLoadState);
        }
    } else if (mLoadCount > 0) {
        --mLoadCount;
    }
    UpdateBusyState();
}

void Document::OnLoad() {
    const bool firstCompletion = !(mFlags & kLoadComplete);
    if (mFlags & kLoadComplete) {
        // Only a frame that reopened the complete page completes it again, without its
        // first completion's work.
        if (!mCountedForChild) return;
    } else {
        mFlags |= kLoadComplete;
        // A refresh the page asked for counts from its due time, or fires right after the load.
        if (mRefreshTimer != nullptr) mRefreshTimer->StartIdling();
        mFlags &= ~kUserChoseStyleSheet;
        ConfigureFileChecker();
    }
    mCountedForChild = false;
    if (!IsTopLevel()) {
        // A frame's or an iframe's page moves to its fragment in its own view, as a tab's
        // page does when its view hears the load is complete.
        GoToPendingScroll();
        mPendingScroll = 0;
        ReleaseParentCount();
    } else if (mView != nullptr) {
        mView->FinishLoading();
        if (Preferences::sSaveAllWindows && sSaveWindowSession) sSaveWindowSession();
        if (sRefreshFilesWindow) sRefreshFilesWindow(*this);
    }
    // The page's onload (the body's or the frameset's, on the window), once: a frame a
    // script put in the complete page completes it again, but the page loaded only once.
    if (firstCompletion) CallWindowEventHandler(kAttrOnload);
    if (firstCompletion && Preferences::sFormSpecialAutoFill && sFillInForms) sFillInForms(*this);
}

void Document::ReleaseParentCount() {
    if (mCountedInFrameset) {
        mCountedInFrameset = false;
        if (mParent != nullptr && mFrameElement != nullptr) mParent->FrameFinishedLoading(mFrameElement);
    }
    if (!mCountedInParent) return;
    mCountedInParent = false;
    if (mParent != nullptr) mParent->DecreaseDownloadCount();
}

// Parser and external-file messages -----------------------------------------------------------------

bool Document::ProcessParserMessage(MessageT message) {
    switch (message) {
        case msg_ParseCreated:
            mFlags |= kParsing;
            mFlags &= ~(kBodySeen | kHeadComplete);
            mParseHoldsCount = IncreaseDownloadCount();
            return true;
        case msg_ParseFinished:
            mFlags &= ~(kUserChosenEncoding | kParsing);
            if (!(mFlags & (kBeingRemoved | kStoppingForNewLoad))) {
                if (mView != nullptr) mView->UpdateErrorReport();
                mOpenTableWeight = 0;
                // The frames load while the parse still holds the page's count, so the page
                // completes after them.
                if (mHasFrameset) CreateFrameset(false);
                // Deferred script files likewise: the page's load ends after they have run.
                LoadDeferredScripts();
                GetDocumentScripting().ParseFinished(*this);
                // Forced: the page is laid out on the next tick, whatever is still loading.
                mContentPending = true;
                ScheduleLayout(true, nullptr);
                mPendingScroll = mPendingScroll < 0 ? -mPendingScroll : 0x7FFFFFFF;
            }
            if (mParseHoldsCount) {
                mParseHoldsCount = false;
                DecreaseDownloadCount();
            }
            return true;
        // What has come is laid out from the heartbeat once the body is there: it may have
        // stopped meanwhile, with all the page's text in and the parse still going.
        case msg_ParseContentStarted:
            mFlags |= kBodySeen | kHeadComplete;
            StartIdling();
            return true;
        case msg_ParseBodyMade:
            mFlags |= kBodySeen | kHeadComplete;
            StartIdling();
            // The head is over: the site's own icon unless a link element named one.
            if (!mHasFrameset) SetFavIcon(nullptr);
            if (!(mFlags & kBeingRemoved) && mPreferredTitle) ActivateAlternateStyleSheet(AsUniChar(*mPreferredTitle));
            return true;
        case msg_ParseSuspendFailed: mFlags &= ~kSuspendedByLoader; return true;
        case msg_ParseThreadRunning: ProcessPendingLink(); return true;
        case msg_ParseFramesetStarted:
            if (!mHasFrameset && !(mFlags & kBodySeen)) SetFavIcon(nullptr);
            mHasFrameset = true;
            return true;
        case 70003:
        case msg_ParseBodyTagHandled: return true;
        default: return false;
    }
}

void Document::SuspendParser() {
    if (IncreaseDownloadCount()) ++mLoaderCounts;
    if (mParser != nullptr && mParser->GetThread() != nullptr) mParser->GetThread()->Suspend();
}

void Document::ResumeParser() {
    if (mParser != nullptr && mParser->GetThread() != nullptr) mParser->GetThread()->Resume(0);
    if (mLoaderCounts > 0) {
        --mLoaderCounts;
        DecreaseDownloadCount();
    }
}

bool Document::ProcessExternalFileLoaderMessage(MessageT message, void* data) {
    if (message < 76000 || message > 76100) return false;
    switch (message) {
        case msg_ExternalFilePlaced:
            mFlags |= kSuspendedByLoader;
            SuspendParser();
            break;
        case msg_ExternalFileStopped: ResumeParser(); break;
        case msg_ExternalFileFinished: {
            const auto* finished = static_cast<const ExternalFileFinished*>(data);
            ProcessExternalFile(*finished);
            ResumeParser();
            break;
        }
        default: break;
    }
    return true;
}

// External files ----------------------------------------------------------------------------------

void Document::ReportFileTooLarge(const char* url, long limit) {
    const std::string text = std::string(url != nullptr ? url : "") + " (" + std::to_string(limit >> 20) + " MB)";
    constexpr unsigned char kMarkupError = 17;  // as the parser's errors
    AddError(mDocumentID, kMarkupError, 0, 0, kReportFileTooLarge, 0, 0, text.c_str(), long(text.size()));
    const std::string status = "Cut at " + std::to_string(limit >> 20) + " MB: " + (url != nullptr ? url : "");
    BroadcastText(msg_DocumentStatusText, status.c_str());
}

void Document::LoadExternalFile(const char* url, const char* referrer, UInt16 kind, Node* node, CSS2Parser* ownerParser,
                                UInt8 disabled, const UniChar* title, bool asynchronous, const char* charset) {
    if (url == nullptr || *url == 0) return;
    if (IsPrinting() && kind != kExternalObjectType && kind != kExternalScript) {
        // A printing copy takes a sheet (a linked one, now for print, or one it imports) from
        // the bytes the page loaded, at once: it is printed before any load could come back.
        if (const auto kept = mExternalFileBytes.find(url); kept != mExternalFileBytes.end()) {
            CHandleStream data;
            if (!kept->second.empty()) data.WriteData(kept->second.data(), SInt64(kept->second.size()));
            data.SetMarker(0, streamFrom_Start);
            AddStyleSheet(&data, short(kind), url, charset, ownerParser, 0, 1, node, disabled != 0, title);
            return;
        }
    }
    PageExternalFile& file = mExternalFiles.emplace_back();
    file.kind = kind;
    file.url = url;
    const char* page = GetPageURL();
    file.referrer = referrer != nullptr ? referrer : (page != nullptr ? page : "");
    file.node = node;
    file.ownerParser = ownerParser;
    file.disabled = disabled;
    file.title = ToU16String(title);
    const long index = long(mExternalFiles.size()) - 1;
    file.loader = std::make_unique<ExternalFileLoader>(this, url, file.referrer.c_str(), index,
                                                       kind == kExternalObjectType, asynchronous, charset);
    mExternalFileURLs.push_back(url);
    // Start may answer at once (a synchronous load, a refused request): the record is complete by then.
    mExternalFiles[size_t(index)].loader->Start();
}

bool Document::ProcessExternalFile(const ExternalFileFinished& finished) {
    if (finished.index < 0 || size_t(finished.index) >= mExternalFiles.size()) return false;
    PageExternalFile& file = mExternalFiles[size_t(finished.index)];
    if (file.arrived) return false;
    file.arrived = true;
    file.failed = finished.failed;
    if (finished.tooLarge) ReportFileTooLarge(finished.url, ExternalFileLoader::kMaxBytes);
    file.data = finished.data;
    file.contentType = finished.contentType != nullptr ? finished.contentType : "";
    file.charset = finished.charset != nullptr ? finished.charset : "";
    ++mExternalAnswers;
    ApplyExternalFilesIfComplete();
    return true;
}

void Document::ApplyExternalFilesIfComplete() {
    if (mExternalFiles.empty() || mExternalAnswers < long(mExternalFiles.size())) return;

    // The whole batch is in: apply it in request order; new requests start a new batch.
    std::vector<PageExternalFile> batch = std::move(mExternalFiles);
    mExternalFiles.clear();
    mExternalAnswers = 0;
    bool sheets = false;
    for (PageExternalFile& record : batch) {
        if (record.kind != kExternalObjectType && record.data != nullptr && !record.failed) {
            // Kept as they came, for a page saved with its files.
            std::string& bytes = mExternalFileBytes[record.url];
            bytes.resize(size_t(record.data->GetLength()));
            record.data->SetMarker(0, streamFrom_Start);
            if (!bytes.empty()) record.data->ReadData(bytes.data(), SInt64(bytes.size()));
        }
        if (record.kind == kExternalObjectType) {
            SetContentType(record.failed ? "invalid" : record.contentType.c_str(), record.node);
        } else if (record.kind == kExternalScript) {
            DeliverScript(record);
        } else if (record.data != nullptr && !record.failed) {
            record.data->SetMarker(0, streamFrom_Start);
            sheets = true;
            AddStyleSheet(record.data, short(record.kind), record.url.c_str(),
                          record.charset.empty() ? nullptr : record.charset.c_str(), record.ownerParser, 0, 1,
                          record.node, record.disabled != 0, record.title.empty() ? nullptr : AsUniChar(record.title));
        }
    }
    // Elements styled before the sheets came are styled again before the next layout.
    if (sheets && GetBodyNode() != nullptr) ReflowCSS(false);
    // The loaders are still delivering this answer: they go on the next tick.
    for (PageExternalFile& record : batch) {
        if (record.loader != nullptr) {
            record.loader->RemoveListener(this);
            mDeletedLoaders.push_back(std::move(record.loader));
        }
    }
    StartIdling();
}

// The text of an external script goes to its element, which runs it (a failed load, or one
// that brought nothing, only ends the wait: the page goes on without it).
void Document::DeliverScript(PageExternalFile& record) {
    if (record.node == nullptr || !record.node->IsElement() || record.node->GetTag() != kTagScript) return;
    auto* script = static_cast<NodeScript*>(record.node);
    if (record.failed || record.data == nullptr) {
        script->SetLoadEnded(true);
        GetDocumentScripting().ScriptElementLoaded(*this, script, true);
        return;
    }
    UnicodeText text(false);
    record.data->SetMarker(0, streamFrom_Start);
    text.AddData(record.data);
    const char* charset = !record.charset.empty() ? record.charset.c_str() : GetCharset();
    text.SetInputEncoding(charset != nullptr && *charset != 0 ? charset : "iso-8859-1");
    text.StartConverting();
    text.DataFinished();
    static const UniChar kNothing = 0;
    // The element runs it and then tells its listeners (ScriptFileRan).
    script->SetScriptData(text.mText != nullptr ? text.mText : &kNothing, text.mTextLength);
}

void Document::ScriptFileRan(Node* script) {
    // Script loaders wait for this to go on.
    if (IsAlive()) GetDocumentScripting().ScriptElementLoaded(*this, script, false);
}

void Document::RemoveExternalFileLoader() {
    mDeferredScripts.clear();
    std::vector<PageExternalFile> batch = std::move(mExternalFiles);
    mExternalFiles.clear();
    mExternalAnswers = 0;
    for (PageExternalFile& record : batch) {
        if (record.loader != nullptr) record.loader->RemoveListener(this);
    }
}

// Text written by a script after the load ------------------------------------------------------------

void Document::LoadWrittenPage(const char* type, const std::u16string& text) {
    if (!(mFlags & kAlive) || (mFlags & kBeingRemoved)) return;
    // What a script wrote is that script's page: it keeps the origin.
    mKeepOriginForNextPage = true;
    // The page arrives as a download of the same URL would: UTF-8 bytes of the written text.
    CURL address(mURL);
    char* bytes = UnicodeText::UnicodeToUTF8(reinterpret_cast<const UniChar*>(text.c_str()), long(text.size()));
    const std::string body = bytes != nullptr ? bytes : "";
    std::free(bytes);
    ListenToMessage(msg_DownloadBeginData, &address);
    ListenToMessage(msg_DownloadMIMEType, const_cast<char*>(type != nullptr && *type != 0 ? type : "text/html"));
    ListenToMessage(msg_DownloadCharset, const_cast<char*>("utf-8"));
    DownloadBuffer block{body.data(), long(body.size()), 0};
    if (!body.empty()) ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    ListenToMessage(msg_DownloadEndData, &end);
    ListenToMessage(msg_DownloadGone, &status);
}
