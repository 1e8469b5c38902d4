/*
 * Seals a page's text under a passphrase and opens it again. SealKey::Derive turns the passphrase
 * into a key with Argon2id, using a salt and cost that travel with the key. Sealing writes a
 * 50-byte header and then the XChaCha20-Poly1305 ciphertext, authenticated over the page ID
 * followed by that header. Opening parses the header and either derives the key again from the
 * stored salt and cost, or checks that a kept key matches them, before decrypting into
 * SecretBytes. The cost for new seals lives in two process-wide atomics, and base64 helpers carry
 * payloads as text.
 */
#include "protect/sealed_payload.h"

#include <sodium.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace jb::protect {

namespace {

// Argon2id at 3 passes over 96 MiB: about 0.3 s here, and a guess costs an attacker as much.
constexpr SealParams kDefaultParams{3, 96 * 1024};
constexpr std::uint32_t kMaxOps = 64;
constexpr std::uint32_t kMaxMemKiB = 1024 * 1024;

// Each field is its own atomic, so SetSealParamsForNewPages stores them one after the other.
std::atomic<std::uint32_t> newOps{kDefaultParams.opsLimit};
std::atomic<std::uint32_t> newMemKiB{kDefaultParams.memLimitKiB};

// Least significant byte first: 96 * 1024 = 0x18000 is appended as the bytes 00 80 01 00.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads the 4 bytes at `at` back into the value PutU32 wrote, starting from the highest byte. The
// caller must ensure at + 4 bytes exist; ReadPayloadHeader checks the length first.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// 1 + 1 + 4 + 4 + 16 + 24 bytes, which is exactly kPayloadHeaderSize (50) and matches the offsets
// ReadPayloadHeader reads.
std::string HeaderBytes(const SealKey& key, const std::array<std::uint8_t, kNonceSize>& nonce) {
    std::string header;
    header += static_cast<char>(kPayloadVersion);
    header += static_cast<char>(kPayloadAlgorithms);
    PutU32(header, key.Params().opsLimit);
    PutU32(header, key.Params().memLimitKiB);
    header.append(reinterpret_cast<const char*>(key.Salt().data()), key.Salt().size());
    header.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    return header;
}

// The page ID first, then the payload's header: both bound to the ciphertext by its tag.
std::string AssociatedData(std::string_view pageId, std::string_view header) {
    std::string ad(pageId);
    ad.append(header);
    return ad;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// The static makes sodium_init run only once, even across threads. A negative status is kept, so
// every later call throws again.
void EnsureSodium() {
    static const int status = sodium_init();
    if (status < 0) throw std::runtime_error("the cryptography library libsodium cannot be started");
}

// A moved-from string may still hold its bytes, for example in a short-string buffer, so the
// source is wiped as well.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.Wipe(); }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        Wipe();
        bytes_ = std::move(other.bytes_);
        other.Wipe();
    }
    return *this;
}

// Only shrinks: the tail is zeroed before the size drops, and a request to grow is ignored.
void SecretBytes::Resize(std::size_t size) {
    if (size >= bytes_.size()) return;
    sodium_memzero(bytes_.data() + size, bytes_.size() - size);
    bytes_.resize(size);
}

void SecretBytes::Wipe() { WipeString(bytes_); }

void WipeString(std::string& s) {
    // The whole allocation: bytes past the size may hold what an earlier size held.
    if (s.capacity() > 0) sodium_memzero(s.data(), s.capacity());
    s.clear();
}

SealParams SealParamsForNewPages() { return {newOps.load(), newMemKiB.load()}; }

void SetSealParamsForNewPages(SealParams params) {
    newOps = params.opsLimit;
    newMemKiB = params.memLimitKiB;
}

// libsodium's memory minimum is in bytes, so it is divided by 1024 to compare in KiB.
bool AcceptableParams(SealParams params) {
    return params.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && params.opsLimit <= kMaxOps &&
           params.memLimitKiB >= crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024 && params.memLimitKiB <= kMaxMemKiB;
}

SealKey SealKey::Derive(std::string_view passphrase, SealParams params) {
    EnsureSodium();
    std::array<std::uint8_t, kSaltSize> salt{};
    randombytes_buf(salt.data(), salt.size());
    return Derive(passphrase, params, salt);
}

