/*
 * Holds saved form contents in two vectors that run in step, one of page URLs and one of form
 * lists, and converts them to and from a single packed block. Lookups by URL go through Find, so
 * Add, Count and GetForms agree on which stored page a URL belongs to. Reading a block replays its
 * records through Add, which puts them under the same slot and password rules as freshly saved
 * forms. GetSavedForms fills the shared list once, and SaveSavedForms packs that same list again.
 */
#include "userdata/forms/FormDataList.h"

#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/services/RawDeflate.h"
#include "platform/toolbox/Endian.h"

namespace {

// The caller must make sure that four bytes exist from at onward. The casts through UInt8 keep
// bytes of 0x80 and above from being sign-extended into the higher bits.
UInt32 BigEndian32(std::string_view data, size_t at) {
    return (UInt32(UInt8(data[at])) << 24) | (UInt32(UInt8(data[at + 1])) << 16) | (UInt32(UInt8(data[at + 2])) << 8) |
           UInt32(UInt8(data[at + 3]));
}

// The form without its password elements.
std::unique_ptr<HistoryForm> WithoutPasswords(std::unique_ptr<HistoryForm> form) {
    bool hasPassword = false;
    for (SInt32 i = 1; i <= form->CountFormElements(); ++i)
        if (urltext::EqualsIC(urltext::ToUTF8(form->GetFormElementPtr(i)->GetType()), "password")) hasPassword = true;
    if (!hasPassword) return form;
    // Action, method and name are carried over, and the remaining elements follow in their old
    // order.
    auto kept = std::make_unique<HistoryForm>(form->GetAction(), form->GetMethod(), form->GetName());
    for (SInt32 i = 1; i <= form->CountFormElements(); ++i)
        if (!urltext::EqualsIC(urltext::ToUTF8(form->GetFormElementPtr(i)->GetType()), "password"))
            kept->AddFormElement(form->GetFormElement(i));
    return kept;
}

}  // namespace

FormDataList::FormDataList() = default;
FormDataList::~FormDataList() { RemoveAll(); }

// An exact match anywhere in the list wins before a match by query is tried. For "page?a=1" the
// second pass looks for "page?", so a stored "page?b=2" matches but a stored "page" does not.
SInt32 FormDataList::Find(std::string_view url) const {
    if (url.empty()) return -1;
    for (size_t i = 0; i < mURLs.size(); ++i)
        if (mURLs[i] == url) return SInt32(i);
    // Pages that differ only in their query share their forms.
    const size_t question = url.find('?');
    if (question == std::string_view::npos) return -1;
    const std::string_view prefix = url.substr(0, question + 1);
    for (size_t i = 0; i < mURLs.size(); ++i)
        if (std::string_view(mURLs[i]).starts_with(prefix)) return SInt32(i);
    return -1;
}

void FormDataList::Add(std::string_view url, SInt32 slot, std::unique_ptr<HistoryForm> form) {
    if (!form) return;
    form = WithoutPasswords(std::move(form));
    // Find may answer with a sibling that differs in its query; the forms then go to that entry,
    // and its stored URL stays as it was.
    const SInt32 position = Find(url);
    if (position >= 0) {
        auto& forms = mForms[size_t(position)];
        if (slot < 1 || slot > kSlots) return;  // the form is deleted
        // Slots stay without gaps, so form k sits at index k - 1. With two forms stored, slot 2
        // replaces, slot 3 appends and slot 4 is dropped.
        if (size_t(slot) <= forms.size())
            forms[size_t(slot - 1)] = std::move(form);
        else if (size_t(slot) == forms.size() + 1)
            forms.push_back(std::move(form));
        return;
    }
    if (slot != 1 || url.empty()) return;
    mURLs.emplace_back(url);
    mForms.emplace_back();
    mForms.back().push_back(std::move(form));
}

SInt32 FormDataList::Count(std::string_view url) const {
    const SInt32 position = Find(url);
    return position < 0 ? 0 : SInt32(mForms[size_t(position)].size());
}

const HistoryForm* FormDataList::GetForm(std::string_view url, SInt32 slot) const {
    const auto* forms = GetForms(url);
    if (!forms || slot < 1 || size_t(slot) > forms->size()) return nullptr;
    return (*forms)[size_t(slot - 1)].get();
}

