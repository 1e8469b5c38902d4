/*
 * Builds and reads the stored body of a sealed page. SealedBody wraps the base64 of SealPayload in
 * a small Courier New rich-text document between the begin and end lines. Reading runs the other
 * way: the stored body is deciphered with Rc4Bytes under PageKey of the stored password, reduced
 * to plain text, and searched for those marker lines. SealForStore pairs a fresh random stored key
 * with the body, and OpenSealedPage chains StoredPayload with OpenPayload.
 */
#include "protect/sealed_page.h"

#include <sodium.h>

#include "protect/decipher.h"
#include "protect/page_key.h"
#include "richtext/richtext.h"

namespace jb::protect {

namespace {

// A 200-character base64 string becomes three lines of 76, 76 and 48 characters.
constexpr std::size_t kLineLength = 76;

// The lines of the plain text of a body; an empty trailing line is dropped.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string Deciphered(std::string_view password, std::string_view storedBody) {
    return Rc4Bytes(PageKey(password), storedBody);
}

}  // namespace

// EnsureSodium runs before randombytes_uniform. The bound sizeof - 1 leaves out the array's
// terminating null, so each pick is one of the alphabet's letters.
std::string RandomStoredKey() {
    EnsureSodium();
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string key(8, ' ');
    for (char& c : key) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return key;
}

// append(base64, at, kLineLength) takes only what remains for the last line. Every line, including
// both marker lines, ends with \par and CRLF.
std::string SealedBody(const SealKey& key, std::string_view pageId, std::string_view text) {
    const std::string base64 = Base64(SealPayload(key, pageId, text));
    std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 ";
    body.append(kSealBeginLine).append("\\par\r\n");
    for (std::size_t at = 0; at < base64.size(); at += kLineLength)
        body.append(base64, at, kLineLength).append("\\par\r\n");
    body.append(kSealEndLine).append("\\par\r\n}");
    return body;
}

// Only the first plain-text line is checked, so a body with a begin line but no end line still
// counts as sealed.
bool IsSealedBody(std::string_view body) {
    const std::string text = richtext::PlainTextOf(body);
    const std::vector<std::string_view> lines = Lines(text);
    return !lines.empty() && lines.front() == kSealBeginLine;
}

// Lines after the end line are ignored. If the end line is never found, the result is nothing,
// even when the base64 gathered so far would decode.
std::optional<std::string> PayloadOfSealedBody(std::string_view body) {
    const std::string text = richtext::PlainTextOf(body);
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || lines.front() != kSealBeginLine) return std::nullopt;
    std::string base64;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == kSealEndLine) return FromBase64(base64);
        base64.append(lines[i]);
    }
    return std::nullopt;  // cut short: no end line
}

SealedWrite SealForStore(const SealKey& key, std::string_view pageId, std::string_view rtf) {
    return {RandomStoredKey(), SealedBody(key, pageId, rtf)};
}

// An empty stored password means not sealed, without deciphering anything.
bool IsSealedPage(std::string_view password, std::string_view storedBody) {
    return !password.empty() && IsSealedBody(Deciphered(password, storedBody));
}

std::optional<std::string> StoredPayload(std::string_view password, std::string_view storedBody) {
    if (password.empty()) return std::nullopt;
    return PayloadOfSealedBody(Deciphered(password, storedBody));
}

// When the stored body holds no payload, the result is nothing and the passphrase is never tried.
// `key` is handed on to OpenPayload unchanged.
std::optional<SecretBytes> OpenSealedPage(std::string_view passphrase, std::string_view pageId,
                                          std::string_view password, std::string_view storedBody,
                                          std::optional<SealKey>* key) {
    const std::optional<std::string> payload = StoredPayload(password, storedBody);
    if (!payload) return std::nullopt;
    return OpenPayload(passphrase, pageId, *payload, key);
}

}  // namespace jb::protect
