/*
 * Turns JSON view descriptions into live panes in two stages. JSONReader first reads the whole
 * text into a tree of ViewData nodes, and nothing is built unless that succeeds. CreateObject then
 * walks the tree, looks up the creator for a description's "class" in a table and recurses into
 * its "panes", while creators read their settings through the ViewData getters. The two creator
 * tables last as long as the program and are shared by every caller, so a class or attachment must
 * be registered before a description naming it is built.
 */
#include "platform/views/URegistrar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/framework/LException.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LCaption.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/LOutlineTable.h"
#include "platform/views/LPlaceHolder.h"
#include "platform/views/LStdControl.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

// One JSON value: kind tells which field holds it, and the others keep their defaults. Members
// stay in text order and may repeat a key, so each lookup is a linear search.
struct ViewData::Value {
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<ViewData> items;                            // arrays
    std::vector<std::pair<std::string, ViewData>> members;  // objects, in order
};

// A constructed ViewData owns a Value, so the getters dereference mValue without a test. A
// moved-from one has none and may only be assigned to or destroyed. These members are defined here
// because unique_ptr needs the complete Value to delete it.
ViewData::ViewData() : mValue(std::make_unique<Value>()) {}
ViewData::~ViewData() = default;
ViewData::ViewData(ViewData&&) noexcept = default;
ViewData& ViewData::operator=(ViewData&&) noexcept = default;

// A small strict JSON reader: view resources are written by hand, so errors say where.
struct JSONReader {
    std::string_view s;
    size_t i = 0;
    std::string error;
    int depth = 0;

    void Skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Keeps the first message and returns false, so a caller can write "return Fail(...)" and the
    // position reported is where reading stopped.
    bool Fail(const char* what) {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(i);
        return false;
    }
    bool Literal(std::string_view word) {
        // Near the end of the text substr gives a shorter piece, which then simply differs from
        // the word.
        if (s.substr(i, word.size()) != word) return Fail("unknown word");
        i += word.size();
        return true;
    }
    // Expects i on the opening quote and leaves it just past the closing one. Bytes outside
    // escapes are copied as they are, so UTF-8 in the text passes through.
    bool String(std::string& out) {
        if (i >= s.size() || s[i] != '"') return Fail("expected a string");
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            // The character after a backslash is consumed here, so an escaped quote never reaches
            // the loop's test for the closing one.
            if (c == '\\') {
                if (i >= s.size()) return Fail("unfinished escape");
                const char e = s[i++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case 'r': out += '\r'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case '/':
                    case '\\':
                    case '"': out += e; break;
                    case 'u': {
                        if (i + 4 > s.size()) return Fail("short \\u escape");
                        // The four digits are copied to a string of their own because strtoul
                        // needs a terminator and would otherwise read on into hex-like characters
                        // that follow.
                        const unsigned long cp = std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16);
                        i += 4;
                        // UTF-8 of a BMP character; surrogates are not used in view resources.
                        if (cp < 0x80)
                            out += char(cp);
                        else if (cp < 0x800) {
                            out += char(0xC0 | (cp >> 6));
                            out += char(0x80 | (cp & 0x3F));
                        } else {
                            out += char(0xE0 | (cp >> 12));
                            out += char(0x80 | ((cp >> 6) & 0x3F));
                            out += char(0x80 | (cp & 0x3F));
                        }
                        break;
                    }
                    default: return Fail("bad escape");
                }
            } else {
                out += c;
            }
        }
        if (i >= s.size()) return Fail("unfinished string");
        ++i;
        return true;
    }
    // Reads one value at i, calling itself for nested ones, and leaves i just past it. The caller
    // passes a fresh Value, since only the fields of the kind found are written.
    bool Parse(ViewData::Value& v) {
        // Limits the recursion, and so the stack used: the outermost value has depth 1 and a 65th
        // level fails. The early error returns leave depth raised, which does no harm because a
        // failure ends the whole reading.
        if (++depth > 64) return Fail("nested too deeply");
        Skip();
        if (i >= s.size()) return Fail("unexpected end");
        const char c = s[i];
        bool ok = true;
        if (c == '{') {
            v.kind = ViewData::Value::Kind::Object;
            ++i;
            Skip();
            if (i < s.size() && s[i] == '}') {
                ++i;
            } else {
                for (;;) {
                    Skip();
                    std::string key;
                    if (!String(key)) return false;
                    Skip();
                    if (i >= s.size() || s[i] != ':') return Fail("expected ':'");
                    ++i;
                    ViewData child;
                    if (!Parse(*child.mValue)) return false;
                    v.members.emplace_back(std::move(key), std::move(child));
                    Skip();
                    // After a comma the loop demands another key, so a trailing comma as in
                    // {"a":1,} fails with "expected a string".
                    if (i < s.size() && s[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == '}') {
                        ++i;
                        break;
                    }
                    return Fail("expected ',' or '}'");
                }
            }
        } else if (c == '[') {
            v.kind = ViewData::Value::Kind::Array;
            ++i;
            Skip();
            if (i < s.size() && s[i] == ']') {
                ++i;
            } else {
                for (;;) {
                    ViewData child;
                    if (!Parse(*child.mValue)) return false;
                    v.items.push_back(std::move(child));
                    Skip();
                    if (i < s.size() && s[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == ']') {
                        ++i;
                        break;
                    }
                    return Fail("expected ',' or ']'");
                }
            }
        } else if (c == '"') {
            v.kind = ViewData::Value::Kind::String;
            ok = String(v.text);
        } else if (c == 't' || c == 'f') {
            v.kind = ViewData::Value::Kind::Bool;
            v.boolean = c == 't';
            ok = Literal(c == 't' ? "true" : "false");
        } else if (c == 'n') {
            ok = Literal("null");
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // strtod needs a terminated string, which a string_view does not promise, so at most
            // 64 bytes are copied. The distance to end is the length used: for "12.5," it stops at
            // the comma and i moves on by 4.
            const std::string rest(s.substr(i, 64));
            char* end = nullptr;
            v.kind = ViewData::Value::Kind::Number;
            v.number = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str()) return Fail("bad number");
            i += size_t(end - rest.c_str());
        } else {
            return Fail("unexpected character");
        }
        --depth;
        return ok;
    }
};

