#pragma once

// FormDataList: the contents of forms the user saved, per page URL, so that a page's forms can
// be filled in again. Form k of a page goes to slot k (1 to 16). Pages whose addresses differ
// only in their query share their saved forms.
//
// The list is kept across runs as one packed block, which lives in the keychain (through
// Preferences::sFormSpecialData), never in a plain file:
//   u32 big-endian  U, the unpacked length (at most kMaxUnpacked; a larger one is damage)
//   rest            the unpacked data as a raw deflate stream
// Unpacked, per URL with forms, in URL order: u32 form count N, the URL and a NUL, then N
// times a u32 record length and the form's flat record (HistoryForm).
//
// Password fields are never kept: a form's password elements are dropped when it is added,
// also when an older block that held them is read.

#include "document/controller/HistoryForm.h"
#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FormDataList {
public:
    static constexpr SInt32 kSlots = 16;
    static constexpr UInt32 kMaxUnpacked = 64u << 20;

    FormDataList();
    virtual ~FormDataList();
    FormDataList(const FormDataList&) = delete;
    FormDataList& operator=(const FormDataList&) = delete;

    // Takes ownership. An existing slot's form is replaced; the slot right after the last form
    // appends; a new URL starts only with slot 1. Any other slot deletes the form.
    void Add(std::string_view url, SInt32 slot, std::unique_ptr<HistoryForm> form);
    SInt32 Count(std::string_view url) const;
    const HistoryForm* GetForm(std::string_view url, SInt32 slot) const;
    const HistoryForm* Get(std::string_view url, SInt32 slot) const { return GetForm(url, slot); }
    // The URL's forms, or null.
    const std::vector<std::unique_ptr<HistoryForm>>* GetForms(std::string_view url) const;
    // Stored URLs, 1-based.
    SInt32 CountURLs() const { return SInt32(mURLs.size()); }
    const std::string* GetURL(SInt32 position) const;
    void SetURL(SInt32 position, std::string_view url);
    void Remove(SInt32 position);
    void RemoveAll();

    // The packed block; empty when there is nothing to keep.
    std::string GetFlatData() const;
    // Replaces the list with a packed block's contents. Nothing changes for a block shorter
    // than 5 bytes, a declared size beyond kMaxUnpacked, or one from which nothing unpacks.
    void SetFlatData(std::string_view data);

    // The one list of the program, read from the keychain on first use.
    static FormDataList& GetSavedForms();
    // Packs the list into the settings store and writes it to the keychain; false when the
    // keychain refused it (the data then stays marked changed).
    static bool SaveSavedForms();

private:
    SInt32 Find(std::string_view url) const;  // 0-based position or -1

    std::vector<std::string> mURLs;
    std::vector<std::vector<std::unique_ptr<HistoryForm>>> mForms;  // at the same positions
};