// The KiB count is widened before multiplying by 1024: 98304 KiB becomes 100,663,296 bytes.
SealKey SealKey::Derive(std::string_view passphrase, SealParams params,
                        const std::array<std::uint8_t, kSaltSize>& salt) {
    EnsureSodium();
    if (!AcceptableParams(params)) throw std::runtime_error("the sealing parameters are out of range");
    SealKey key;
    key.salt_ = salt;
    key.params_ = params;
    if (crypto_pwhash(key.key_.data(), key.key_.size(), passphrase.data(), passphrase.size(), salt.data(),
                      params.opsLimit, static_cast<std::size_t>(params.memLimitKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("the key of the sealed page cannot be derived (not enough memory)");
    return key;
}

// Copies are plain copies, and each one zeroes its own key when destroyed.
SealKey::~SealKey() { sodium_memzero(key_.data(), key_.size()); }

std::string SealPayload(const SealKey& key, std::string_view pageId, std::string_view text) {
    EnsureSodium();
    std::array<std::uint8_t, kNonceSize> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    return SealPayloadWithNonce(key, pageId, text, nonce);
}

std::string SealPayloadWithNonce(const SealKey& key, std::string_view pageId, std::string_view text,
                                 const std::array<std::uint8_t, kNonceSize>& nonce) {
    EnsureSodium();
    // The associated data is copied from the payload while it holds only the header. Taken after
    // the resize, it would include the zeroed ciphertext space.
    std::string payload = HeaderBytes(key, nonce);
    const std::string ad = AssociatedData(pageId, payload);
    payload.resize(kPayloadHeaderSize + text.size() + kTagSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(payload.data()) + kPayloadHeaderSize,
                                               &written, Bytes(text), text.size(), Bytes(ad), ad.size(), nullptr,
                                               nonce.data(), key.Key().data());
    // `written` is the text's length plus the 16-byte tag; a 10-byte text gives a 76-byte payload.
    payload.resize(kPayloadHeaderSize + static_cast<std::size_t>(written));
    return payload;
}

std::optional<PayloadHeader> ReadPayloadHeader(std::string_view payload) {
    // At least 50 header bytes plus a 16-byte tag are needed, so an empty text (66 bytes in all)
    // still parses. The cost fields are not range-checked here.
    if (payload.size() < kPayloadHeaderSize + kTagSize) return std::nullopt;
    if (static_cast<std::uint8_t>(payload[0]) != kPayloadVersion ||
        static_cast<std::uint8_t>(payload[1]) != kPayloadAlgorithms)
        return std::nullopt;
    PayloadHeader header;
    header.params = {GetU32(payload, 2), GetU32(payload, 6)};
    std::memcpy(header.salt.data(), payload.data() + 10, kSaltSize);
    std::memcpy(header.nonce.data(), payload.data() + 26, kNonceSize);
    return header;
}

std::optional<SecretBytes> OpenPayloadWithKey(const SealKey& key, std::string_view pageId, std::string_view payload) {
    EnsureSodium();
    const std::optional<PayloadHeader> header = ReadPayloadHeader(payload);
    // The nonce comes from the payload, but the salt and cost must be the key's own, or the key
    // cannot fit.
    if (!header || header->params != key.Params() || header->salt != key.Salt()) return std::nullopt;
    const std::string ad = AssociatedData(pageId, payload.substr(0, kPayloadHeaderSize));
    const std::string_view cipher = payload.substr(kPayloadHeaderSize);
    // The length check in ReadPayloadHeader guarantees at least kTagSize ciphertext bytes, so this
    // subtraction cannot wrap.
    SecretBytes text(cipher.size() - kTagSize);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(text.Data()), &length, nullptr,
                                                   Bytes(cipher), cipher.size(), Bytes(ad), ad.size(),
                                                   header->nonce.data(), key.Key().data()) != 0)
        return std::nullopt;
    text.Resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<SecretBytes> OpenPayload(std::string_view passphrase, std::string_view pageId, std::string_view payload,
                                       std::optional<SealKey>* key) {
    // Parameters are checked before deriving, so a damaged header cannot request an outsized
    // Argon2id run. A failed derivation throws out of this function.
    const std::optional<PayloadHeader> header = ReadPayloadHeader(payload);
    if (!header || !AcceptableParams(header->params)) return std::nullopt;
    SealKey derived = SealKey::Derive(passphrase, header->params, header->salt);
    std::optional<SecretBytes> text = OpenPayloadWithKey(derived, pageId, payload);
    // `*key` is assigned only when the text opened.
    if (text && key) *key = derived;
    return text;
}

std::string Base64(std::string_view bytes) {
    EnsureSodium();
    constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
    // The encoded length includes a terminating NUL, which strlen trims: 5 bytes give 8
    // characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), Bytes(bytes), bytes.size(), kVariant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    EnsureSodium();
    // The buffer is large enough for the decoded bytes: 8 characters give a 9-byte buffer for at
    // most 6 bytes.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are ignored, and `end` must reach the end of the input, so trailing or stray
    // characters make the input fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace jb::protect
