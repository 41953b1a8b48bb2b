// Drawing image objects (scaled, tiled, as icons, as bars), the replacement picture of an
// object without content, and the built-in images named by "internal-" URLs.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "document/layout/TextLayoutObject.h"
#include "foundation/FileIcons.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/BitmapBuf.h"
#include "media/objects/GC_Utils.h"
#include "media/objects/ImageObject.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/UGraphicUtils.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

namespace {

// ---- Built-in images ------------------------------------------------------------------------

struct InternalIcon {
    const char* name;  // null: the group's last row, taken for names not in the table
    // The resource number the picture is fetched by. IsInternalImage may still shift it by the
    // chosen icon set, and compares it with 1234 and 1235 to spot file and folder icons.
    SInt16 pictureID;
    // Copied to mKind, which decides the case DrawIcon takes, so the number must be one of the
    // kinds handled there.
    UInt8 kind;
    SInt16 width;
    SInt16 height;
};

// The last row of each group must be the one with the null name: IsInternalImage takes rows[count
// - 1] for an unknown name. A row added after it would become the picture for unknown names.
struct InternalGroup {
    const char* prefix;
    const InternalIcon* rows;
    size_t count;
};

constexpr InternalIcon kGopherIcons[] = {
    {"index", 1101, 1, 16, 16}, {"menu", 1102, 1, 16, 16},  {"binary", 1103, 1, 16, 16}, {"image", 1104, 1, 16, 16},
    {"sound", 1105, 1, 16, 16}, {"movie", 1106, 1, 16, 16}, {"telnet", 1107, 1, 16, 16}, {"text", 1108, 1, 16, 16},
    {"link", 1109, 1, 16, 16},  {nullptr, 1100, 1, 16, 16},
};

// Names are compared in full, so "tolm" does not catch "tolm-small" although it comes first.
constexpr InternalIcon kLogoIcons[] = {
    {"tolm", 129, 2, 160, 133},
    {"tolm-small", 400, 3, 39, 26},
    {nullptr, 1108, 1, 16, 16},
};

// The size of a row does more than set the layout: IsInternalImage treats a colour icon of exactly
// 30 by 24 as a member of an icon set and renumbers it. Changing a row to or from that size
// changes which resource is fetched.
constexpr InternalIcon kIconIcons[] = {
    {"earth-small", 238, 1, 12, 12},
    {"earth-small-crossed", 239, 1, 12, 12},
    {"earth-small-selected", 240, 1, 12, 12},
    {"syserror", 0, 3, 64, 64},
    {"syswarning", 2, 3, 64, 64},
    {"localfile", 1000, 1, 16, 16},
    {"folder", 1001, 1, 16, 16},
    {"parentfolder", 1004, 1, 16, 16},
    {"remotefile", 1002, 1, 16, 16},
    {"remotefilecached", 1005, 1, 16, 16},
    {"file", 1003, 1, 16, 16},
    {"error", 1007, 1, 16, 16},
    {"bad", 1008, 1, 16, 16},
    {"attention", 1009, 1, 16, 16},
    {"framepage", 1010, 1, 16, 16},
    {"framemod", 1011, 1, 16, 16},
    {"frameerror", 1012, 1, 16, 16},
    {"frameoff", 1013, 1, 16, 16},
    {"doc", 1014, 1, 16, 16},
    {"docmod", 1015, 1, 16, 16},
    {"docerror", 1016, 1, 16, 16},
    {"docoff", 1017, 1, 16, 16},
    {"framewait", 1018, 1, 16, 16},
    {"docwait", 1019, 1, 16, 16},
    // Toolbar icons.
    {"leftarrow", 128, 3, 20, 16},
    {"leftarrow-selected", 129, 3, 20, 16},
    {"leftarrow-disabled", 164, 3, 20, 16},
    {"rightarrow", 130, 3, 20, 16},
    {"rightarrow-selected", 131, 3, 20, 16},
    {"rightarrow-disabled", 165, 3, 20, 16},
    {"home", 132, 3, 20, 16},
    {"home-selected", 133, 3, 20, 16},
    {"home-disabled", 166, 3, 20, 16},
    {"reload", 134, 3, 20, 16},
    {"reload-selected", 135, 3, 20, 16},
    {"source", 136, 3, 20, 16},
    {"source-selected", 137, 3, 20, 16},
    {"disk", 138, 3, 20, 16},
    {"disk-selected", 139, 3, 20, 16},
    {"earth", 140, 3, 20, 16},
    {"earth-selected", 141, 3, 20, 16},
    {"stop", 142, 3, 20, 16},
    {"stop-selected", 143, 3, 20, 16},
    {"stop-disabled", 168, 3, 20, 16},
    {"hotlist", 144, 3, 20, 16},
    {"hotlist-selected", 145, 3, 20, 16},
    {"smiley", 234, 3, 20, 16},
    {"neutralsmiley", 200, 3, 20, 16},
    {"neutralsmiley-selected", 207, 3, 20, 16},
    {"sadsmiley", 146, 3, 20, 16},
    {"sadsmiley-selected", 147, 3, 20, 16},
    {"search", 167, 3, 20, 16},
    {"search-selected", 169, 3, 20, 16},
    {"search-disabled", 170, 3, 20, 16},
    {"largefont", 171, 3, 20, 16},
    {"largefont-selected", 172, 3, 20, 16},
    {"smallfont", 173, 3, 20, 16},
    {"smallfont-selected", 174, 3, 20, 16},
    {"printpreview", 244, 3, 20, 16},
    {"printpreview-selected", 245, 3, 20, 16},
    // Large toolbar icons (their number follows the chosen icon set).
    {"printpreview-large", 246, 3, 30, 24},
    {"printpreview-large-selected", 247, 3, 30, 24},
    {"leftarrow-large", 175, 3, 30, 24},
    {"leftarrow-large-selected", 176, 3, 30, 24},
    {"leftarrow-large-disabled", 193, 3, 30, 24},
    {"rightarrow-large", 177, 3, 30, 24},
    {"rightarrow-large-selected", 178, 3, 30, 24},
    {"rightarrow-large-disabled", 194, 3, 30, 24},
    {"home-large", 179, 3, 30, 24},
    {"home-large-selected", 180, 3, 30, 24},
    {"home-large-disabled", 195, 3, 30, 24},
    {"reload-large", 181, 3, 30, 24},
    {"reload-large-selected", 182, 3, 30, 24},
    {"source-large", 183, 3, 30, 24},
    {"source-large-selected", 184, 3, 30, 24},
    {"disk-large", 185, 3, 30, 24},
    {"disk-large-selected", 186, 3, 30, 24},
    {"earth-large", 187, 3, 30, 24},
    {"earth-large-selected", 188, 3, 30, 24},
    {"stop-large", 189, 3, 30, 24},
    {"stop-large-selected", 190, 3, 30, 24},
    {"stop-large-disabled", 196, 3, 30, 24},
    {"hotlist-large", 191, 3, 30, 24},
    {"hotlist-large-selected", 192, 3, 30, 24},
    {"search-large", 197, 3, 30, 24},
    {"search-large-selected", 198, 3, 30, 24},
    {"search-large-disabled", 199, 3, 30, 24},
    {"largefont-large", 203, 3, 30, 24},
    {"largefont-large-selected", 204, 3, 30, 24},
    {"smallfont-large", 205, 3, 30, 24},
    {"smallfont-large-selected", 206, 3, 30, 24},
    // Small icons.
    {"leftarrow-small", 148, 3, 16, 10},
    {"leftarrow-small-selected", 149, 3, 16, 10},
    {"rightarrow-small", 150, 3, 16, 10},
    {"rightarrow-small-selected", 151, 3, 16, 10},
    {"leftstop-small", 152, 3, 16, 10},
    {"leftstop-small-selected", 153, 3, 16, 10},
    {"rightstop-small", 154, 3, 16, 10},
    {"rightstop-small-selected", 155, 3, 16, 10},
    {"triangle-small", 156, 3, 16, 10},
    {"triangle-small-selected", 157, 3, 16, 10},
    {"home-small", 158, 3, 16, 10},
    {"home-small-selected", 159, 3, 16, 10},
    {"uparrow-small", 160, 3, 16, 10},
    {"uparrow-small-selected", 161, 3, 16, 10},
    {"email-small", 162, 3, 16, 10},
    {"email-small-selected", 163, 3, 16, 10},
    {"copyright-small", 208, 3, 16, 10},
    {"copyright-small-selected", 209, 3, 16, 10},
    {"search-small", 210, 3, 16, 10},
    {"search-small-selected", 211, 3, 16, 10},
    {"help-small", 212, 3, 16, 10},
    {"help-small-selected", 213, 3, 16, 10},
    {"content-small", 214, 3, 16, 10},
    {"content-small-selected", 215, 3, 16, 10},
    {"index-small", 216, 3, 16, 10},
    {"index-small-selected", 217, 3, 16, 10},
    {"leftarrow-small-disabled", 218, 3, 16, 10},
    {"rightarrow-small-disabled", 219, 3, 16, 10},
    {"leftstop-small-disabled", 220, 3, 16, 10},
    {"rightstop-small-disabled", 221, 3, 16, 10},
    {"triangle-small-disabled", 222, 3, 16, 10},
    {"home-small-disabled", 223, 3, 16, 10},
    {"uparrow-small-disabled", 224, 3, 16, 10},
    {"email-small-disabled", 225, 3, 16, 10},
    {"copyright-small-disabled", 226, 3, 16, 10},
    {"search-small-disabled", 227, 3, 16, 10},
    {"help-small-disabled", 228, 3, 16, 10},
    {"content-small-disabled", 229, 3, 16, 10},
    {"index-small-disabled", 230, 3, 16, 10},
    // Replacement pictures.
    {"notfound", 130, 2, 22, 24},
    {"filter", 132, 2, 22, 24},
    {"java", 138, 2, 22, 24},
    {"download", 260, 3, 16, 13},
    {nullptr, 1108, 1, 16, 16},
};

// With no named row, each name after "fileicon-" falls to this one. Its number 1234 makes
// IsInternalImage look for the item's own icon, and this row stays in force if that fails.
// kFolderIcons does the same with 1235.
constexpr InternalIcon kFileIcons[] = {{nullptr, 1234, 1, 16, 16}};
constexpr InternalIcon kFolderIcons[] = {{nullptr, 1235, 1, 16, 16}};
// Taken when the text after "internal-" starts with no known group. It holds the same values as
// the last gopher row.
constexpr InternalIcon kUnknownGroup = {nullptr, 1100, 1, 16, 16};

// No prefix here is the beginning of another ("fileicon-" starts with "f", not with "icon-"), so
// the first match in FindGroup is the only one and the order of the groups is free. A new prefix
// should keep to that, and have its only dash at its end, since NameOf cuts at the first dash.
constexpr InternalGroup kInternalIcons[] = {
    {"gopher-", kGopherIcons, std::size(kGopherIcons)},     {"logo-", kLogoIcons, std::size(kLogoIcons)},
    {"icon-", kIconIcons, std::size(kIconIcons)},           {"fileicon-", kFileIcons, std::size(kFileIcons)},
    {"foldericon-", kFolderIcons, std::size(kFolderIcons)},
};

constexpr std::string_view kInternalPrefix = "internal-";

// The casts to uint8_t matter where char is signed: a byte above 0x7F would otherwise reach
// tolower as a negative number, for which its result is undefined.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i]))) return false;
    return true;
}