bool ViewData::Parse(std::string_view inText, ViewData& outData, std::string& outError) {
    JSONReader reader;
    reader.s = inText;
    // Reads into a local first, so outData is untouched when the text is bad.
    ViewData data;
    if (!reader.Parse(*data.mValue)) {
        outError = reader.error;
        return false;
    }
    reader.Skip();
    // Only white space may follow the value: "{} x" fails with extra text at byte 3.
    if (reader.i != inText.size()) {
        outError = "extra text at byte " + std::to_string(reader.i);
        return false;
    }
    outData = std::move(data);
    return true;
}

// A key counts as present whatever its value, null included. GetRect relies on this to tell a
// missing rectangle from a malformed one.
bool ViewData::Has(std::string_view inKey) const {
    for (const auto& m : mValue->members) {
        if (m.first == inKey) return true;
    }
    return false;
}

// A value of another kind is treated as absent and gives the default, without an error. GetBool
// does the same.
std::string ViewData::GetString(std::string_view inKey, std::string_view inDefault) const {
    for (const auto& m : mValue->members) {
        if (m.first == inKey && m.second.mValue->kind == Value::Kind::String) return m.second.mValue->text;
    }
    return std::string(inDefault);
}

SInt32 ViewData::GetInt(std::string_view inKey, SInt32 inDefault) const {
    for (const auto& m : mValue->members) {
        if (m.first == inKey && m.second.mValue->kind == Value::Kind::Number) {
            const double d = m.second.mValue->number;
            // The range is checked before the cast because converting an out-of-range double to an
            // integer is undefined; 1e999, read as infinity, is refused here too. A fraction is
            // cut towards zero, so 2.9 gives 2.
            if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) ThrowOSErr(paramErr);
            return SInt32(d);
        }
    }
    return inDefault;
}

bool ViewData::GetBool(std::string_view inKey, bool inDefault) const {
    for (const auto& m : mValue->members) {
        if (m.first == inKey && m.second.mValue->kind == Value::Kind::Bool) return m.second.mValue->boolean;
    }
    return inDefault;
}

// A missing key and a value that is not an array both give an empty result, but an array holding
// anything except numbers throws. Callers tell the cases apart by the count.
std::vector<double> ViewData::GetNumbers(std::string_view inKey) const {
    std::vector<double> out;
    for (const auto& m : mValue->members) {
        if (m.first != inKey || m.second.mValue->kind != Value::Kind::Array) continue;
        for (const ViewData& item : m.second.mValue->items) {
            if (item.mValue->kind != Value::Kind::Number) ThrowOSErr(paramErr);
            out.push_back(item.mValue->number);
        }
    }
    return out;
}

bool ViewData::GetRect(std::string_view inKey, Rect& outRect) const {
    if (!Has(inKey)) return false;
    const std::vector<double> n = GetNumbers(inKey);
    if (n.size() != 4) ThrowOSErr(paramErr);
    for (double d : n) {
        // The limit keeps the casts in range and also lets a width or height, at most 2e9, fit in
        // an SInt32.
        if (!std::isfinite(d) || std::fabs(d) > 1e9) ThrowOSErr(paramErr);
    }
    // The description lists left, top, right, bottom while Rect starts with top, hence the crossed
    // indexes: [10, 20, 110, 70] becomes top 20, left 10, bottom 70, right 110.
    outRect = Rect{SInt32(n[1]), SInt32(n[0]), SInt32(n[3]), SInt32(n[2])};
    return true;
}

