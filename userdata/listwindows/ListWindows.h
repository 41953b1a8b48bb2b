#pragma once

// The list windows as the application sees them: the view classes to register at start, and
// the commands that open the windows (Show Bookmarks 4001, Show History 3002, Cookies 5021,
// Downloads 1004, Form Data 5028, Site Settings 5022, Certificates 5034).

#include "platform/toolbox/Types.h"

inline constexpr CommandT kShowHistory = 3002;
inline constexpr CommandT kShowBookmarks = 4001;
inline constexpr CommandT kShowCookies = 5021;
inline constexpr CommandT kShowDownloads = 1004;
inline constexpr CommandT kShowFormData = 5028;
inline constexpr CommandT kShowCertificates = 5034;

void RegisterListWindows();
// Opens (or brings to the front) the list window of a command; false for another command.
bool OpenListWindowForCommand(CommandT inCommand);