// With equal lengths, a matching prefix is the whole text, so this is a full comparison without
// regard to case.
bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// The group of the text after "internal-", or null.
const InternalGroup* FindGroup(std::string_view rest) {
    for (const InternalGroup& group : kInternalIcons)
        if (StartsWithNoCase(rest, group.prefix)) return &group;
    return nullptr;
}

// The named row of a group, or null.
const InternalIcon* FindNamedRow(const InternalGroup& group, std::string_view name) {
    // The null name of a last row is skipped here, so the result tells a name that is in the table
    // from one that is not. The caller picks the last row itself if it wants it.
    for (size_t i = 0; i < group.count; ++i)
        if (group.rows[i].name && EqualNoCase(group.rows[i].name, name)) return &group.rows[i];
    return nullptr;
}

// The name of a URL after "internal-": the text after the first "-".
std::string_view NameOf(std::string_view rest) {
    // Only the first dash counts, because names hold dashes too: "icon-home-large" gives
    // "home-large". Text without a dash gives an empty name, which equals no row.
    const size_t dash = rest.find('-');
    return dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
}

// ---- Pictures -------------------------------------------------------------------------------

// The picture resource (made once), or null when there is none.
IconSuiteRef GetPicture(SInt16 pictureID) {
    // The map lasts for the whole run and also keeps failures: a number without a usable picture
    // is stored as null, so it is looked up and decoded only once.
    static std::map<SInt16, IconSuiteRef> pictures;
    auto found = pictures.find(pictureID);
    if (found != pictures.end()) return found->second;
    std::string_view bytes;
    IconSuiteRef picture;
    // A missing resource leaves the picture null as it was made. Bytes that cannot be decoded
    // reset it, so that callers need to test only for null.
    if (GetResourceBytes(kPictureType, pictureID, bytes) && NewIconSuiteFromPNG(&picture, bytes) != noErr)
        picture.reset();
    pictures.emplace(pictureID, picture);
    return picture;
}

