/*
 * Keeps the sealing key in the desktop keyring through libsecret. IfAnswering asks the session bus
 * whether the service's name is owned and builds a store only then. Find looks the key up by its
 * attributes and decodes it; FindOrCreate returns that key or stores a new one first.
 */
#include "sync/SecretServiceKeyStore.h"

#include "sync/KeyBytes.h"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <stdexcept>

namespace halvorn::app {

namespace {

// Application and kind are what a lookup matches, so changing either would hide a key already
// stored. The label is not part of the search.
constexpr const char* Application = "halvorn";
constexpr const char* Kind = "sync-token-key";
constexpr const char* Label = "Veldrin sign-in key";
// How long the bus may take to say whether the service's name is owned: a session without a keyring must not hold
// up the start.
constexpr int NameCheckMs = 1000;

// The flag makes libsecret match by attributes without the schema's name. The entry with a null
// name ends the attribute list.
const SecretSchema& KeySchema() {
    static const SecretSchema schema{"org.halvorn.SyncKey",
                                     SECRET_SCHEMA_DONT_MATCH_NAME,
                                     {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                     0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}

// GLib's error and string owners, so every path frees them.
struct ErrorHolder {
    GError* Error = nullptr;
    ~ErrorHolder() {
        if (Error != nullptr) {
            g_error_free(Error);
        }
    }
    // A call can fail without setting an error, so there is a fallback text.
    std::string Message() const { return Error != nullptr ? Error->message : "the keyring did not answer"; }
};

bool NameHasOwner(GDBusConnection* bus) {
    ErrorHolder error;
    // The call takes over the floating parameter tuple, so only the reply is released here.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        NameCheckMs, nullptr, &error.Error);
    if (reply == nullptr) {
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned == TRUE;
}

} // namespace

std::unique_ptr<SecretServiceKeyStore> SecretServiceKeyStore::IfAnswering() {
    // Without an address GLib would try to launch a bus of its own.
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        return nullptr;
    }
    ErrorHolder error;
    // This returns a reference the caller owns, so it is given back once the question is answered.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.Error);
    if (bus == nullptr) {
        return nullptr;
    }
    const bool answering = NameHasOwner(bus);
    g_object_unref(bus);
    // The constructor is private, which std::make_unique could not reach.
    return answering ? std::unique_ptr<SecretServiceKeyStore>(new SecretServiceKeyStore()) : nullptr;
}

std::optional<TokenProtector::Key> SecretServiceKeyStore::Find() {
    ErrorHolder error;
    // The attribute pairs are variadic and need the closing null; they must equal those used when
    // storing.
    gchar* text = secret_password_lookup_sync(&KeySchema(), nullptr, &error.Error, "application", Application, "kind",
                                              Kind, nullptr);
    if (text == nullptr) {
        return std::nullopt;
    }
    const auto bytes = TokenProtector::DecodeBase64(text);
    // libsecret's own function clears the text before freeing it; the decoded bytes are separate
    // by then.
    secret_password_free(text);
    return bytes ? KeyFromBytes(*bytes) : std::nullopt;
}

TokenProtector::Key SecretServiceKeyStore::FindOrCreate() {
    if (const auto key = Find()) {
        return *key;
    }
    const TokenProtector::Key key = TokenProtector::NewKey();
    const std::string text =
        TokenProtector::EncodeBase64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    ErrorHolder error;
    // Storing under the same attributes updates an existing item, so a damaged key is replaced.
    // The key is returned only after it was kept, since data sealed with a lost key could not be
    // opened again.
    if (secret_password_store_sync(&KeySchema(), SECRET_COLLECTION_DEFAULT, Label, text.c_str(), nullptr,
                                   &error.Error, "application", Application, "kind", Kind, nullptr) == FALSE) {
        throw std::runtime_error(fmt::format("The sign-in key could not be kept in the keyring: {}", error.Message()));
    }
    return key;
}

} // namespace halvorn::app
