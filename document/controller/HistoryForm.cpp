/*
 * Turns saved forms into flat byte records and back. Writing appends each string as code units,
 * with a mark after it; reading sends both the form header and each element record through
 * ScanFields, which cuts at the same marks. Element records sit behind a byte length, so
 * SetFlatData can step from one to the next without looking inside. The field order in the writers
 * and in the readers' pointer arrays must stay the same.
 */
#include "document/controller/HistoryForm.h"

#include "platform/toolbox/Endian.h"

namespace {

// U+FFFF and U+FFFE are Unicode noncharacters, so they can stand between strings of ordinary text.
constexpr UInt16 kSeparator = 0xFFFF;
constexpr UInt16 kEndMarker = 0xFFFE;
constexpr UInt16 kSwappedEndMarker = 0xFEFF;

void AppendUnit(std::string& out, UInt16 unit) {
    // High byte first on every machine: 0x0041 is written as 00 41.
    out.push_back(char(unit >> 8));
    out.push_back(char(unit & 0xFF));
}

void AppendUnits(std::string& out, std::u16string_view text) {
    for (char16_t unit : text) AppendUnit(out, UInt16(unit));
}

UInt16 UnitAt(std::string_view data, size_t unit) {
    // The index counts code units, so unit 3 is bytes 6 and 7, and the caller keeps it below half
    // the size. The UInt8 casts stop a byte such as 0xFF from being sign-extended.
    return UInt16((UInt8(data[2 * unit]) << 8) | UInt8(data[2 * unit + 1]));
}

// Splits the record's leading fields at separators up to the first end marker. Answers the
// number of code units consumed (the end marker included), or 0 when no end marker came, in
// which case the fields found so far are still given.
size_t ScanFields(std::string_view data, std::u16string* fields[], size_t fieldCount) {
    // An odd last byte is left out.
    const size_t units = data.size() / 2;
    size_t field = 0;
    std::u16string current;
    for (size_t i = 0; i < units; ++i) {
        const UInt16 unit = UnitAt(data, i);
        const bool end = unit == kEndMarker || unit == kSwappedEndMarker;
        if (unit == kSeparator || end) {
            // Surplus fields are counted but dropped, and fields the record does not reach keep
            // their old text. Text after the last mark is not stored when no end marker follows.
            if (field < fieldCount) *fields[field] = current;
            ++field;
            current.clear();
            // For "a" FFFF "b" FFFE the end marker is unit 3, so the answer is 4.
            if (end) return i + 1;
            continue;
        }
        current.push_back(char16_t(unit));
    }
    return 0;
}

}  // namespace

HistoryFormElement::~HistoryFormElement() = default;

std::unique_ptr<HistoryFormElement> HistoryFormElement::Clone() const {
    return std::make_unique<HistoryFormElement>(*this);
}

std::string HistoryFormElement::GetFlatData() const {
    std::string out;
    // Two bytes for each code unit, plus 8 for the three separators and the end marker.
    out.reserve(2 * (mName.size() + mValue.size() + mType.size() + mContent.size()) + 8);
    AppendUnits(out, mName);
    AppendUnit(out, kSeparator);
    AppendUnits(out, mValue);
    AppendUnit(out, kSeparator);
    AppendUnits(out, mType);
    AppendUnit(out, kSeparator);
    AppendUnits(out, mContent);
    AppendUnit(out, kEndMarker);
    return out;
}

void HistoryFormElement::SetFlatData(std::string_view data) {
    std::u16string* fields[] = {&mName, &mValue, &mType, &mContent};
    (void)ScanFields(data, fields, 4);
}

HistoryForm::HistoryForm(std::u16string_view action, std::u16string_view method, std::u16string_view name)
    : mAction(action), mMethod(method), mName(name) {}

HistoryForm::~HistoryForm() = default;

void HistoryForm::AddFormElement(std::unique_ptr<HistoryFormElement> element) {
    if (element) mElements.push_back(std::move(element));
}

std::unique_ptr<HistoryFormElement> HistoryForm::GetFormElement(SInt32 n) const {
    const HistoryFormElement* element = GetFormElementPtr(n);
    return element ? element->Clone() : nullptr;
}

const HistoryFormElement* HistoryForm::GetFormElementPtr(SInt32 n) const {
    // The pointer is borrowed: SetFlatData on this form replaces the elements and leaves it
    // dangling.
    if (n < 1 || size_t(n) > mElements.size()) return nullptr;
    return mElements[size_t(n - 1)].get();
}

std::unique_ptr<HistoryForm> HistoryForm::Clone() const {
    auto copy = std::make_unique<HistoryForm>(mAction, mMethod, mName);
    for (const auto& element : mElements) copy->mElements.push_back(element->Clone());
    return copy;
}

std::string HistoryForm::GetFlatData() const {
    std::string out;
    AppendUnits(out, mAction);
    AppendUnit(out, kSeparator);
    AppendUnits(out, mMethod);
    AppendUnit(out, kSeparator);
    AppendUnits(out, mName);
    AppendUnit(out, kEndMarker);
    for (const auto& element : mElements) {
        const std::string record = element->GetFlatData();
        // The length is in bytes, not code units. An element with the name "a" and nothing else
        // has one letter and four marks, so 10 bytes, written as 00 00 00 0A.
        AppendBigEndian32(out, UInt32(record.size()));
        out += record;
    }
    return out;
}

void HistoryForm::SetFlatData(std::string_view data) {
    if (data.size() < 2) return;
    std::u16string* fields[] = {&mAction, &mMethod, &mName};
    const size_t headerUnits = ScanFields(data, fields, 3);
    // Leaving before the clear keeps the old elements when the header has no end marker.
    if (headerUnits == 0) return;
    mElements.clear();
    // From code units to bytes: three empty strings make a header of three marks, so the first
    // length is at byte 6.
    size_t position = 2 * headerUnits;
    // A length field needs four bytes and at least one code unit after it.
    while (data.size() >= position + 4 + 2) {
        const UInt32 length = (UInt32(UInt8(data[position])) << 24) | (UInt32(UInt8(data[position + 1])) << 16) |
                              (UInt32(UInt8(data[position + 2])) << 8) | UInt32(UInt8(data[position + 3]));
        position += 4;
        // The loop condition keeps position within the data, so this subtraction cannot wrap,
        // whereas adding a huge length to position might.
        if (length > data.size() - position) break;
        auto element = std::make_unique<HistoryFormElement>();
        element->SetFlatData(data.substr(position, length));
        mElements.push_back(std::move(element));
        position += length;
    }
}

bool operator==(const HistoryForm& a, const HistoryForm& b) {
    // The counts are compared here, so the loop below can index both lists; elements must match in
    // order.
    if (a.mAction != b.mAction || a.mMethod != b.mMethod || a.mName != b.mName ||
        a.mElements.size() != b.mElements.size())
        return false;
    for (size_t i = 0; i < a.mElements.size(); ++i)
        if (!(*a.mElements[i] == *b.mElements[i])) return false;
    return true;
}
