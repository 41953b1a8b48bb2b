/*
 * Sends one desktop notification as a blocking Notify call on the session bus and reports whether
 * the service answered. A failure becomes false, and its error text is dropped.
 */
#include "platform/services/desktop/DesktopParts.h"

#include <gio/gio.h>

#include <string>

namespace {

constexpr int kCallTimeoutMs = 1000;  // a hung service must not hold up the program for long

}  // namespace

// The caller found a session bus.
bool PostNotification(std::string_view inApplication, std::string_view inTitle, std::string_view inBody) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    // A string_view need not end in a null character, which the string arguments below require.
    const std::string application(inApplication), title(inTitle), body(inBody);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // g_variant_new uses up both builders, so they are not cleared here; 0u replaces no earlier
    // notification and -1 leaves the expiry to the server.
    GVariant* result =
        g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "Notify",
                                    g_variant_new("(susssasa{sv}i)", application.c_str(), 0u, "", title.c_str(),
                                                  body.c_str(), &actions, &hints, -1),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (result == nullptr) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(result);
    return true;
}