void DrawPicture(const IconSuiteRef& picture, const Rect& box) {
    PlotIconSuite(&box, kAlignNone, kTransformNone, picture);
}

// Keeps the port's colours and pen across a drawing.
class StColorPenState {
public:
    // Reads from the current port, and the destructor writes to whichever port is current then.
    // The port must therefore stay the same for the life of the object. Declare it before
    // GetBitmap is called, as that sets both colours.
    StColorPenState() {
        GetForeColor(&mFore);
        GetBackColor(&mBack);
        GetPenState(&mPen);
    }
    ~StColorPenState() {
        RGBForeColor(&mFore);
        RGBBackColor(&mBack);
        SetPenState(&mPen);
    }
    // A copy would put the old colours and pen back a second time, at a moment nobody expects.
    StColorPenState(const StColorPenState&) = delete;
    StColorPenState& operator=(const StColorPenState&) = delete;

private:
    RGBColor mFore, mBack;
    PenState mPen;
};

// These numbers get the full treatment in DrawMissingObjectReplacement: border, alternative text
// and a place of at most 22 by 24. Other pictures are given the whole box.
bool IsReplacementPicture(SInt16 pictureID) {
    return pictureID == 130 || pictureID == 132 || pictureID == 138 || pictureID == 139;
}

// Counts up to the terminating zero; a null text has length 0, the same as an empty one.
long TextLength(const UniChar* text) {
    long length = 0;
    while (text && text[length]) ++length;
    return length;
}

}  // namespace

