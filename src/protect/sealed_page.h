#pragma once
// A sealed page as the data set stores it. The format of the files is unchanged: a sealed page
// is an ordinary protected page whose stored password field holds 8 random characters (reading
// them back reveals nothing) and whose body, deciphered under them, is a small rich-text
// document of a marker line, the sealed payload in base64 lines (sealed_payload.h) and an end
// line. Older readers see a protected page, and with the recovered key only base64.

#include <optional>
#include <string>
#include <string_view>

#include "protect/sealed_payload.h"

namespace jb::protect {

inline constexpr std::string_view kSealBeginLine = "-----BEGIN JOTTERBASE SEALED PAGE-----";
inline constexpr std::string_view kSealEndLine = "-----END JOTTERBASE SEALED PAGE-----";

// 8 random characters (upper-case letters and digits, so that the page key is the same
// characters) for the stored password field of a sealed page; new at every write.
std::string RandomStoredKey();

// The rich text standing as the body of a sealed page holding `text`, under `key`.
std::string SealedBody(const SealKey& key, std::string_view pageId, std::string_view text);
// Whether a deciphered body (a trailer byte may follow the rich text) is a sealed page's.
bool IsSealedBody(std::string_view body);
// The payload in a sealed page's deciphered body; nothing when its lines are not whole base64.
std::optional<std::string> PayloadOfSealedBody(std::string_view body);

// What the store is given to write a sealed page: the password for its stored field and the
// text it enciphers under that password's page key.
struct SealedWrite {
    std::string password;
    std::string text;
};
SealedWrite SealForStore(const SealKey& key, std::string_view pageId, std::string_view rtf);

// Stored bodies as ReadPageBody gives them (enciphered, the trailer byte last) with the page's
// stored password. Whether the page is sealed:
bool IsSealedPage(std::string_view password, std::string_view storedBody);
// The page's rich text, when the passphrase opens it; nothing when the passphrase is wrong or
// the page damaged (the two cannot be told apart) or not sealed. `key` (may be null) gets the
// derived key for writing the page again.
std::optional<SecretBytes> OpenSealedPage(std::string_view passphrase, std::string_view pageId,
                                          std::string_view password, std::string_view storedBody,
                                          std::optional<SealKey>* key = nullptr);
// The payload of a stored sealed page (nothing when it is not one, or damaged).
std::optional<std::string> StoredPayload(std::string_view password, std::string_view storedBody);

// What a user is told when a sealed page does not open.
inline constexpr std::string_view kWrongPassphrase = "wrong passphrase, or the page is damaged";
// The shortest passphrase a page may be sealed with.
inline constexpr std::size_t kMinPassphrase = 10;

}  // namespace jb::protect
