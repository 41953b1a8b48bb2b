// The script debugger's list of a page view: the most recent 301 entries, one selected entry
// at most, and the entries of a document that went away removed with it.

#include <gtest/gtest.h>

#include <string>

#include "scripting/diagnostics/JSDebuggerError.h"

namespace js_debugger_error_test {

TEST(JSDebuggerError, KeepsTheMostRecentEntries) {
    JSDebuggerError list;
    for (int i = 1; i <= 400; ++i) list.Add(true, true, 0, i, "error " + std::to_string(i), "http://a/", false, 7);
    ASSERT_EQ(list.Count(), 301u);
    EXPECT_EQ(list.Get(1)->message, "error 100");
    EXPECT_EQ(list.Get(301)->line, 400);
    EXPECT_EQ(list.Get(302), nullptr);
    EXPECT_EQ(list.Get(0), nullptr);
}

TEST(JSDebuggerError, SelectingTogglesTheOnlySelectedEntry) {
    JSDebuggerError list;
    for (int i = 1; i <= 3; ++i) list.Add(false, false, 0, -1, "w", "", i == 3, 7);
    EXPECT_EQ(list.GetSelected(), 3u);
    EXPECT_TRUE(list.Select(2));
    EXPECT_EQ(list.GetSelected(), 2u);
    EXPECT_FALSE(list.Get(3)->selected);
    EXPECT_FALSE(list.Select(2));  // selecting it again leaves none
    EXPECT_EQ(list.GetSelected(), 0u);
    EXPECT_FALSE(list.Select(9));
    list.Remove(1);
    EXPECT_EQ(list.Count(), 2u);
}

TEST(JSDebuggerError, ADocumentThatGoesTakesItsEntries) {
    JSDebuggerError list;
    list.Add(true, true, 1, 1, "a", "", false, 7);
    list.Add(true, true, 1, 2, "b", "", false, 8);
    list.Add(true, true, 1, 3, "c", "", false, 7);
    list.RemoveDocument(7);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Get(1)->message, "b");
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace js_debugger_error_test
