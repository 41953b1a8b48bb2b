/*
 * Builds views from JSON descriptions and checks the resulting tree, or the error code when a
 * description is malformed. A class tag is first tied to a factory function; the reanimator then
 * reads the text, calls the factory for each tag it meets and passes it the data and the enclosing
 * view. The fixture installs a headless display before each test and removes it afterwards, so
 * windows can be built without a screen.
 */
#include "platform/views/URegistrar.h"

#include <gtest/gtest.h>

#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LException.h"
#include "platform/views/LWindow.h"

namespace {

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override { SetDisplay(std::make_unique<HeadlessDisplay>()); }
    void TearDown() override { SetDisplay(nullptr); }
};

// A class registered from outside, as a subsystem registers its own views.
class Badge : public LPane {
public:
    // The base gets ID 0 and an empty frame, and the body then fills both from the description. A
    // missing frame is no error here: mFrame just keeps the empty rectangle.
    Badge(const ViewData& data, LView* super) : LPane(0, Rect{}, super), label(data.GetString("label")) {
        Rect frame;
        if (data.GetRect("frame", frame)) mFrame = frame;
        SetPaneID(data.GetInt("id"));
    }
    std::string label;
};

LPane* MakeBadge(const ViewData& data, LView* super, LCommander*) { return new Badge(data, super); }

// Turns the outcome into one comparable value: noErr when the tree was built, and then deleted, or
// the code of the LException. Any other exception type passes through and fails the test.
ExceptionCode ErrorOf(std::string_view json) {
    try {
        delete UReanimator::CreateFromText(json, nullptr, nullptr);
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return noErr;
}

}  // namespace

TEST_F(RegistrarTest, BuildsAWindowWithNestedPanesFromItsDescription) {
    // The tag has to be registered before the text is read, because the nested "bdge" pane is
    // looked up by it.
    URegistrar::RegisterClass("bdge", &MakeBadge);
    const char* json = R"({
        "class": "wind", "id": 7, "title": "Built \u00e9", "bounds": [20, 40, 420, 340],
        "panes": [
            {"class": "view", "id": 1, "frame": [0, 0, 400, 260], "image": [400, 2000], "bindings": "ltrb",
             "panes": [{"class": "bdge", "id": 3, "frame": [10, 10, 60, 30], "label": "new"}]},
            {"class": "pane", "id": 2, "frame": [0, 260, 400, 300], "bindings": "lrb", "visible": false}
        ]})";
    auto* window = dynamic_cast<LWindow*>(UReanimator::CreateFromText(json, nullptr, nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPaneID(), 7);
    EXPECT_EQ(window->GetDescriptor(), "Built \xC3\xA9");
    // Descriptions give left, top, right, bottom, whereas Rect starts with top: [20, 40, 420, 340]
    // becomes {40, 20, 340, 420}.
    EXPECT_EQ(window->GetGlobalBounds(), (Rect{40, 20, 340, 420}));
    auto* view = dynamic_cast<LView*>(window->FindPaneByID(1));
    ASSERT_NE(view, nullptr);
    SDimension32 image;
    view->GetImageSize(image);
    EXPECT_EQ(image.height, 2000);
    EXPECT_TRUE(view->GetFrameBinding().bottom);
    auto* badge = dynamic_cast<Badge*>(window->FindPaneByID(3));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->label, "new");
    // The badge was found from the window, yet its parent is view 1, so the search goes down into
    // nested views.
    EXPECT_EQ(badge->GetSuperView(), view);
    EXPECT_FALSE(window->FindPaneByID(2)->IsShownSelf());
    delete window;
}

TEST_F(RegistrarTest, MalformedDescriptionsFailClearly) {
    // The first row is well formed; it shows that the errors below come from what each row
    // changes.
    struct Case {
        const char* json;
        ExceptionCode error;
    } cases[] = {
        {R"({"class": "view", "frame": [0, 0, 10, 10]})", noErr},
        {R"({"class": "nope", "frame": [0, 0, 10, 10]})", paramErr},  // unknown class
        {R"({"class": "view", "frame": [0, 0, 10]})", paramErr},      // three numbers
        {R"({"class": "view"})", paramErr},                           // no frame
        {R"({"class": "view", "frame": [0, 0, 10, 10],)", paramErr},  // not JSON
        {R"({"class": "pane", "frame": [0, 0, 1, 1], "panes": [{"class": "pane", "frame": [0, 0, 1, 1]}]})",
         paramErr},  // a pane holds no panes
        {R"({"class": "view", "frame": [0, 0, 10, 10], "panes": [{"class": "what"}]})", paramErr},
        {R"({"class": "wind", "bounds": [0, 0, 0, 0]})", paramErr},  // an empty window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ErrorOf(c.json), c.error);
    }
    EXPECT_THROW(UReanimator::CreateWindow(32000, nullptr), LException);  // no such resource
}