// ---- Built-in images ------------------------------------------------------------------------

bool ImageObject::IsInternalImage() {
    // Besides answering, this fills in the object: picture, kind, size and the finished state. A
    // null URL or another prefix returns false with the fields untouched. Once the prefix matches,
    // the answer is true even for an unknown name, which gets a stand-by row.
    if (!mURL || !StartsWithNoCase(mURL, kInternalPrefix)) return false;
    const std::string_view rest = std::string_view(mURL).substr(kInternalPrefix.size());
    const InternalGroup* group = FindGroup(rest);
    const InternalIcon* row = &kUnknownGroup;
    if (group) {
        row = FindNamedRow(*group, NameOf(rest));
        // A known group with an unknown name, such as "gopher-xyz", takes the last row of that
        // group, here picture 1100.
        if (!row) row = &group->rows[group->count - 1];
    }
    mPictureID = row->pictureID;
    mKind = row->kind;
    mWidth = row->width;
    mHeight = row->height;
    mState = kDone;
    // The thousands of the number select the icon set: "icon-home-large" is 179, and with sIconSet
    // 2 it becomes 179 + 2000 = 2179. Set 0 leaves the number as the table has it.
    if (mKind == kColorIcon && mWidth == 30 && mHeight == 24)
        mPictureID = SInt16(mPictureID % 1000 + 1000 * Preferences::sIconSet);
    // Drops the icon of an earlier call, so that a failure below cannot leave the icon of another
    // item behind.
    mIconSuite.reset();
    // Only the rows of kFileIcons and kFolderIcons carry these numbers, and the renumbering above
    // cannot produce them from the 30 by 24 rows. So the group is not null here, which the use of
    // its prefix relies on.
    if (mPictureID == 1234 || mPictureID == 1235) {
        // "internal-fileicon-" and "internal-foldericon-" name the item after two eight-digit
        // numbers that mean nothing here: the rest is the item's path. A remote page learns
        // nothing of local files by naming them: it gets the plain icon.
        const std::string_view afterGroup = rest.substr(std::strlen(group->prefix));
        // More than 16 characters means that something follows the two numbers: sixteen digits and
        // "/a" give the path "/a", while sixteen digits alone name no item.
        if (afterGroup.size() > 16 && !mAskedRemotely) {
            const FSSpec item(afterGroup.substr(16));
            Handle icon = nullptr;
            if (GetFileIcon(item, 0, &icon) == noErr && icon) {
                IconSuiteRef suite;
                if (NewIconSuiteFromPNG(&suite, std::string_view(*icon, size_t(GetHandleSize(icon)))) == noErr) {
                    // Both fields change together: kIconSuite makes DrawIcon plot mIconSuite
                    // instead of fetching the picture number. If a step before this fails, the
                    // row's kind and number remain and the plain icon is drawn. The size stays 16
                    // by 16 in both cases.
                    mIconSuite = suite;
                    mKind = kIconSuite;
                }
                // The icon's handle belongs to this code once GetFileIcon succeeds, so it is
                // released whether or not a suite could be made from it.
                DisposeHandle(icon);
            }
        }
    }
    return true;
}

