#pragma once

// The saved state of one filled-in form: its action, method and name and one element per
// control. Back/forward entries carry one per form of the page, and the saved form contents
// keep them per page address. Outside memory a form is one flat record, the same for the
// window-session file and the saved form contents:
//
//   form:    action FFFF method FFFF name FFFE, then per element a 32-bit big-endian length
//            and the element's record, to the end of the record (there is no count).
//   element: name FFFF value FFFF type FFFF content FFFE
//
// Every string is written as big-endian UTF-16 code units without a terminator. A reader
// takes the end marker in either byte order (FFFE or FEFF), as older writers swapped it.

#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HistoryFormElement {
public:
    HistoryFormElement() = default;
    virtual ~HistoryFormElement();

    void SetName(std::u16string_view name) { mName = name; }
    void SetValue(std::u16string_view value) { mValue = value; }
    void SetType(std::u16string_view type) { mType = type; }
    void SetContent(std::u16string content) { mContent = std::move(content); }
    const std::u16string& GetName() const { return mName; }
    const std::u16string& GetValue() const { return mValue; }
    const std::u16string& GetType() const { return mType; }
    const std::u16string& GetContent() const { return mContent; }

    std::unique_ptr<HistoryFormElement> Clone() const;

    // The flat element record.
    std::string GetFlatData() const;
    // Reads fields up to the first end marker; a record without one keeps what it gave.
    void SetFlatData(std::string_view data);

    friend bool operator==(const HistoryFormElement& a, const HistoryFormElement& b) {
        return a.mName == b.mName && a.mValue == b.mValue && a.mType == b.mType && a.mContent == b.mContent;
    }

private:
    std::u16string mName;
    std::u16string mValue;
    std::u16string mType;
    std::u16string mContent;
};

class HistoryForm {
public:
    HistoryForm() = default;
    HistoryForm(std::u16string_view action, std::u16string_view method, std::u16string_view name);
    virtual ~HistoryForm();

    void SetAction(std::u16string_view action) { mAction = action; }
    void SetMethod(std::u16string_view method) { mMethod = method; }
    void SetName(std::u16string_view name) { mName = name; }
    const std::u16string& GetAction() const { return mAction; }
    const std::u16string& GetMethod() const { return mMethod; }
    const std::u16string& GetName() const { return mName; }

    // Takes ownership; null does nothing.
    void AddFormElement(std::unique_ptr<HistoryFormElement> element);
    SInt32 CountFormElements() const { return SInt32(mElements.size()); }
    // A copy of the n-th (1-based) element, or null.
    std::unique_ptr<HistoryFormElement> GetFormElement(SInt32 n) const;
    const HistoryFormElement* GetFormElementPtr(SInt32 n) const;

    std::unique_ptr<HistoryForm> Clone() const;

    // The flat form record.
    std::string GetFlatData() const;
    // Reads a flat record, replacing the elements. Data without an end marker after the
    // header changes nothing beyond the strings it gave; an element record that would run
    // past the data ends the reading, keeping the elements before it.
    void SetFlatData(std::string_view data);

    friend bool operator==(const HistoryForm& a, const HistoryForm& b);

private:
    std::u16string mAction;
    std::u16string mMethod;
    std::u16string mName;
    std::vector<std::unique_ptr<HistoryFormElement>> mElements;
};
