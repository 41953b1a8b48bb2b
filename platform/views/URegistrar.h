#pragma once

// Building windows and views from view resources: resources/views/NNN.json (type 'PPob'),
// whose format resources/README.md describes. Each object names its class by a short id
// ("wind", "view", "pane", or one a subsystem registers); the registrar maps the id to a
// function that makes the object from its description and puts it in its superview.
// Errors throw an LException: resNotFound for a missing resource, paramErr for a malformed
// one or an unknown class (nothing half-built is left behind).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

class LAttachment;
class LCommander;
class LPane;
class LView;
class LWindow;

// One object of a view resource: a JSON object.
class ViewData {
public:
    ViewData();
    ~ViewData();
    ViewData(ViewData&&) noexcept;
    ViewData& operator=(ViewData&&) noexcept;

    // Parses JSON text; false (and a message) when it is not valid JSON.
    static bool Parse(std::string_view inText, ViewData& outData, std::string& outError);

    bool Has(std::string_view inKey) const;
    std::string GetString(std::string_view inKey, std::string_view inDefault = {}) const;
    SInt32 GetInt(std::string_view inKey, SInt32 inDefault = 0) const;
    bool GetBool(std::string_view inKey, bool inDefault) const;
    // An array of numbers ("frame": [left, top, right, bottom]) as a rectangle; paramErr is
    // thrown when it is present but not four numbers.
    bool GetRect(std::string_view inKey, Rect& outRect) const;
    // An array of numbers; empty when absent.
    std::vector<double> GetNumbers(std::string_view inKey) const;
    // An array of three numbers ("color": [red, green, blue], 16 bits each, clamped) as a
    // colour; inDefault when absent, paramErr when not three numbers.
    RGBColor GetColor(std::string_view inKey, const RGBColor& inDefault) const;
    // The objects of an array ("panes").
    std::vector<const ViewData*> GetObjects(std::string_view inKey) const;

private:
    struct Value;
    std::unique_ptr<Value> mValue;
    friend struct JSONReader;
};

class URegistrar {
public:
    // Makes the object and puts it inside inSuperView (which may be null for windows).
    using CreatorFunc = LPane* (*)(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    static void RegisterClass(std::string_view inClassID, CreatorFunc inCreator);
    // Attachments a description lists under "attachments" are made for the object just
    // built (their host, which owns them) by the creator registered for their class id.
    using AttachmentCreatorFunc = LAttachment* (*)(const ViewData& inData, LPane& inHost);
    static void RegisterAttachment(std::string_view inClassID, AttachmentCreatorFunc inCreator);
    // The object and, for views, its "panes", made depth first.
    static LPane* CreateObject(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // For creators: the settings every pane takes from its description ("bindings",
    // "userCon", "visible", "enabled"), and its "frame" (paramErr when missing).
    static void ApplyPaneData(LPane& ioPane, const ViewData& inData);
    // For view creators: the pane's settings and the view's "image" size (two numbers; paramErr
    // for any other count).
    static void ApplyViewData(LView& ioView, const ViewData& inData);
    static Rect FrameOf(const ViewData& inData);
    // A window's "bounds" (paramErr when missing or empty) and "attributes".
    static void WindowDataOf(const ViewData& inData, Rect& outBounds, UInt32& outAttributes);
    // The creator of a window class made as LWindow is, from its bounds, title, attributes and
    // commander: the window takes the description's "id", else inDefaultID.
    template <class WindowT>
    static LPane* MakeWindow(const ViewData& inData, LCommander* inCommander, SInt32 inDefaultID) {
        Rect bounds{};
        UInt32 attributes = 0;
        WindowDataOf(inData, bounds, attributes);
        auto* window = new WindowT(bounds, inData.GetString("title"), attributes, inCommander);
        window->SetPaneID(inData.GetInt("id", inDefaultID));
        return window;
    }
};

class UReanimator {
public:
    // A window from view resource inResID, shown when its "visible" is true.
    static LWindow* CreateWindow(SInt16 inResID, LCommander* inSuperCommander);
    // The panes of view resource inResID, put inside inSuperView; the first object is returned.
    static LPane* CreateView(SInt16 inResID, LView* inSuperView, LCommander* inCommander);
    // The same from JSON text (tests, tools).
    static LPane* CreateFromText(std::string_view inText, LView* inSuperView, LCommander* inCommander);
};
