/*
 * Turns settings values into prefixed base64 text and back with libsodium's secretbox. Both
 * directions get the key through key(), which asks the key source once and shares the answer under
 * a mutex.
 */
#include "secret/value_protector.hpp"

#include <vector>

#include <sodium.h>

namespace orvane {

Result<std::unique_ptr<ValueProtector>> ValueProtector::create(ProtectionKeySource& keys)
{
    // A repeated initialisation returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        return fail(ErrorKind::platform, "libsodium cannot be initialised");
    return std::unique_ptr<ValueProtector>(new ValueProtector(keys));
}

Result<ProtectionKey> ValueProtector::key()
{
    std::lock_guard lock(mutex_);
    // A failure is kept like a key, so the source is not asked again. The lock is held during the
    // call, so two first uses cannot both create a key.
    if (!key_)
        key_ = keys_.load_or_create();
    return *key_;
}

void ValueProtector::look_up_key()
{
    std::lock_guard lock(mutex_);
    if (key_)
        return;
    auto stored = keys_.look_up();
    if (!stored)
        key_ = std::unexpected(stored.error());
    else if (*stored)
        key_ = **stored;
}

Result<std::string> ValueProtector::protect(std::string_view plain)
{
    auto secret = key();
    if (!secret)
        return std::unexpected(secret.error());
    // Nonce, tag and ciphertext in one buffer: 5 bytes of text take 24 + 16 + 5 = 45 bytes, or 60
    // base64 characters.
    std::vector<std::uint8_t> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    std::uint8_t* nonce = sealed.data();
    // A fresh nonce for each value; reusing one under the same key would break the encryption.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const std::uint8_t*>(plain.data()),
                          plain.size(), nonce, secret->data());

    std::string encoded(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1); // the terminating NUL
    return std::string(prefix) + encoded;
}

Result<std::string> ValueProtector::unprotect(std::string_view value)
{
    if (!is_protected(value))
        return std::string(value);
    auto secret = key();
    if (!secret)
        return std::unexpected(secret.error());

    std::string_view encoded = value.substr(prefix.size());
    // Decoded bytes never outnumber their base64 characters, so this size is enough.
    std::vector<std::uint8_t> sealed(encoded.size());
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return fail(ErrorKind::invalid_argument, "a protected value is damaged");
    const std::uint8_t* nonce = sealed.data();
    // The length check above keeps both subtractions from wrapping.
    std::size_t cipher_length = length - crypto_secretbox_NONCEBYTES;
    std::string plain(cipher_length - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<std::uint8_t*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipher_length, nonce, secret->data()) != 0)
        return fail(ErrorKind::invalid_argument, "a protected value cannot be read with this user's key");
    return plain;
}

} // namespace orvane
