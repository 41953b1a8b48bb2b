// Tree construction of start tags: the implied html, head and body elements, head-only
// elements, attributes and their reports, "/>", the body and frameset elements, the messages
// to the document, the page's display settings, fragments, object fallback, the depth cap and
// stop requests. Each case is real markup parsed by the parse thread.

#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ParserMessages.h"
#include "document/tree/parser/TreeBuilder.h"
#include "foundation/UnicodeText.h"
#include "tests/tree/TreeBuilderTestSupport.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

TEST(TreeBuilderStartTags, IsTheTreeConstructionOfEveryPageParse) {
    TreePage page;
    page.Parse("<frameset rows=\"50%,50%\"><frameset cols=\"50%,50%\">");
    ASSERT_NE(page.load.mParser->GetThread(), nullptr);
    EXPECT_NE(dynamic_cast<TreeBuilder*>(page.load.mParser->GetThread()->GetTreeConstruction()), nullptr);
    EXPECT_EQ(page.Dump(), "<html>\n  <frameset rows=\"50%,50%\">\n    <frameset cols=\"50%,50%\">\n");
    EXPECT_EQ(page.Reports(), "17 38 frameset 0\n17 39 frameset 0\n");
    // A frameset page announces its frameset once and never content.
    EXPECT_EQ(page.Messages(), (std::vector<MessageT>{msg_ParseCreated, msg_ParseThreadRunning,
                                                       msg_ParseFramesetStarted, msg_ParseFinished}));
}