// Stricter than IsInternalImage, and it changes no object: the name must be in a table. An unknown
// name answers false, and so does any "fileicon-" or "foldericon-" URL, as those groups have no
// named rows.
bool ImageObject::IsInternalImageURL(const UniChar* url) {
    if (!url) return false;
    std::string text;
    for (const UniChar* c = url; *c; ++c) {
        if (*c > 0x7E) return false;  // no table name holds such a character
        text.push_back(char(*c));
    }
    if (!StartsWithNoCase(text, kInternalPrefix)) return false;
    const std::string_view rest = std::string_view(text).substr(kInternalPrefix.size());
    const InternalGroup* group = FindGroup(rest);
    return group && FindNamedRow(*group, NameOf(rest)) != nullptr;
}

// ---- Sizes ----------------------------------------------------------------------------------

void ImageObject::GetDimensions(int32_t& width, int32_t& height, const char* altText) const {
    width = mWidth;
    height = mHeight;
    // Images with frames or in progress report their own size, and the alternative text plays no
    // part. For the rest, room for the text is added beside the picture: 22 by 24 with a text 40
    // wide and 15 high gives 22 + 40 + 12 = 74 by 24. An empty but non-null text still adds the
    // 12.
    if (!altText || mKind == kFrames || mKind == kProgress) return;
    std::u16string text;
    // Each byte becomes the character of the same number. Without the cast to uint8_t, a signed
    // 0xE9 would widen to 0xFFE9.
    for (const char* c = altText; *c; ++c) text.push_back(char16_t(uint8_t(*c)));
    long ascent = 0, lineHeight = 0, textWidth = 0;
    // SetStdText must come first, since GetStdTextWidth measures the text set last. If it refuses
    // the text, both measures stay 0 and only the margin is added.
    if (!text.empty() &&
        TextLayoutObject::SetStdText(reinterpret_cast<const UniChar*>(text.data()), long(text.size()), 12, nullptr))
        textWidth = TextLayoutObject::GetStdTextWidth(long(text.size()), &ascent, &lineHeight);
    height = int32_t(std::max<long>(height, lineHeight));
    width = int32_t(width + textWidth + 12);
}

// ---- Frames ---------------------------------------------------------------------------------

BitmapBuf* ImageObject::GetBitmap(ImageNode* node, Rect& bounds) {
    // Chooses the frame for a user's step and prepares the current port for copying it. On null
    // neither the bounds nor the colours have been set, so callers must test the result before
    // using them.
    BitmapBuf* frame = nullptr;
    if (mKind == kProgress && mProgressBitmap) {
        frame = mProgressBitmap;
    } else {
        // Steps count from 1 and their sign is ignored here: -3 walks two links on and gives the
        // third frame. A step of 0, or no node at all, gives the first.
        const long wanted = node ? std::max<long>(1, std::abs(long(node->frame))) : 1;
        frame = mFirstFrame;
        for (long i = 1; frame && i < wanted; ++i) frame = frame->next;
        // The sign survives the return to the start: with three frames, step 4 becomes 1 and step
        // -4 becomes -1.
        if (!frame && mFirstFrame) {
            // A step beyond the last frame shows the first. Without any frame yet there is no
            // step: a look before the first frame came must not start the animation by itself
            // (its passes are counted from its start).
            if (node) node->frame = node->frame < 0 ? -1 : 1;
            frame = mFirstFrame;
        }
    }
    if (!frame) return nullptr;
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    const RGBColor key{frame->transparent.red, frame->transparent.green, frame->transparent.blue};
    // Changes the colours of the current port, which is why each caller in this file holds a
    // StColorPenState around the call. Only copy mode 36 uses the frame's own transparent colour
    // as the background.
    RGBBackColor(frame->copyMode == 36 ? &key : &white);
    RGBForeColor(&black);
    bounds = Rect{frame->bitmap.top, frame->bitmap.left, frame->bitmap.bottom, frame->bitmap.right};
    return frame;
}

// The colours set by GetBitmap are undone on return, but a step beyond the last frame is still set
// back in the user's node, so this is not a pure query.
BitmapBuf* ImageObject::GetFrame(void* user) {
    Rect bounds;
    StColorPenState saved;
    return GetBitmap(FindUser(user), bounds);
}

