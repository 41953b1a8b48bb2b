#include "platform/services/desktop/DesktopParts.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace desktopsecrets {

namespace {

// The program's schema. Names and accounts are matched exactly; the other attributes are
// there for the keyring's own windows.
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.tolm.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"realm", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"scheme", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

std::string sLastError;

// Owns a GHashTable of attribute strings.
class AttributeTable {
public:
    AttributeTable(std::string_view service, std::string_view account)
        : mTable(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
        Add("service", service);
        Add("account", account);
    }
    ~AttributeTable() { g_hash_table_unref(mTable); }
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;

    void Add(std::string_view name, std::string_view value) {
        g_hash_table_replace(mTable, g_strndup(name.data(), name.size()), g_strndup(value.data(), value.size()));
    }
    GHashTable* Get() const { return mTable; }

private:
    GHashTable* mTable;
};

// Maps a failure to the keychain's errors and keeps its text for the log.
OSStatus Failure(GError* error) {
    if (error == nullptr) {
        sLastError = "the Secret Service refused without saying why";
        return errKCNotAvailable;
    }
    sLastError = error->message ? error->message : "";
    OSStatus result = errKCNotAvailable;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        result = errKCInteractionNotAllowed;
    else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED))
        result = errKCInteractionNotAllowed;  // a prompt refused or dismissed
    g_error_free(error);
    return result;
}

// A lookup answers nothing for an item in a locked keyring: so that a caller does not take
// that for "no password saved" (and store an empty one), look for a locked match.
bool LockedItemExists(const AttributeTable& attributes) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GList* items = secret_service_search_sync(service, Schema(), attributes.Get(), SECRET_SEARCH_ALL, nullptr, &error);
    g_clear_error(&error);
    bool locked = false;
    for (GList* at = items; at != nullptr; at = at->next)
        locked = locked || secret_item_get_locked(static_cast<SecretItem*>(at->data));
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
    return locked;
}

}  // namespace

bool Available() {
    // Without a session bus there is nobody to ask; libsecret would otherwise try to start
    // one through D-Bus's launch helper.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == 0) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr) {
        (void)Failure(error);
        return false;
    }
    g_object_unref(service);
    return true;
}

OSStatus Find(std::string_view service, std::string_view account, std::string& data) {
    AttributeTable attributes(service, account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(Schema(), attributes.Get(), nullptr, &error);
    if (error != nullptr) return Failure(error);
    if (value == nullptr) {
        if (!LockedItemExists(attributes)) return errKCItemNotFound;
        sLastError = "the item is in a locked keyring";
        return errKCInteractionNotAllowed;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    data.assign(bytes, length);
    secret_value_unref(value);
    return noErr;
}

OSStatus Store(std::string_view service, std::string_view account, std::string_view data,
               const Keychain::Attributes& describing) {
    AttributeTable attributes(service, account);
    for (const auto& [name, value] : describing) attributes.Add(name, value);
    // The label is what the keyring's window lists; user names and hosts are not secret.
    const std::string label = "Tolm: " + std::string(service) + " (" + std::string(account) + ")";
    SecretValue* value = secret_value_new(data.data(), gssize(data.size()), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(Schema(), attributes.Get(), SECRET_COLLECTION_DEFAULT,
                                                               label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    return stored ? OSStatus(noErr) : Failure(error);
}

OSStatus Delete(std::string_view service, std::string_view account) {
    AttributeTable attributes(service, account);
    GError* error = nullptr;
    const gboolean removed = secret_password_clearv_sync(Schema(), attributes.Get(), nullptr, &error);
    if (error != nullptr) return Failure(error);
    return removed ? OSStatus(noErr) : OSStatus(errKCItemNotFound);
}

std::string LastError() { return sLastError; }

}  // namespace desktopsecrets
