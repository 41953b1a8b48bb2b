/*
 * Checks how remembered form entries are kept per URL and turned into bytes and back, from a
 * single form record up to the block stored in the Keychain. MakeForm builds a form with one
 * element and Value reads that element back as narrow text, so the list tests can compare short
 * strings. Add takes ownership of the form it is given, while Get lends a pointer into the list.
 * The last test works on the shared saved list and the others on local objects.
 */
#include "userdata/forms/FormDataList.h"

#include "foundation/settings/Preferences.h"
#include "platform/services/Keychain.h"
#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<HistoryForm> MakeForm(std::u16string_view name, std::u16string_view value,
                                      std::u16string_view type = u"text") {
    auto form = std::make_unique<HistoryForm>(u"/submit", u"post", name);
    auto element = std::make_unique<HistoryFormElement>();
    element->SetName(u"q");
    element->SetValue(value);
    element->SetType(type);
    form->AddFormElement(std::move(element));
    return form;
}

// Elements count from 1, so this reads the one MakeForm added. A missing form or element gives
// "-", which keeps it distinct from an empty value. Each UTF-16 unit is narrowed to one char, so
// test values must stay ASCII.
std::string Value(const HistoryForm* form) {
    if (!form || !form->GetFormElementPtr(1)) return "-";
    const std::u16string& value = form->GetFormElementPtr(1)->GetValue();
    return std::string(value.begin(), value.end());
}

}  // namespace

TEST(HistoryForm, FlatRecordsHaveTheirFixedBytes) {
    // Three empty strings: FF FF divides them and FF FE closes the record.
    EXPECT_EQ(HistoryForm().GetFlatData(), std::string("\xFF\xFF\xFF\xFF\xFF\xFE", 6));
    HistoryForm form(u"about:blank", u"", u"");
    auto element = std::make_unique<HistoryFormElement>();
    element->SetName(u"q");
    element->SetValue(u"x");
    form.AddFormElement(std::move(element));
    const std::string flat = form.GetFlatData();
    EXPECT_EQ(flat.substr(0, 4), std::string("\x00\x61\x00\x62", 4));
    // The four-byte length comes first, high byte first: 0x0C counts the 12 bytes after it, from
    // the name "q" through the closing FF FE.
    EXPECT_EQ(flat.substr(flat.size() - 16),
              std::string("\x00\x00\x00\x0C\x00\x71\xFF\xFF\x00\x78\xFF\xFF\xFF\xFF\xFF\xFE", 16));

    HistoryForm back;
    back.SetFlatData(flat);
    EXPECT_TRUE(back == form);
    // The end marker swapped, as older writers left it, reads the same.
    std::string swapped = flat;
    // The action's 11 characters and two dividers make 13 units, the method and name being empty,
    // so the form's end marker sits at bytes 26 and 27.
    swapped[size_t(2 * 13 + 1) - 1] = '\xFE';
    swapped[size_t(2 * 13 + 1)] = '\xFF';
    HistoryForm fromSwapped;
    fromSwapped.SetFlatData(swapped);
    EXPECT_EQ(fromSwapped.GetAction(), u"about:blank");
    EXPECT_EQ(fromSwapped.CountFormElements(), 1);
    // Cut inside the element: the strings stay, the element is dropped.
    HistoryForm cut;
    // The element's length still says 12, but only 9 of its bytes remain.
    cut.SetFlatData(std::string_view(flat).substr(0, flat.size() - 3));
    EXPECT_EQ(cut.GetAction(), u"about:blank");
    EXPECT_EQ(cut.CountFormElements(), 0);
}

TEST(FormDataList, AddFollowsTheSlotRules) {
    FormDataList list;
    list.Add("http://a/form", 1, MakeForm(u"f", u"1"));
    // Slot 1 is the only one filled, so the next free slot is 2.
    list.Add("http://a/form", 3, MakeForm(u"g", u"3"));   // not the next slot: dropped
    list.Add("http://a/form", 2, MakeForm(u"g", u"2"));   // appended
    list.Add("http://a/form", 1, MakeForm(u"h", u"1b"));  // replaces
    list.Add("http://a/form", 17, MakeForm(u"x", u"x"));
    list.Add("http://b/", 2, MakeForm(u"x", u"x"));  // a new URL starts at slot 1 only
    list.Add("http://a/form", 1, nullptr);
    EXPECT_EQ(list.Count("http://a/form"), 2);
    EXPECT_EQ(Value(list.Get("http://a/form", 1)), "1b");
    EXPECT_EQ(Value(list.Get("http://a/form", 2)), "2");
    EXPECT_EQ(list.Get("http://a/form", 3), nullptr);
    EXPECT_EQ(list.Count("http://b/"), 0);
    EXPECT_EQ(list.CountURLs(), 1);
}