GrafPort* ImageObject::GetImporterPort() {
    // The importer draws once, at the first request, and later calls share the finished port. A
    // failure is not recorded: the result is null and the next call tries again.
    if (mImporterPort || !mImporter) return mImporterPort.get();
    Rect bounds;
    // The size comes from the image, so it is checked before a port is made: both edges must be
    // positive and within what a GrafPort can hold.
    if (GraphicsImportGetBoundsRect(mImporter, &bounds) != noErr || bounds.right <= 0 || bounds.bottom <= 0 ||
        !GrafPort::CanHold(bounds.right, bounds.bottom))
        return nullptr;
    std::unique_ptr<GrafPort> port;
    try {
        port = std::make_unique<GrafPort>(bounds.right, bounds.bottom);
    } catch (const std::bad_alloc&) {
        // Too little memory for the pixels counts as an image that cannot be drawn, and does not
        // end the caller.
        return nullptr;
    }
    // Transparent pixels stay transparent: the port starts cleared, not white.
    port->EraseToTransparent();
    // The target, the destination and the clip must all be set before GraphicsImportDraw, which
    // draws with them.
    GraphicsImportSetGWorld(mImporter, port.get(), nullptr);
    GraphicsImportSetDestRect(mImporter, &bounds);
    GraphicsImportSetClip(mImporter, nullptr);
    // The port is kept only after a successful drawing, so a half-drawn image is not shown later.
    if (GraphicsImportDraw(mImporter) == noErr) mImporterPort = std::move(port);
    return mImporterPort.get();
}

// ---- Drawing --------------------------------------------------------------------------------

void ImageObject::Draw(void* user, Rect& box, const UniChar* altText, SInt16 textSize, bool printing,
                       RGBColor* textColor) {
    GrafPtr port = GetPort();
    if (!port) return;
    ImageNode* node = FindUser(user);
    StColorPenState saved;
    // Comes before the kind is looked at: a filtered user sees picture 132 even if the frames are
    // there for other users.
    if (node && node->filtered) {
        DrawMissingObjectReplacement(box, 132, 22, 24, altText, textSize, textColor);
    } else if (mKind == kFrames || mKind == kProgress) {
        Rect bounds;
        // Unlike GetFrame, a caller that is not among the users gets no frame here, and so the
        // "not found" picture 130. The same happens while no frame has arrived.
        BitmapBuf* frame = node ? GetBitmap(node, bounds) : nullptr;
        GrafPort* pixels = frame ? frame->Drawable() : nullptr;
        if (pixels) {
            const Rect source = pixels->PortRect();  // smaller than the frame when scaled down
            GC_CopyPort(pixels, port, &source, &box, nullptr);
        } else {
            DrawMissingObjectReplacement(box, 130, 22, 24, altText, textSize, textColor);
        }
        (void)printing;
    } else {
        DrawIcon(box, mPictureID, mKind, mWidth, mHeight, altText, textSize, textColor);
    }
}

// Draws the kinds that have no frames. The picture number, kind and size are passed in, but the
// suite and the importer's port come from the object itself. A kind without a case draws nothing.
void ImageObject::DrawIcon(const Rect& box, SInt16 pictureID, UInt8 kind, int32_t width, int32_t height,
                           const UniChar* altText, SInt16 textSize, RGBColor* textColor) {
    switch (kind) {
        case kIconSuiteResource:
        case kColorIcon: {
            IconSuiteRef suite;
            if (GetIconSuite(&suite, pictureID) == noErr) PlotIconSuite(&box, kAlignNone, kTransformNone, suite);
            break;
        }
        case kReplacement:
            DrawMissingObjectReplacement(box, pictureID, width, height, altText, textSize, textColor);
            break;
        case kIconSuite:
            if (mIconSuite) PlotIconSuite(&box, kAlignNone, kTransformNone, mIconSuite);
            break;
        case kImporter:
            if (GrafPort* pixels = GetImporterPort()) {
                const Rect source = pixels->PortRect();
                GC_CopyPort(pixels, GetPort(), &source, &box, nullptr);
            }
            break;
        default: break;
    }
}

// Draws the bare image into the box, without border, text or replacement picture. Kinds other than
// frames, progress and importer leave the box as it was.
void ImageObject::DrawIcon(void* user, Rect& box) {
    GrafPtr port = GetPort();
    if (!port) return;
    ImageNode* node = FindUser(user);
    StColorPenState saved;
    if (node && (mKind == kFrames || (mKind == kProgress && mProgressBitmap))) {
        Rect bounds;
        BitmapBuf* frame = GetBitmap(node, bounds);
        if (GrafPort* pixels = frame ? frame->Drawable() : nullptr) {
            const Rect source = pixels->PortRect();
            GC_CopyPort(pixels, port, &source, &box, nullptr);
        }
    } else if (mKind == kImporter) {
        // Drawn twice, each time with one pair of edges narrowed by 2: the corners are cut.
        GrafPort* pixels = GetImporterPort();
        if (!pixels) return;
        const Rect source = pixels->PortRect();
        Rect narrow = box, low = box;
        InsetRect(&narrow, 2, 0);
        InsetRect(&low, 0, 2);
        // In a box of 16 by 16, the first clip covers columns 2 to 13 and the second rows 2 to 13.
        // Only the four 2 by 2 corners lie in neither. The image is scaled to the full box both
        // times, so the two passes line up.
        for (const Rect* clip : {&narrow, &low}) {
            RgnHandle mask = NewRgn();
            RectRgn(mask, clip);
            GC_CopyPort(pixels, port, &source, &box, mask);
            DisposeRgn(mask);
        }
    }
}

