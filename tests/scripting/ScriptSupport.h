#pragma once

// Pages with scripts as the browser loads them: the script bridge installed for the test,
// pages loaded from bytes into a headless page view, and the page's tree read back as the
// tree dump prints it.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/parser/ParserTreeDump.h"
#include "scripting/bridge/ScriptBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScriptPageTest : public ::testing::Test {
public:
    void SetUp() override { ScriptBridge::Install(true); }
    void TearDown() override { ScriptBridge::Install(false); }

    // Loads HTML text as the page at url; false (with the reason recorded) when the load failed.
    static bool LoadHTML(HeadlessPage& page, const std::string& html,
                         const std::string& url = "http://example.test/page.html") {
        std::string failure;
        const bool loaded =
            page.LoadBytes(url.c_str(), "text/html", "utf-8", std::vector<char>(html.begin(), html.end()), 30, failure);
        EXPECT_TRUE(loaded) << failure;
        return loaded;
    }

    static std::string Tree(HeadlessPage& page) {
        Document& document = page.GetDocument();
        return DumpTree(document.GetRootNode(), document.GetElementList());
    }
};
