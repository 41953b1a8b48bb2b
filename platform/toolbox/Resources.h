#pragma once

// The application's resources, compiled into the program from resources/ (see
// resources/README.md for the formats), looked up by type and number:
//   'STR#'  string lists, items numbered from 1    resources/strings/NNN.txt
//   'STR '  single strings                         resources/string/NNN.txt
//   'TEXT'  texts (pages, style sheets), as stored  resources/texts/NNN.<any extension>
//   'PPob'  view descriptions (JSON)                resources/views/NNN.json
//   'MENU'  menus (JSON)                            resources/menus/NNN.json
//   'cicn'  colour icons (PNG, with alpha)          resources/cicns/NNN.png
//   'PICT'  pictures (PNG, with alpha)              resources/pictures/NNN.png
//   'HEXA'  data files the program writes out        resources/hexa/NNN.<any extension>
// Texts are UTF-8.

#include <map>
#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

inline constexpr ResType kStringListType = FOUR_CHAR_CODE("STR#");
inline constexpr ResType kStringType = FOUR_CHAR_CODE("STR ");
inline constexpr ResType kTextType = FOUR_CHAR_CODE("TEXT");
inline constexpr ResType kViewType = FOUR_CHAR_CODE("PPob");
inline constexpr ResType kMenuType = FOUR_CHAR_CODE("MENU");
inline constexpr ResType kColorIconType = FOUR_CHAR_CODE("cicn");
inline constexpr ResType kPictureType = FOUR_CHAR_CODE("PICT");
inline constexpr ResType kHexDataType = FOUR_CHAR_CODE("HEXA");
// The Java archive of the script bridge's own classes (compiled by the build, not in resources/).
inline constexpr ResType kJavaDataType = FOUR_CHAR_CODE("jdat");

// The string lists most parts read (resources/README.md lists their items): the interface
// texts and the network errors' texts.
inline constexpr SInt16 kInterfaceStrings = 129;
inline constexpr SInt16 kNetErrorStrings = 144;

// Item inIndex (from 1) of string list inListID; false when the list or item is missing.
bool GetIndexedString(SInt16 inListID, SInt16 inIndex, std::string& outText);
// The toolbox form: a missing item gives an empty string; a long one is cut at 255 bytes on
// a character boundary.
void GetIndString(StringPtr outString, SInt16 inListID, SInt16 inIndex);
// Items in the list (0 when there is no such list).
SInt16 CountIndStrings(SInt16 inListID);

bool GetStringResource(SInt16 inID, std::string& outText);
// The text's bytes, alive as long as the program; false when missing.
bool GetTextResource(SInt16 inID, std::string_view& outText);

// Any resource as its stored bytes, by type and number (the types above). Resources of the
// overlay come first; their bytes live until the overlay changes.
bool GetResourceBytes(ResType inType, SInt16 inID, std::string_view& outBytes);

// An overlay of resources of one type over the program's own (a toolbar icon set the user
// opened): inItems by number. An empty map takes the overlay away.
void SetResourceOverlay(ResType inType, std::map<SInt16, std::string> inItems);
// Changes with every change of the overlay: caches of made resources are stale then.
UInt32 GetResourceGeneration();

// Decodes the escapes of the string formats: \n \r \t \\ and \xHH. A malformed escape is
// kept as it stands.
std::string DecodeResourceEscapes(std::string_view inText);