// Fills the box from left to right with one vertical strip of the frame, columnWidth wide from the
// given column on. A caller that is not a user, or an image without frames, draws nothing.
void ImageObject::DrawBar(void* user, Rect& box, long column, long columnWidth) {
    GrafPtr port = GetPort();
    ImageNode* node = FindUser(user);
    if (!port || !node || columnWidth < 1 || !(mKind == kFrames || (mKind == kProgress && mProgressBitmap))) return;
    StColorPenState saved;
    Rect bounds;
    BitmapBuf* frame = GetBitmap(node, bounds);
    GrafPort* pixels = frame ? frame->Drawable() : nullptr;
    // A bar takes columns pixel for pixel: a frame drawn scaled down has none to give.
    if (!pixels || pixels->Width() != frame->Width() || column < 0 || column >= frame->Width()) return;
    // The strip of the frame, repeated across the box; only rows the frame has are drawn.
    const long width = std::min<long>(columnWidth, frame->Width() - column);
    // The height is the smaller of box and frame: a box of 30 over a frame of 20 rows leaves its
    // lower 10 rows untouched, as the strip is not repeated downwards.
    const long rows = std::min<long>(box.bottom - box.top, frame->Height());
    if (rows < 1) return;
    // The strip gets a port of its own so that it can be repeated from column 0. It is copied with
    // srcCopy; the blending happens when the strip goes to the screen port.
    GrafPort strip{int32_t(width), int32_t(rows)};
    const Rect from{0, int32_t(column), int32_t(rows), int32_t(column + width)};
    const Rect to{0, 0, int32_t(rows), int32_t(width)};
    CopyBits(pixels, &strip, &from, &to, srcCopy, nullptr);
    Rect area{box.top, box.left, int32_t(box.top + rows), box.right};
    // The frame ended before the strip was full. The step remains columnWidth, so gaps appear: a
    // frame 10 wide, column 8 and width 5 give pieces of 2 columns with 3 untouched ones between
    // them.
    if (width < columnWidth) {
        for (long x = box.left; x < box.right; x += columnWidth) {
            Rect piece{area.top, int32_t(x), area.bottom, int32_t(std::min<long>(x + width, box.right))};
            // Cut to the same width as the piece, so the last one at the right edge is clipped and
            // not squeezed.
            Rect part{0, 0, int32_t(rows), piece.right - piece.left};
            CopyBits(&strip, port, &part, &piece, srcAlphaOver, nullptr);
        }
    } else {
        TileBits(&strip, port, &area, box.left, box.top, true, false);
    }
}

void ImageObject::Draw(void* user, Rect& clip, long left, long top, long width, long height, bool repeatX, bool repeatY,
                       long offsetX, long offsetY, bool /*printing*/) {
    GrafPtr port = GetPort();
    ImageNode* node = FindUser(user);
    // A filtered or unknown user gets nothing here, not even a replacement picture, which would
    // make no sense as a pattern.
    if (!port || !node || node->filtered || width < 1 || height < 1) return;
    StColorPenState saved;
    GrafPort* tile = nullptr;
    if (mKind == kFrames || (mKind == kProgress && mProgressBitmap)) {
        Rect bounds;
        BitmapBuf* frame = GetBitmap(node, bounds);
        tile = frame ? frame->Drawable() : nullptr;
    } else if (mKind == kImporter) {
        tile = GetImporterPort();
    }
    // Built-in images end here too: only frames, a progress bitmap and an importer give a tile.
    if (!tile) return;
    // The area, cut to the clip; the tiles are laid from their origin in both directions
    // (one pattern fill, however many tiles cover the area).
    const Rect whole{int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width)};
    Rect area;
    if (!SectRect(&whole, &clip, &area)) return;
    // The origin is counted from the whole area and not from the clipped one, so the pattern stays
    // in place when only a part is redrawn. With left 10 and offsetX -4 the tiles start from 6,
    // whatever the clip is.
    TileBits(tile, port, &area, int32_t(left + offsetX), int32_t(top + offsetY), repeatX, repeatY);
}