// The pointer leads into mForms, so adding a new URL or removing one can invalidate it.
const std::vector<std::unique_ptr<HistoryForm>>* FormDataList::GetForms(std::string_view url) const {
    const SInt32 position = Find(url);
    return position < 0 ? nullptr : &mForms[size_t(position)];
}

const std::string* FormDataList::GetURL(SInt32 position) const {
    if (position < 1 || size_t(position) > mURLs.size()) return nullptr;
    return &mURLs[size_t(position - 1)];
}

void FormDataList::SetURL(SInt32 position, std::string_view url) {
    if (position >= 1 && size_t(position) <= mURLs.size()) mURLs[size_t(position - 1)] = url;
}

void FormDataList::Remove(SInt32 position) {
    if (position < 1 || size_t(position) > mURLs.size()) return;
    // Both vectors lose the same index, or the later URLs would point at the wrong forms.
    mURLs.erase(mURLs.begin() + (position - 1));
    mForms.erase(mForms.begin() + (position - 1));
}

void FormDataList::RemoveAll() {
    mURLs.clear();
    mForms.clear();
}

std::string FormDataList::GetFlatData() const {
    std::string unpacked;
    for (size_t i = 0; i < mURLs.size(); ++i) {
        // The records are collected first because their count is written ahead of them and must
        // leave out forms with empty flat data.
        std::vector<std::string> records;
        for (const auto& form : mForms[i]) {
            std::string record = form->GetFlatData();
            if (!record.empty()) records.push_back(std::move(record));
        }
        if (records.empty() || mURLs[i].empty()) continue;
        AppendBigEndian32(unpacked, UInt32(records.size()));
        unpacked += mURLs[i];
        unpacked += '\0';
        for (const std::string& record : records) {
            AppendBigEndian32(unpacked, UInt32(record.size()));
            unpacked += record;
        }
    }
    if (unpacked.empty() || unpacked.size() > kMaxUnpacked) return {};
    std::string packed;
    if (!RawDeflate(unpacked, packed) || packed.empty()) return {};
    std::string block;
    AppendBigEndian32(block, UInt32(unpacked.size()));
    return block + packed;
}

void FormDataList::SetFlatData(std::string_view data) {
    // Four bytes of length and at least one byte of stream are needed.
    if (data.size() < 5) return;
    const UInt32 declared = BigEndian32(data, 0);
    if (declared > kMaxUnpacked) return;  // no writer makes a block this large: damage, and nothing is replaced
    std::string unpacked;
    (void)RawInflate(data.substr(4), declared, unpacked);  // a cut stream still gives its start
    if (unpacked.empty()) return;
    RemoveAll();
    size_t at = 0;
    while (at < unpacked.size()) {
        if (unpacked.size() - at < 4) break;
        UInt32 count = BigEndian32(unpacked, at);
        at += 4;
        const size_t nul = unpacked.find('\0', at);
        const std::string url = unpacked.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
        at = nul == std::string::npos ? unpacked.size() : nul + 1;
        SInt32 slot = 1;
        // Since at never passes the end, the unsigned subtraction cannot wrap. A count larger than
        // the data holds ends here once fewer than four bytes remain.
        while (count > 0 && unpacked.size() - at >= 4) {
            const UInt32 length = BigEndian32(unpacked, at);
            at += 4;
            if (length > 0 && length <= unpacked.size() - at) {
                auto form = std::make_unique<HistoryForm>();
                form->SetFlatData(std::string_view(unpacked).substr(at, length));
                Add(url, slot++, std::move(form));
                at += length;
            }
            --count;
        }
    }
}

FormDataList& FormDataList::GetSavedForms() {
    static FormDataList sList;
    static bool sLoaded = false;
    if (!sLoaded) {
        // Set before loading, so the keychain is asked only once per run, even if that load fails.
        sLoaded = true;
        (void)Preferences::FormSpecialDataLoad();
        sList.SetFlatData(Preferences::sFormSpecialData);
    }
    return sList;
}

bool FormDataList::SaveSavedForms() {
    // Going through GetSavedForms loads the stored list first if nothing has used it yet, so a
    // save does not pack a list that was never read.
    Preferences::sFormSpecialData = GetSavedForms().GetFlatData();
    Preferences::sFormSpecialDataDirty = 1;
    (void)Preferences::FormSpecialDataSave();
    // The flag was raised just before the save, so finding it at 0 means that the save cleared it.
    return Preferences::sFormSpecialDataDirty == 0;
}
