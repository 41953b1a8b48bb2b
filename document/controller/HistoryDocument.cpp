/*
 * Builds, copies and looks into history entries. The setters turn missing input into a fixed
 * default or an absent value, so the getters can answer null for what was never given. Children
 * and forms are held by unique pointers, which makes Clone recursive and makes lookups hand out
 * either a fresh copy or a borrowed pointer.
 */
#include "document/controller/HistoryDocument.h"

#include <cstring>

HistoryDocument::HistoryDocument(const char* url, std::u16string_view title, const char* referer, const char* postData,
                                 long postLength, SInt64 date, SInt32 scrollX, SInt32 scrollY, const FSSpec* webArchive)
    : mDate(date), mScrollX(scrollX), mScrollY(scrollY), mTitle(title) {
    SetURL(url);
    if (referer) SetReferer(referer, -1);
    if (postData) mURL.SetPost(postData, postLength);
    SetWebArchive(webArchive);
}

HistoryDocument::~HistoryDocument() = default;

std::unique_ptr<HistoryDocument> HistoryDocument::Clone() const {
    // The initiator, mRestorable, mForNobody and mUserClick are not carried over: the copy has
    // their defaults, whatever this entry holds.
    auto copy = std::make_unique<HistoryDocument>(mURL);
    copy->mReferer = mReferer;
    copy->mTitle = mTitle;
    copy->mWebArchive = mWebArchive;
    copy->mDate = mDate;
    copy->mScrollX = mScrollX;
    copy->mScrollY = mScrollY;
    for (const auto& child : mChildren) copy->mChildren.push_back(child->Clone());
    for (const auto& form : mForms) copy->mForms.push_back(form->Clone());
    return copy;
}

void HistoryDocument::SetURL(const char* text, long length) {
    // A negative length also gives "about:blank", unlike in SetReferer, where it means the whole
    // text.
    if (!text || !*text || length < 0)
        mURL.SetURL("about:blank", 0L);
    else
        mURL.SetURL(text, length);
}

void HistoryDocument::SetReferer(const char* text, long length) {
    if (!text || length == 0)
        mReferer.reset();
    else if (length < 0)
        mReferer = std::string(text);
    else
        mReferer = std::string(text, strnlen(text, size_t(length)));
}

void HistoryDocument::SetWebArchive(const FSSpec* archive) {
    if (archive)
        mWebArchive = *archive;
    else
        mWebArchive.reset();
}

void HistoryDocument::AddChild(std::unique_ptr<HistoryDocument> child) {
    if (child) mChildren.push_back(std::move(child));
}

void HistoryDocument::AddForm(std::unique_ptr<HistoryForm> form) {
    if (form) mForms.push_back(std::move(form));
}

std::unique_ptr<HistoryDocument> HistoryDocument::GetChild(SInt16 n) const {
    const HistoryDocument* child = GetChildPtr(n);
    return child ? child->Clone() : nullptr;
}

std::unique_ptr<HistoryForm> HistoryDocument::GetForm(SInt16 n) const {
    if (n < 1 || size_t(n) > mForms.size()) return nullptr;
    return mForms[size_t(n - 1)]->Clone();
}

HistoryDocument* HistoryDocument::GetChildPtr(SInt16 n) const {
    // With two children, 1 and 2 are valid while 0 and 3 give null. The pointer stays owned by
    // this entry and dies with RemoveChildren.
    if (n < 1 || size_t(n) > mChildren.size()) return nullptr;
    return mChildren[size_t(n - 1)].get();
}