// Works on two rectangles: the box, which the border follows, and the place, a copy narrowed step
// by step to where the picture goes. Each step below relies on the place left by the one before.
void ImageObject::DrawMissingObjectReplacement(Rect box, SInt16 pictureID, int32_t /*width*/, int32_t /*height*/,
                                               const UniChar* altText, SInt16 textSize, RGBColor* textColor) {
    const IconSuiteRef picture = GetPicture(pictureID);
    if (!picture || !GetPort()) return;
    const long boxWidth = long(box.right) - box.left, boxHeight = long(box.bottom) - box.top;
    if (!IsReplacementPicture(pictureID)) {
        // Such a picture is given the whole box, and is left out if the box is under 22 by 24.
        if (boxWidth >= 22 && boxHeight >= 24) DrawPicture(picture, box);
        return;
    }
    if (boxWidth < 2 || boxHeight < 2) return;
    StColorPenState saved;
    Rect place = box;
    // A box larger than the picture gets a border; the fitting below can also ask for one.
    bool frame = boxWidth > 22 || boxHeight > 24;
    const long length = TextLength(altText);
    // Text needs a box larger than the picture and high enough: at size 12 the height must exceed
    // 8. SetStdText stands last so that it is called only once the other tests have passed.
    if (frame && length > 0 && boxHeight > textSize * 2 / 3 && boxHeight >= 8 &&
        TextLayoutObject::SetStdText(altText, length, textSize, textColor)) {
        // The text is shortened from its end until it fits beside the picture.
        long count = length, textWidth = TextLayoutObject::GetStdTextWidth(count, nullptr, nullptr);
        while (count > 0 && textWidth > boxWidth - 34)
            textWidth = TextLayoutObject::GetStdTextWidth(--count, nullptr, nullptr);
        if (count > 0) {
            // Centres picture and text as one group. In a box from 0 to 120 with a text 40 wide, s
            // is (120 - 40 - 26) / 2 = 27: the picture takes 23 to 45 and the text starts at 49.
            // If no character fitted, the picture is centred alone.
            const long s = box.left + (boxWidth - textWidth - 26) / 2;
            TextLayoutObject::DrawStdText(box, s + 22, box.top + (boxHeight - textSize) / 2 + textSize * 3 / 4, count);
            place.left = int32_t(s - 4);
            place.right = int32_t(s + 18);
        }
    }
    // Fitted to the picture's proportions, then to its size.
    long placeWidth = long(place.right) - place.left, placeHeight = long(place.bottom) - place.top;
    if (placeWidth <= 21 || placeHeight <= 23) {
        // The side that lacks more decides. A place of 11 by 24 lacks 11 against 0, so its height
        // is cut to 11 * 24 / 22 = 12, centred. A place of 40 by 12 lacks height, so its width is
        // cut to 12 * 22 / 24 = 11.
        if (22 - placeWidth > 24 - placeHeight) {
            const long fitted = placeWidth * 24 / 22;
            if (fitted < placeHeight) {
                place.top = int32_t(place.top + (placeHeight - fitted) / 2);
                place.bottom = int32_t(place.top + fitted);
                frame = true;
            }
        } else {
            const long fitted = placeHeight * 22 / 24;
            if (placeWidth > fitted) {
                place.left = int32_t(place.left + (placeWidth - fitted) / 2);
                place.right = int32_t(place.left + fitted);
                frame = true;
            }
        }
    }
    placeWidth = long(place.right) - place.left;
    placeHeight = long(place.bottom) - place.top;
    // A place that is too large is cut to the picture's size around its middle: 100 wide moves the
    // left edge by 39 and leaves 39 to 61.
    if (placeWidth > 22) {
        place.left = int32_t(place.left + (placeWidth - 22) / 2);
        place.right = place.left + 22;
    }
    if (placeHeight > 24) {
        place.top = int32_t(place.top + (placeHeight - 24) / 2);
        place.bottom = place.top + 24;
    }
    if (frame) {
        // A sunken border: light edges below and right, dark above and left.
        PenNormal();
        const RGBColor dark = UGAColorRamp::GetColor(6), light = UGAColorRamp::GetColor(3);
        RGBForeColor(&dark);
        // The lines end one pixel inside the right and bottom edges, which lie outside the box.
        // The light lines start one row down and stop one column short, so the top right and
        // bottom left corners stay dark.
        MoveTo(box.left, box.bottom - 1);
        LineTo(box.left, box.top);
        LineTo(box.right - 1, box.top);
        RGBForeColor(&light);
        MoveTo(box.right - 1, box.top + 1);
        LineTo(box.right - 1, box.bottom - 1);
        LineTo(box.left + 1, box.bottom - 1);
    }
    // The cuts above leave at most 22 by 24, so for these pictures this means exactly that size.
    // In a smaller place the picture is left out and only a border, if asked for, is seen.
    if (long(place.right) - place.left >= 22 && long(place.bottom) - place.top >= 24) DrawPicture(picture, place);
}
