#pragma once
// The sealed payload: a page's rich text enciphered with XChaCha20-Poly1305 under a key that
// Argon2id derives from a passphrase. Unlike the page password (RC4 under at most 8 characters,
// the password readable from the header record), nothing stored with a sealed page tells its
// text without the passphrase.
//
// Binary layout of a payload (integers little-endian):
//     0   1  version (1)
//     1   1  algorithms (1: Argon2id v1.3 key, XChaCha20-Poly1305-IETF cipher)
//     2   4  Argon2id passes (opslimit)
//     6   4  Argon2id memory in KiB (memlimit / 1024)
//    10  16  salt
//    26  24  nonce
//    50   n  ciphertext: the text followed by its 16-byte tag
// The associated data is the page ID followed by bytes 0-49, so that a payload copied onto
// another page, or with any byte of its header changed, does not open.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jb::protect {

// Makes libsodium ready (once per process); throws std::runtime_error when it cannot be.
void EnsureSodium();

// Bytes wiped with sodium_memzero when they go: the clear text of a sealed page while it is
// in the program's hands. Move only, so that no copy is left behind unwiped.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size, '\0') {}
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { Wipe(); }

    std::string_view View() const { return bytes_; }
    char* Data() { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    void Resize(std::size_t size);  // only ever smaller: a larger one would move the bytes unwiped
    void Wipe();

private:
    std::string bytes_;
};

// Overwrites a string's whole allocation with zero bytes and empties it: for a buffer that held
// a sealed page's text.
void WipeString(std::string& s);

// Argon2id's cost: passes over the memory, and the memory in KiB.
struct SealParams {
    std::uint32_t opsLimit = 0;
    std::uint32_t memLimitKiB = 0;
    friend bool operator==(const SealParams&, const SealParams&) = default;
};

// What new seals are made with: about a third of a second on a two-core machine of 2020.
// Tests lower it through SetSealParamsForNewPages; a stored page always names its own.
SealParams SealParamsForNewPages();
void SetSealParamsForNewPages(SealParams params);
// Whether a stored page's parameters are ones this program will spend time and memory on:
// libsodium's minimums up to 64 passes and 1 GiB, so that a damaged page cannot make the
// program allocate out of proportion.
bool AcceptableParams(SealParams params);

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 24;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kPayloadHeaderSize = 50;
constexpr std::size_t kTagSize = 16;
constexpr std::uint8_t kPayloadVersion = 1;
constexpr std::uint8_t kPayloadAlgorithms = 1;

// A key derived from a passphrase with the salt and parameters it was derived with: what an
// open sealed page keeps, so that writing it again needs no new derivation (a fresh nonce is
// enough). The key is wiped when it goes.
class SealKey {
public:
    // Derives with a fresh random salt.
    static SealKey Derive(std::string_view passphrase, SealParams params);
    // Derives with the given salt. Throws std::runtime_error when libsodium refuses
    // (memory cannot be had, parameters out of its range).
    static SealKey Derive(std::string_view passphrase, SealParams params,
                          const std::array<std::uint8_t, kSaltSize>& salt);

    SealKey(const SealKey& other) = default;
    SealKey& operator=(const SealKey& other) = default;
    ~SealKey();

    const std::array<std::uint8_t, kKeySize>& Key() const { return key_; }
    const std::array<std::uint8_t, kSaltSize>& Salt() const { return salt_; }
    SealParams Params() const { return params_; }

private:
    SealKey() = default;
    std::array<std::uint8_t, kKeySize> key_{};
    std::array<std::uint8_t, kSaltSize> salt_{};
    SealParams params_{};
};

// The payload of `text` for page `pageId` under `key`, with a fresh random nonce.
std::string SealPayload(const SealKey& key, std::string_view pageId, std::string_view text);
// The same with a given nonce: for known-answer tests only (a nonce must never repeat).
std::string SealPayloadWithNonce(const SealKey& key, std::string_view pageId, std::string_view text,
                                 const std::array<std::uint8_t, kNonceSize>& nonce);

// The header fields of a payload, when it has a header this program knows.
struct PayloadHeader {
    SealParams params;
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kNonceSize> nonce{};
};
std::optional<PayloadHeader> ReadPayloadHeader(std::string_view payload);

// The text of a payload: derives the key from the passphrase with the payload's own salt and
// parameters. Nothing (and `key` untouched) when the passphrase is wrong, the payload is damaged
// or belongs to another page, or its parameters are not acceptable. `key` (may be null) gets the
// derived key, for writing the page again.
std::optional<SecretBytes> OpenPayload(std::string_view passphrase, std::string_view pageId, std::string_view payload,
                                       std::optional<SealKey>* key = nullptr);
// The same with a key already derived (a page kept open); nothing when it does not fit.
std::optional<SecretBytes> OpenPayloadWithKey(const SealKey& key, std::string_view pageId, std::string_view payload);

// Standard base64 (RFC 4648, with padding) and back; nothing when `text` is not base64.
std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace jb::protect
