/*
 * Exercises a list that owns copies of the file specs given to it, is indexed from 1, and refuses
 * null items and positions outside its range.
 */
#include "foundation/FSSpecList.h"

#include "platform/files/FSSpec.h"

#include <gtest/gtest.h>

TEST(FSSpecList, KeepsCopiesAndReleasesThemOnRemoval) {
    // The sanitizer build fails this test if a released copy leaks or is freed twice.
    FSSpecList list;
    FSSpec file("/tmp/a.html");
    ASSERT_TRUE(list.Add(&file));
    file.SetName("changed.html");
    EXPECT_EQ(list.Get(1)->GetPath(), "/tmp/a.html");
    EXPECT_FALSE(list.Add(nullptr));
    const FSSpec second("/tmp/b.html");
    ASSERT_TRUE(list.Add(&second));
    EXPECT_TRUE(list.Set(1, &second));
    EXPECT_EQ(list.Get(1)->GetPath(), "/tmp/b.html");
    // Both slots were given the same spec, yet each holds a copy of its own.
    EXPECT_NE(list.Get(1), list.Get(2));
    EXPECT_FALSE(list.Set(3, &second));
    EXPECT_FALSE(list.Set(0, &second));
    list.Remove(UInt16(1));
    ASSERT_EQ(list.Count(), 1);
    // The cast picks the overload that removes by item pointer instead of by position.
    list.Remove(static_cast<void*>(list.Get(1)));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(FSSpecList, SetFromAnotherListCopiesAndIgnoresItselfOrNull) {
    FSSpecList source;
    for (const char* path : {"/a", "/b", "/c"}) {
        const FSSpec file(path);
        source.Add(&file);
    }
    FSSpecList list;
    const FSSpec stale("/stale");
    list.Add(&stale);
    // Replaces the contents: the count is then 3, not 4 with the stale entry.
    list.Set(&source);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(3)->GetPath(), "/c");
    list.Set(&list);
    list.Set(static_cast<FSSpecList*>(nullptr));
    EXPECT_EQ(list.Count(), 3);
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
}