// The pointers lead into this description's own tree, so it must outlive them. Unlike GetString, a
// value of the wrong kind throws instead of passing for absent.
std::vector<const ViewData*> ViewData::GetObjects(std::string_view inKey) const {
    std::vector<const ViewData*> out;
    for (const auto& m : mValue->members) {
        if (m.first != inKey) continue;
        if (m.second.mValue->kind != Value::Kind::Array) ThrowOSErr(paramErr);
        for (const ViewData& item : m.second.mValue->items) {
            if (item.mValue->kind != Value::Kind::Object) ThrowOSErr(paramErr);
            out.push_back(&item);
        }
    }
    return out;
}

namespace {

std::map<std::string, URegistrar::CreatorFunc, std::less<>>& Creators();

}  // namespace

void URegistrar::ApplyPaneData(LPane& pane, const ViewData& data) {
    const std::string bindings = data.GetString("bindings");
    // Each side is one letter, in any order: "lr" binds left and right. Without the key no side is
    // bound.
    pane.SetFrameBinding(SBooleanRect{bindings.find('l') != std::string::npos, bindings.find('t') != std::string::npos,
                                      bindings.find('r') != std::string::npos,
                                      bindings.find('b') != std::string::npos});
    pane.SetUserCon(data.GetInt("userCon", 0));
    if (!data.GetBool("visible", true)) pane.Hide();
    if (!data.GetBool("enabled", true)) pane.Disable();
}

// A "color" that is not an array, or is an empty one, gives the default just as a missing one
// does.
RGBColor ViewData::GetColor(std::string_view inKey, const RGBColor& inDefault) const {
    const std::vector<double> c = GetNumbers(inKey);
    if (c.empty()) return inDefault;
    if (c.size() != 3) ThrowOSErr(paramErr);
    auto component = [](double v) { return UInt16(std::clamp(v, 0.0, 65535.0)); };
    return RGBColor{component(c[0]), component(c[1]), component(c[2])};
}

void URegistrar::WindowDataOf(const ViewData& data, Rect& outBounds, UInt32& outAttributes) {
    if (!data.GetRect("bounds", outBounds) || EmptyRect(&outBounds)) ThrowOSErr(paramErr);
    outAttributes = 0;
    // The default applies only when the key is missing or not a string. A given list replaces it
    // whole, so "modal" alone yields a window with neither close box nor resizing.
    const std::string attrs = data.GetString("attributes", "close resize");
    if (attrs.find("close") != std::string::npos) outAttributes |= windAttr_CloseBox;
    if (attrs.find("resize") != std::string::npos) outAttributes |= windAttr_Resizable;
    if (attrs.find("modal") != std::string::npos) outAttributes |= windAttr_Modal;
    if (attrs.find("floating") != std::string::npos) outAttributes |= windAttr_Floating;
}

void URegistrar::ApplyViewData(LView& view, const ViewData& data) {
    const std::vector<double> image = data.GetNumbers("image");
    if (image.size() == 2)
        view.ResizeImageTo(SInt32(image[0]), SInt32(image[1]), ERedraw::No);
    else if (!image.empty())
        ThrowOSErr(paramErr);
    ApplyPaneData(view, data);
}

Rect URegistrar::FrameOf(const ViewData& data) {
    Rect frame{};
    if (!data.GetRect("frame", frame)) ThrowOSErr(paramErr);
    return frame;
}

