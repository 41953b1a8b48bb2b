/*
 * Offers one object with one interface on a D-Bus message bus and turns its calls and property
 * accesses into calls on a DBusService::Handler. StartBus connects, registers the object and then
 * claims the bus name; EndBus undoes this by deleting the State. Requests queue on the State's own
 * main context, so the handler runs when DispatchBus turns it. The three callbacks first check the
 * caller's user, then convert between GVariant and DBusValue, and answer with a D-Bus error when
 * something does not fit.
 */
#include "platform/services/desktop/DesktopParts.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// What one connection owns. The destructor undoes only what is set, so StartBus can return at any
// failure and leave the clean-up to it. The handler is borrowed and must outlive the State.
struct DBusService::State {
    GMainContext* context = nullptr;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
    std::string busName, path;
    Handler* handler = nullptr;

    ~State() {
        if (bus != nullptr) {
            // The object goes first, so no new call reaches the handler while the name is given
            // back and the connection closes.
            if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
            // Set only after the name was granted, so a failed start does not try to release a
            // name it never had.
            if (!busName.empty()) {
                GVariant* released = g_dbus_connection_call_sync(
                    bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                    g_variant_new("(s)", busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
                if (released != nullptr) g_variant_unref(released);
            }
            // Closing does not wait for messages still queued; the flush sends the last replies
            // and signals first.
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (context != nullptr) {
            // Calls still queued for the handler are dropped with the context.
            while (g_main_context_iteration(context, FALSE)) {}
            g_main_context_unref(context);
        }
    }
};

namespace {

// A value of the D-Bus type, or nullopt when the types do not agree.
std::optional<DBusValue> ValueFromVariant(GVariant* inValue) {
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_BOOLEAN)) return DBusValue(bool(g_variant_get_boolean(inValue)));
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_INT32)) return DBusValue(SInt32(g_variant_get_int32(inValue)));
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_UINT32)) return DBusValue(UInt32(g_variant_get_uint32(inValue)));
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_STRING))
        return DBusValue(std::string(g_variant_get_string(inValue, nullptr)));
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE("ai"))) {
        gsize count = 0;
        // The count is in elements, not bytes, and the array belongs to the variant, so it is
        // copied into the vector.
        const auto* items = static_cast<const gint32*>(g_variant_get_fixed_array(inValue, &count, sizeof(gint32)));
        return DBusValue(std::vector<SInt32>(items, items + count));
    }
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_BYTESTRING)) {
        gsize count = 0;
        const auto* bytes = static_cast<const UInt8*>(g_variant_get_fixed_array(inValue, &count, 1));
        return DBusValue(std::vector<UInt8>(bytes, bytes + count));
    }
    if (g_variant_is_of_type(inValue, G_VARIANT_TYPE_STRING_ARRAY)) {
        std::vector<std::string> texts;
        gsize count = 0;
        const gchar** items = g_variant_get_strv(inValue, &count);
        for (gsize i = 0; i < count; ++i) texts.emplace_back(items[i]);
        // Only the array of pointers is ours to free; the strings belong to the variant and were
        // copied above.
        g_free(items);
        return DBusValue(std::move(texts));
    }
    // Any other type, such as a double or a dictionary, has no DBusValue here, and the callers
    // turn this into an error.
    return std::nullopt;
}

// A floating variant of the value in the signature's type; null when they do not agree.
GVariant* VariantFromValue(const DBusValue& inValue, const char* inSignature) {
    // A null signature becomes "", which matches no type below and so gives null.
    const std::string type = inSignature != nullptr ? inSignature : "";
    if (type == "b" && std::holds_alternative<bool>(inValue)) return g_variant_new_boolean(std::get<bool>(inValue));
    if (type == "i" && std::holds_alternative<SInt32>(inValue)) return g_variant_new_int32(std::get<SInt32>(inValue));
    if (type == "u" && std::holds_alternative<UInt32>(inValue)) return g_variant_new_uint32(std::get<UInt32>(inValue));
    if (type == "s" && std::holds_alternative<std::string>(inValue)) {
        const std::string& text = std::get<std::string>(inValue);
        // Texts on the bus must be UTF-8: anything else is shown with replacement marks.
        if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return g_variant_new_string(text.c_str());
        // A zero byte inside the text also fails the check above, so it gets a mark here instead
        // of cutting the text short at c_str.
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        GVariant* variant = g_variant_new_string(valid);
        g_free(valid);
        return variant;
    }
    if (type == "ai" && std::holds_alternative<std::vector<SInt32>>(inValue)) {
        const auto& items = std::get<std::vector<SInt32>>(inValue);
        return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, items.data(), items.size(), sizeof(gint32));
    }
    if (type == "ay" && std::holds_alternative<std::vector<UInt8>>(inValue)) {
        // Bytes as they are: data need not be text.
        const auto& bytes = std::get<std::vector<UInt8>>(inValue);
        return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    }
    if (type == "as" && std::holds_alternative<std::vector<std::string>>(inValue)) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
        for (const std::string& text : std::get<std::vector<std::string>>(inValue)) {
            // Goes through the "s" case so that each element gets the same UTF-8 repair. The
            // builder takes over the floating item, so nothing is released here.
            GVariant* item = VariantFromValue(text, "s");
            g_variant_builder_add_value(&builder, item);
        }
        return g_variant_builder_end(&builder);
    }
    return nullptr;
}

