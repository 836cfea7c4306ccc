/*
 * Reads and creates the settings key as base64 text in the Secret Service, found by the schema and
 * an `application` attribute holding `identifier_`. load_or_create starts with look_up and
 * generates a random key only when the lookup succeeds without finding an item. A failed lookup or
 * an undecodable item comes back as an error, so neither leads to a new key being stored over an
 * existing one.
 */
#include "platform/linux/secret_service_key_source.hpp"

#include <cstring>

#include <libsecret/secret.h>
#include <sodium.h>

#include "core/log.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

namespace {

const SecretSchema* key_schema()
{
    static const SecretSchema schema = [] {
        // Zeroed, so the entry after the one attribute has a null name, which ends the list.
        SecretSchema built{};
        built.name = "com.tarnwell.quickactions.SettingsKey";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

Result<ProtectionKey> decode(const char* text)
{
    ProtectionKey key{};
    std::size_t length = 0;
    // Excess bytes or trailing characters make the call itself fail; the length comparison catches
    // text that decodes to too few bytes.
    if (sodium_base642bin(key.data(), key.size(), text, std::strlen(text), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size())
        return fail(ErrorKind::invalid_argument, "the stored settings key is damaged");
    return key;
}

std::string failure(const GErrorPtr& error)
{
    return "no Secret Service: " + std::string(error ? error->message : "unknown error");
}

} // namespace

Result<std::optional<ProtectionKey>> SecretServiceKeySource::look_up()
{
    GError* lookup_error = nullptr;
    CHandle<gchar, secret_password_free> stored(
        secret_password_lookup_sync(key_schema(), nullptr, &lookup_error, "application", identifier_.c_str(), nullptr));
    // Checked before the null test, because a null password means either a failure or no item.
    if (GErrorPtr error(lookup_error); error)
        return fail(ErrorKind::platform, failure(error));
    if (!stored)
        return std::nullopt;
    return decode(stored.get());
}

Result<ProtectionKey> SecretServiceKeySource::load_or_create()
{
    auto stored = look_up();
    if (!stored)
        return std::unexpected(stored.error());
    if (*stored)
        return **stored;

    ProtectionKey key{};
    randombytes_buf(key.data(), key.size());
    // The length includes the terminating zero that sodium_bin2base64 writes.
    std::string encoded(sodium_base64_encoded_len(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string label = "Tarnwell Orvane: key of the settings file";
    GError* store_error = nullptr;
    gboolean saved = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), encoded.c_str(),
                                                nullptr, &store_error, "application", identifier_.c_str(), nullptr);
    GErrorPtr error(store_error);
    // Wiped before the result is checked, so the failure path clears the encoded key too.
    sodium_memzero(encoded.data(), encoded.size());
    if (!saved)
        return fail(ErrorKind::platform, failure(error));
    log::info("created the settings protection key in the Secret Service");
    return key;
}

} // namespace orvane::gtk