namespace {

LPane* CreatePane(const ViewData& data, LView* super, LCommander*) {
    auto* pane = new LPane(data.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(data), super);
    URegistrar::ApplyPaneData(*pane, data);
    return pane;
}

LPane* CreateView(const ViewData& data, LView* super, LCommander*) {
    auto* view = new LView(data.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(data), super);
    URegistrar::ApplyViewData(*view, data);
    return view;
}

// Takes no superview and does not call ApplyPaneData, so "bindings", "userCon" and "enabled" have
// no effect on this class. "visible" is left to UReanimator::CreateWindow.
LPane* CreateWindowObject(const ViewData& data, LView*, LCommander* commander) {
    Rect bounds{};
    UInt32 attributes = 0;
    URegistrar::WindowDataOf(data, bounds, attributes);
    auto* window = new LWindow(bounds, data.GetString("title"), attributes, commander);
    window->SetPaneID(data.GetInt("id", PaneIDT_Unspecified));
    return window;
}

std::map<std::string, URegistrar::CreatorFunc, std::less<>>& Creators() {
    // Filled on the first call, so registering from another file's static initialiser finds the
    // table ready, whatever order those run in.
    static std::map<std::string, URegistrar::CreatorFunc, std::less<>> creators{
        {"pane", &CreatePane},
        {"view", &CreateView},
        {"wind", &CreateWindowObject},
        {"dlgb", &LDialogBox::Create},
        {"mbar", &LMenuBarView::Create},
        {"push", &LPushButton::Create},
        {"cbox", &LCheckBox::Create},
        {"radi", &LRadioButton::Create},
        {"capt", &LCaption::Create},
        {"grpb", &LGroupBox::Create},
        {"popm", &LStdPopupMenu::Create},
        {"edit", &LEditField::Create},
        {"otab", &LOutlineTable::Create},
        {"plac", &LPlaceHolder::Create},
    };
    return creators;
}

std::map<std::string, URegistrar::AttachmentCreatorFunc, std::less<>>& AttachmentCreators() {
    static std::map<std::string, URegistrar::AttachmentCreatorFunc, std::less<>> creators;
    return creators;
}

// The reader's message is dropped here and only paramErr goes up; call ViewData::Parse directly to
// see which byte was at fault.
ViewData ParseOrThrow(std::string_view text) {
    ViewData data;
    std::string error;
    if (!ViewData::Parse(text, data, error)) ThrowOSErr(paramErr);
    return data;
}

std::string_view ViewResourceText(SInt16 resID) {
    std::string_view text;
    if (!GetResourceBytes(kViewType, resID, text)) ThrowOSErr(resNotFound);
    return text;
}

}  // namespace

void URegistrar::RegisterClass(std::string_view inClassID, CreatorFunc inCreator) {
    // Registering an id again replaces its creator, built-in ones included.
    Creators()[std::string(inClassID)] = inCreator;
}

void URegistrar::RegisterAttachment(std::string_view inClassID, AttachmentCreatorFunc inCreator) {
    AttachmentCreators()[std::string(inClassID)] = inCreator;
}

// Builds from the outside in but finishes from the inside out: the creator runs, then the panes
// are made whole, then the attachments, then FinishCreate. An object's FinishCreate can therefore
// count on its described panes being finished and its attachments being added. An unregistered
// class throws before anything is made.
LPane* URegistrar::CreateObject(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto it = Creators().find(inData.GetString("class"));
    if (it == Creators().end()) ThrowOSErr(paramErr);
    LPane* object = it->second(inData, inSuperView, inCommander);
    try {
        auto* view = dynamic_cast<LView*>(object);
        const auto children = inData.GetObjects("panes");
        if (!children.empty() && !view) ThrowOSErr(paramErr);
        // A window is the commander of what it holds.
        LCommander* commander = dynamic_cast<LWindow*>(object) ? dynamic_cast<LWindow*>(object) : inCommander;
        // The result is not kept, since the creator has put the child in this view. A button in a
        // view in a window still gets the window as commander, because a plain view passes on the
        // one it was given.
        for (const ViewData* child : children) CreateObject(*child, view, commander);
        for (const ViewData* attachment : inData.GetObjects("attachments")) {
            auto found = AttachmentCreators().find(attachment->GetString("class"));
            if (found == AttachmentCreators().end()) ThrowOSErr(paramErr);
            // A creator that answers null counts as a malformed description.
            object->AddAttachment(ThrowIfNil(found->second(*attachment, *object), paramErr));
        }
        object->FinishCreate();
    } catch (...) {
        // When a nested object fails, its own level deletes it and rethrows, and each enclosing
        // level then does the same, so the exception leaves nothing of the tree to the caller.
        delete object;  // its subpanes go with it
        throw;
    }
    return object;
}

LWindow* UReanimator::CreateWindow(SInt16 inResID, LCommander* inSuperCommander) {
    const ViewData data = ParseOrThrow(ViewResourceText(inResID));
    LPane* object = URegistrar::CreateObject(data, nullptr, inSuperCommander);
    auto* window = dynamic_cast<LWindow*>(object);
    if (!window) {
        // The resource described some other pane; nobody else holds it yet, so it is deleted
        // before the error goes up.
        delete object;
        ThrowOSErr(paramErr);
    }
    // Shown only once its contents are complete. The default here is false, whereas ApplyPaneData
    // takes a pane without the key as visible.
    if (data.GetBool("visible", false)) window->Show();
    return window;
}

LPane* UReanimator::CreateView(SInt16 inResID, LView* inSuperView, LCommander* inCommander) {
    return CreateFromText(ViewResourceText(inResID), inSuperView, inCommander);
}

LPane* UReanimator::CreateFromText(std::string_view inText, LView* inSuperView, LCommander* inCommander) {
    const ViewData data = ParseOrThrow(inText);
    return URegistrar::CreateObject(data, inSuperView, inCommander);
}