std::string SignatureOf(const DBusValue& inValue) {
    // Indexed by the variant's alternative, so this order must be that of the types in DBusValue:
    // a new or moved alternative needs the same change here, or signals go out with the wrong
    // signature.
    static const char* const kTypes[] = {"b", "i", "u", "s", "ai", "as", "ay"};
    return kTypes[inValue.index()];
}

// The bus tells which user a caller runs as; only the program's own user may drive it.
bool CallerIsOwnUser(GDBusConnection* inBus, const gchar* inSender) {
    if (inSender == nullptr) return false;
    // Waits at most 1000 ms, during which the dispatching thread stands still. An error or a
    // time-out gives no answer and counts as another user, so the request is refused.
    GVariant* answer = g_dbus_connection_call_sync(
        inBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
        g_variant_new("(s)", inSender), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (answer == nullptr) return false;
    guint32 user = 0;
    g_variant_get(answer, "(u)", &user);
    g_variant_unref(answer);
    return user == getuid();
}

// Each path must answer the invocation exactly once: the return functions take it over, so it must
// not be touched after them, and a path without an answer would leave the caller waiting for its
// own time-out.
void OnMethodCall(GDBusConnection* inBus, const gchar* inSender, const gchar*, const gchar*, const gchar* inMethod,
                  GVariant* inParameters, GDBusMethodInvocation* inInvocation, gpointer inState) {
    auto* state = static_cast<DBusService::State*>(inState);
    if (!CallerIsOwnUser(inBus, inSender)) {
        g_dbus_method_invocation_return_dbus_error(inInvocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "Only the user the browser runs as may drive it.");
        return;
    }
    const GDBusMethodInfo* info = g_dbus_method_invocation_get_method_info(inInvocation);
    std::vector<DBusValue> arguments;
    const gsize count = g_variant_n_children(inParameters);
    for (gsize i = 0; i < count; ++i) {
        GVariant* child = g_variant_get_child_value(inParameters, i);
        std::optional<DBusValue> value = ValueFromVariant(child);
        g_variant_unref(child);
        // The handler is not called until every argument has been converted, so it never sees a
        // partial list.
        if (!value) {
            g_dbus_method_invocation_return_dbus_error(inInvocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                       "An argument has a type the browser does not take.");
            return;
        }
        arguments.push_back(std::move(*value));
    }
    std::vector<DBusValue> results;
    std::string error;
    if (!state->handler->Call(inMethod, arguments, results, error)) {
        g_dbus_method_invocation_return_dbus_error(inInvocation, "org.freedesktop.DBus.Error.Failed",
                                                   error.empty() ? "The call failed." : error.c_str());
        return;
    }
    GVariantBuilder reply;
    g_variant_builder_init(&reply, G_VARIANT_TYPE_TUPLE);
    size_t index = 0;
    // The declared out arguments decide the reply, not the results: with "s" and "u" declared, one
    // result is an error, while a third would be ignored. Without method information the reply is
    // an empty tuple.
    for (GDBusArgInfo** out = info != nullptr ? info->out_args : nullptr; out != nullptr && *out != nullptr;
         ++out, ++index) {
        GVariant* value = index < results.size() ? VariantFromValue(results[index], (*out)->signature) : nullptr;
        if (value == nullptr) {
            // A builder that is not ended must be cleared, or the values already added would leak.
            g_variant_builder_clear(&reply);
            g_dbus_method_invocation_return_dbus_error(inInvocation, "org.freedesktop.DBus.Error.Failed",
                                                       "The browser's answer does not fit the interface.");
            return;
        }
        g_variant_builder_add_value(&reply, value);
    }
    g_dbus_method_invocation_return_value(inInvocation, g_variant_builder_end(&reply));
}

GVariant* OnGetProperty(GDBusConnection* inBus, const gchar* inSender, const gchar*, const gchar* inInterface,
                        const gchar* inName, GError** outError, gpointer inState) {
    auto* state = static_cast<DBusService::State*>(inState);
    if (!CallerIsOwnUser(inBus, inSender)) {
        g_set_error(outError, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                    "Only the user the browser runs as may read it.");
        return nullptr;
    }
    const GDBusInterfaceInfo* interface = g_dbus_node_info_lookup_interface(state->node, inInterface);
    const GDBusPropertyInfo* property =
        interface != nullptr ? g_dbus_interface_info_lookup_property(const_cast<GDBusInterfaceInfo*>(interface), inName)
                             : nullptr;
    // The handler is asked only for properties the interface declares, and its value must fit the
    // declared signature: a UInt32 for a property of type "i" ends as an error, as nothing is
    // converted between number types.
    std::optional<DBusValue> value = property != nullptr ? state->handler->GetProperty(inName) : std::nullopt;
    GVariant* variant = value ? VariantFromValue(*value, property->signature) : nullptr;
    // GDBus needs the error set whenever null is returned; an undeclared name, a handler without a
    // value and a type that does not fit all end here.
    if (variant == nullptr) g_set_error(outError, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "No value for %s.", inName);
    return variant;
}

gboolean OnSetProperty(GDBusConnection* inBus, const gchar* inSender, const gchar*, const gchar*, const gchar* inName,
                       GVariant* inValue, GError** outError, gpointer inState) {
    auto* state = static_cast<DBusService::State*>(inState);
    if (!CallerIsOwnUser(inBus, inSender)) {
        g_set_error(outError, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                    "Only the user the browser runs as may set it.");
        return FALSE;
    }
    const std::optional<DBusValue> value = ValueFromVariant(inValue);
    // A value of an unsupported type is refused before the handler sees it; the handler's own
    // false gives the same error.
    if (!value || !state->handler->SetProperty(inName, *value)) {
        g_set_error(outError, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s cannot take that value.", inName);
        return FALSE;
    }
    return TRUE;
}

const GDBusInterfaceVTable kInterfaceTable = {OnMethodCall, OnGetProperty, OnSetProperty, {}};

}  // namespace

// Returns a State the caller must hand to EndBus, or null with the reason in outError. The name is
// claimed last, so that a client which sees it on the bus finds the object already there.
DBusService::State* StartBus(const std::string& inAddress, const std::string& inBusName,
                             const std::string& inObjectPath, const std::string& inIntrospection,
                             DBusService::Handler& inHandler, std::string& outError) {
    auto state = std::make_unique<DBusService::State>();
    state->handler = &inHandler;
    state->path = inObjectPath;
    GError* error = nullptr;
    state->node = g_dbus_node_info_new_for_xml(inIntrospection.c_str(), &error);
    // Exactly one interface is required, because registration and signals both use interfaces[0].
    // When the XML parsed but holds none or two, error is null and the fixed text is used.
    if (state->node == nullptr || state->node->interfaces == nullptr || state->node->interfaces[0] == nullptr ||
        state->node->interfaces[1] != nullptr) {
        outError = error != nullptr ? error->message : "the interface description names not one interface";
        g_clear_error(&error);
        return nullptr;
    }
    // The calls for the object are handed to the context that is the thread's default while
    // the object is registered: the program's own, turned by Dispatch.
    state->context = g_main_context_new();
    g_main_context_push_thread_default(state->context);
    // A connection made from an address is private to this State, not the shared one g_bus_get
    // hands out, so the destructor can close it without cutting off others in the process.
    state->bus =
        g_dbus_connection_new_for_address_sync(inAddress.c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (state->bus != nullptr) {
        // With exit-on-close set, GDBus would end the whole process when the bus goes away.
        g_dbus_connection_set_exit_on_close(state->bus, FALSE);
        // The callbacks get the bare State pointer; it stays good because release() at the end
        // hands on the same object without moving it.
        state->registration =
            g_dbus_connection_register_object(state->bus, inObjectPath.c_str(), state->node->interfaces[0],
                                              &kInterfaceTable, state.get(), nullptr, &error);
    }
    // Popped before the checks below, so the thread has its former default context back on failure
    // too.
    g_main_context_pop_thread_default(state->context);
    if (state->bus == nullptr || state->registration == 0) {
        outError = error != nullptr ? error->message : "the object cannot be offered";
        g_clear_error(&error);
        return nullptr;
    }
    // DO_NOT_QUEUE: a name someone else holds is an answer at once (3), not a wait.
    GVariant* answer =
        g_dbus_connection_call_sync(state->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", inBusName.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (answer == nullptr) {
        outError = error != nullptr ? error->message : "the name cannot be asked for";
        g_clear_error(&error);
        return nullptr;
    }
    guint32 result = 0;
    g_variant_get(answer, "(u)", &result);
    g_variant_unref(answer);
    if (result != 1 && result != 4) {  // primary owner, or already the owner
        outError = "another program owns " + inBusName;
        return nullptr;
    }
    // From here the destructor gives the name back.
    state->busName = inBusName;
    return state.release();
}

void DispatchBus(DBusService::State* inBus) {
    // FALSE means it never blocks: it handles what is ready and returns, so requests wait until
    // the next call of this function.
    while (g_main_context_iteration(inBus->context, FALSE)) {}
}

void EndBus(DBusService::State* inBus) { delete inBus; }

void EmitBusSignal(DBusService::State* inBus, const std::string& inName, const std::vector<DBusValue>& inArguments) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_TUPLE);
    for (const DBusValue& value : inArguments) {
        // A signal's arguments take their types from the values themselves; they are not compared
        // with the interface description, so the caller must pass what it declares.
        GVariant* variant = VariantFromValue(value, SignatureOf(value).c_str());
        if (variant != nullptr) g_variant_builder_add_value(&arguments, variant);
    }
    // With a null destination the signal goes to every listener on the bus. Emitting only queues
    // it, and the floating tuple is taken over by the call.
    g_dbus_connection_emit_signal(inBus->bus, nullptr, inBus->path.c_str(), inBus->node->interfaces[0]->name,
                                  inName.c_str(), g_variant_builder_end(&arguments), nullptr);
}