TEST(FormDataList, PagesDifferingInTheirQueryShareForms) {
    FormDataList list;
    list.Add("http://a/search?x=1", 1, MakeForm(u"f", u"v"));
    // Matching ignores what follows the "?", but the "?" itself counts: the same address without a
    // query is a different page.
    EXPECT_EQ(list.Count("http://a/search?y=2"), 1);
    EXPECT_EQ(list.Count("http://a/search"), 0);
    EXPECT_EQ(list.Count(""), 0);
}

TEST(FormDataList, NeverKeepsPasswordFields) {
    FormDataList list;
    auto form = MakeForm(u"login", u"ann");
    auto password = std::make_unique<HistoryFormElement>();
    password->SetName(u"pw");
    password->SetValue(u"secret");
    // Upper case shows that the type is matched without regard to case.
    password->SetType(u"PASSWORD");
    form->AddFormElement(std::move(password));
    list.Add("http://a/login", 1, std::move(form));
    ASSERT_EQ(list.Get("http://a/login", 1)->CountFormElements(), 1);
    EXPECT_EQ(list.GetFlatData().find("secret"), std::string::npos);
}

TEST(FormDataList, TheFlatBlockRoundTripsAndDamageChangesNothing) {
    FormDataList empty;
    EXPECT_TRUE(empty.GetFlatData().empty());

    FormDataList list;
    list.Add("http://a/", 1, MakeForm(u"f1", u"one"));
    list.Add("http://a/", 2, MakeForm(u"f2", u"two"));
    list.Add("http://b/?q", 1, MakeForm(u"f3", u"three"));
    const std::string block = list.GetFlatData();
    // The cases below need the whole four-byte size and at least one byte of stream after it.
    ASSERT_GT(block.size(), 4u);

    FormDataList back;
    back.SetFlatData(block);
    ASSERT_EQ(back.CountURLs(), 2);
    // The URL comes back with its query, although lookups ignore that part.
    EXPECT_EQ(*back.GetURL(2), "http://b/?q");
    EXPECT_EQ(Value(back.Get("http://a/", 2)), "two");
    EXPECT_TRUE(*back.Get("http://b/?q", 1) == *list.Get("http://b/?q", 1));

    struct Case {
        const char* why;
        std::string data;
    };
    std::string damaged = block;
    // Starting at 4 leaves the declared size intact, so only the packed stream is bad.
    for (size_t i = 4; i < damaged.size(); ++i) damaged[i] = char(~damaged[i]);
    std::string tooLarge = block;
    tooLarge[0] = '\x7F';  // declares 2 GiB unpacked
    const Case cases[] = {
        {"no block", ""}, {"four bytes", block.substr(0, 4)}, {"damaged stream", damaged}, {"declared size", tooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        back.SetFlatData(c.data);
        // The two URLs are those loaded earlier: a rejected block must leave the list as it was,
        // not empty it.
        EXPECT_EQ(back.CountURLs(), 2);
    }
    // A cut block keeps what unpacks before the cut, without reading past it.
    for (size_t length = 5; length < block.size(); ++length) {
        // A fresh list each time, so that nothing from a longer or shorter cut carries over into
        // the count.
        FormDataList part;
        part.SetFlatData(std::string_view(block).substr(0, length));
        EXPECT_LE(part.CountURLs(), 2);
    }
}

TEST(FormDataList, TheSavedFormsLiveInTheKeychain) {
    TemporaryProfile profile;
    FormDataList& saved = FormDataList::GetSavedForms();
    // The list is shared, so it is emptied here and again at the end to keep entries from passing
    // between tests.
    saved.RemoveAll();
    saved.Add("http://a/", 1, MakeForm(u"f", u"typed"));
    ASSERT_TRUE(FormDataList::SaveSavedForms());
    std::string stored;
    // Reading the item directly and unpacking it into a separate list shows that the Keychain
    // holds the flat block itself, not just that the shared list still has the form in memory.
    ASSERT_EQ(Keychain::FindGenericPassword("Tolm Form Data", "Tolm", stored), noErr);
    FormDataList back;
    back.SetFlatData(stored);
    EXPECT_EQ(Value(back.Get("http://a/", 1)), "typed");
    saved.RemoveAll();
}
