#pragma once

// Notifications through the desktop's notification service on the session bus
// (org.freedesktop.Notifications, which GNOME, KDE and the small notification daemons
// offer). Without a session bus or a service on it nothing is shown, and the caller learns so.

#include <string_view>

namespace DesktopNotifications {

// Posts a notification of the application; true when the service took it.
bool Post(std::string_view inApplication, std::string_view inTitle, std::string_view inBody);

}  // namespace DesktopNotifications
