/*
 * Checks the sealing of page text end to end: a key derived from a passphrase, salt and cost
 * parameters seals text into a payload bound to one page ID, and the payload is wrapped as Base64
 * between marker lines inside a rich-text body and stored through the page store. Opening needs
 * the same passphrase and page ID and reads the cost parameters from the payload itself, so
 * changing the parameters for new pages never affects existing payloads. The parameters for new
 * pages are shared state, so a test that changes them puts the old value back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protect/decipher.h"
#include "protect/page_key.h"
#include "protect/sealed_page.h"
#include "protect/sealed_payload.h"
#include "richtext/richtext.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::protect {
namespace {

// The cheapest cost libsodium takes, so that a test can derive keys by the hundred.
constexpr SealParams kCheap{1, 8};

// Two lowercase digits per byte, high nibble first; byte 0xA5 gives 0xA5 >> 4 = 10, so 'a', then
// 0xA5 & 15 = 5, so "a5".
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> Counting(std::uint8_t from) {
    // The bytes from, from + 1, ... wrap modulo 256 through the cast, so Counting<3>(254) gives
    // 254, 255, 0.
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(from + i);
    return out;
}

// Worked out apart from libsodium (Python's cryptography: Argon2id with one lane, and
// ChaCha20-Poly1305 under the HChaCha20 subkey of the nonce's first 16 bytes).
TEST(SealedPayload, KnownAnswerForFixedSaltNonceAndParameters) {
    // A fixed salt here and a fixed nonce below make the payload deterministic, so it can be
    // compared with a value computed independently.
    const SealKey key = SealKey::Derive("correct horse battery staple", {2, 64}, Counting<kSaltSize>(0));
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(key.Key().data()), key.Key().size())),
              "2df47ede6358ed17a9976d4fcedb897a10036d432a4acef17d263bfc98bd20ac");
    // Unlike SealPayload, this takes the nonce from the caller, which only a known-answer check
    // should do.
    const std::string payload =
        SealPayloadWithNonce(key, "0000002A", "{\\rtf1 secret account 12345678\\par}", Counting<kNonceSize>(100));
    EXPECT_EQ(Hex(payload),
              "01010200000040000000000102030405060708090a0b0c0d0e0f6465666768696a6b6c6d6e6f707172737475767778797a7b"
              "17de9abb7f4fd8683c903a15f3171440eeb5c881b06519a00ca0ca04622fd6c587c94c965d88f701c43ddbb95c5aa2234a09"
              "03");
    auto opened = OpenPayload("correct horse battery staple", "0000002A", payload);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->View(), "{\\rtf1 secret account 12345678\\par}");
}

TEST(SealedPayload, OpensOnlyWithItsPassphraseOnItsPage) {
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    const std::string payload = SealPayload(key, "00000001", "text");
    struct Case {
        const char* passphrase;
        const char* pageId;
        bool opens;
    } cases[] = {
        {"a long enough passphrase", "00000001", true},
        {"A long enough passphrase", "00000001", false},  // case is kept
        {"a long enough passphrase ", "00000001", false},  // and spaces
        {"a long enough passphras", "00000001", false},
        {"a long enough passphrase", "00000002", false},  // a body copied onto another page
    };
    // Each case differs from the sealing call in exactly one input, so a wrongly opening case
    // names the input that was not bound.
    for (const Case& c : cases) EXPECT_EQ(OpenPayload(c.passphrase, c.pageId, payload).has_value(), c.opens) << c.passphrase << " " << c.pageId;
}

TEST(SealedPayload, EveryFlippedByteIsRefused) {
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    const std::string payload = SealPayload(key, "00000001", "some text of the page");
    ASSERT_TRUE(OpenPayload("a long enough passphrase", "00000001", payload));
    // Both the lowest and highest bit of every byte are flipped, the header included, so tampering
    // with the version, parameters, salt or nonce is refused as well as damage to the enciphered
    // part.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        for (unsigned char bit : {0x01, 0x80}) {
            std::string damaged = payload;
            damaged[i] = static_cast<char>(damaged[i] ^ bit);
            EXPECT_FALSE(OpenPayload("a long enough passphrase", "00000001", damaged)) << "byte " << i;
        }
    }
    // Dropping or appending a single byte must also fail, so the payload length is part of what is
    // checked.
    EXPECT_FALSE(OpenPayload("a long enough passphrase", "00000001", payload.substr(0, payload.size() - 1)));
    EXPECT_FALSE(OpenPayload("a long enough passphrase", "00000001", payload + "x"));
}

TEST(SealedPayload, ParametersAreReadFromThePayload) {
    const SealKey key = SealKey::Derive("a long enough passphrase", {2, 16});
    const std::string payload = SealPayload(key, "00000001", "text");
    // Saved here and restored at the end of the test, because the setting outlives this test.
    const SealParams before = SealParamsForNewPages();
    // New pages now use other parameters, so a successful open below can only have taken {2, 16}
    // from the payload's header.
    SetSealParamsForNewPages({1, 32});
    auto header = ReadPayloadHeader(payload);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->params, (SealParams{2, 16}));
    std::optional<SealKey> derived;
    // The optional out-argument receives the derived key, which keeps the payload's own parameters
    // and salt.
    EXPECT_TRUE(OpenPayload("a long enough passphrase", "00000001", payload, &derived));
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->Params(), (SealParams{2, 16}));
    EXPECT_EQ(derived->Salt(), key.Salt());
    SetSealParamsForNewPages(before);
}

TEST(SealedPayload, ParametersOutOfProportionAreRefusedUnread) {
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    std::string payload = SealPayload(key, "00000001", "text");
    // 4 GiB - 1 KiB of memory, or 2^32 - 1 passes: refused before any derivation.
    for (std::size_t at : {2u, 6u}) {
        std::string hostile = payload;
        // Four 0xFF bytes at either offset give the largest 32-bit value.
        for (std::size_t i = 0; i < 4; ++i) hostile[at + i] = '\xFF';
        EXPECT_FALSE(OpenPayload("a long enough passphrase", "00000001", hostile));
    }
    // A zero first parameter and a second parameter of 4 are refused, while kCheap's {1, 8} passes
    // in the tests above.
    EXPECT_FALSE(AcceptableParams({0, 64}));
    EXPECT_FALSE(AcceptableParams({1, 4}));
    EXPECT_TRUE(AcceptableParams(SealParamsForNewPages()));
}

TEST(SealedPayload, WithAKeptKeyEveryWriteHasItsOwnNonce) {
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    const std::string a = SealPayload(key, "00000001", "text");
    const std::string b = SealPayload(key, "00000001", "text");
    EXPECT_NE(a, b);
    // Both payloads come from one key, so their first 26 bytes match; only the nonce and what
    // follows differ.
    EXPECT_EQ(a.substr(0, 26), b.substr(0, 26));  // same version, parameters and salt
    EXPECT_TRUE(OpenPayloadWithKey(key, "00000001", a));
    EXPECT_TRUE(OpenPayloadWithKey(key, "00000001", b));
    // Derive without a salt picks a fresh one, so the same passphrase still gives a key that
    // cannot open the first payload.
    const SealKey other = SealKey::Derive("a long enough passphrase", kCheap);  // another salt
    EXPECT_FALSE(OpenPayloadWithKey(other, "00000001", a));
}

TEST(SealedPayload, Base64RoundTripsAndRefusesOtherText) {
    // Lengths 0 to 3 cover no padding, two '=' and one '=' as well as zero and high bytes.
    for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"), std::string("\0\xFF\x10", 3)})
        EXPECT_EQ(FromBase64(Base64(bytes)), bytes);
    EXPECT_EQ(Base64("foob"), "Zm9vYg==");
    // Missing padding, a space and a character outside the alphabet are each refused rather than
    // skipped.
    EXPECT_FALSE(FromBase64("Zm9vYg="));
    EXPECT_FALSE(FromBase64("Zm9v YmFy"));
    EXPECT_FALSE(FromBase64("Zm9*"));
}

TEST(SealedPage, BodyHoldsMarkerAndBase64Only) {
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    const std::string secret = "{\\rtf1\\ansi zebracorn account 4711\\par}";
    // The 3000 filler bytes put the secret far from the start, so the check below covers the whole
    // body and not just its beginning.
    const std::string body = SealedBody(key, "00000001", std::string(3000, 'x') + secret);
    EXPECT_EQ(body.find("zebracorn"), std::string::npos);
    const std::string plain = richtext::PlainTextOf(body);
    EXPECT_EQ(plain.rfind(std::string(kSealBeginLine), 0), 0u) << plain;
    EXPECT_NE(plain.find(std::string(kSealEndLine)), std::string::npos);
    EXPECT_TRUE(IsSealedBody(body));
    // A stray byte after the body, as deciphering can leave, must not stop it being recognized as
    // sealed.
    EXPECT_TRUE(IsSealedBody(body + "\xFB"));  // a deciphered trailer byte
    EXPECT_FALSE(IsSealedBody("{\\rtf1 an ordinary page\\par}"));
    auto payload = PayloadOfSealedBody(body + "\x17");
    ASSERT_TRUE(payload);
    auto opened = OpenPayload("a long enough passphrase", "00000001", *payload);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->View(), std::string(3000, 'x') + secret);
    // Without its end line the body was cut short.
    const std::string cut = body.substr(0, body.find(std::string(kSealEndLine))) + "}";
    EXPECT_FALSE(PayloadOfSealedBody(cut));
}

TEST(SealedPage, StoredKeysAreRandomAndSurviveThePasswordField) {
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        std::string key = RandomStoredKey();
        ASSERT_EQ(key.size(), 8u);
        EXPECT_EQ(PageKey(key), key);
        EXPECT_EQ(DecodePasswordField(EncodePasswordField(key)), key);
        keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    // After sorting, std::unique returns end only if no two of the 50 keys are equal.
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

TEST(SealedPage, RoundTripThroughTheStore) {
    test::TempDir dir;
    const std::string dataSet = dir.File("data.jb");
    PageStore store;
    const SealKey key = SealKey::Derive("a long enough passphrase", kCheap);
    const std::string rtf = "{\\rtf1\\ansi zebracorn account 4711\\par}";
    // SealForStore gives both the password field to store and the body text, which go into the
    // record together.
    const SealedWrite sealed = SealForStore(key, "0000000A", rtf);
    ASSERT_EQ(store.WritePage(dataSet, 0, sealed.password, false, false, "0000000A", sealed.text, 0, 40000), 0u);
    ASSERT_EQ(store.WritePage(dataSet, 1, "oldpw", false, false, "0000000B", rtf, 0, 40000), 0u);
    ASSERT_EQ(store.WritePage(dataSet, 2, "", false, false, "0000000C", rtf, 0, 40000), 0u);
    // Only the open page holds the word in the data file: the sealed one is enciphered twice.
    const std::string data = test::ReadFileBytes(dataSet);
    // Equal first and last positions mean the word appears exactly once in the data file.
    EXPECT_EQ(data.find("zebracorn"), data.rfind("zebracorn"));

    PageInfo info;
    std::string body;
    ASSERT_EQ(store.ReadPageBody(dataSet, 0, info, body), 0u);
    EXPECT_EQ(info.password, sealed.password);
    EXPECT_TRUE(IsSealedPage(info.password, body));
    EXPECT_FALSE(OpenSealedPage("wrong passphrase!", info.id, info.password, body));
    std::optional<SealKey> kept;
    auto opened = OpenSealedPage("a long enough passphrase", info.id, info.password, body, &kept);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->View(), rtf);
    EXPECT_TRUE(kept);
    // Undoing the store's own enciphering with the page key still shows no plain text, since the
    // body under it is the sealed payload.
    EXPECT_EQ(Rc4Bytes(PageKey(info.password), body).find("zebracorn"), std::string::npos);

    PageInfo oldInfo;
    std::string oldBody;
    ASSERT_EQ(store.ReadPageBody(dataSet, 1, oldInfo, oldBody), 0u);
    EXPECT_FALSE(IsSealedPage(oldInfo.password, oldBody));
    PageInfo openInfo;
    std::string openBody;
    ASSERT_EQ(store.ReadPageBody(dataSet, 2, openInfo, openBody), 0u);
    EXPECT_FALSE(IsSealedPage(openInfo.password, openBody));

    // The sealed body copied onto another page's record does not open there.
    ASSERT_EQ(store.WritePage(dataSet, 2, sealed.password, false, false, "0000000C", sealed.text, 0, 40000), 0u);
    PageInfo movedInfo;
    std::string movedBody;
    ASSERT_EQ(store.ReadPageBody(dataSet, 2, movedInfo, movedBody), 0u);
    // The copied body is still recognized as sealed; only opening it fails, because of the page
    // ID.
    EXPECT_TRUE(IsSealedPage(movedInfo.password, movedBody));
    EXPECT_FALSE(OpenSealedPage("a long enough passphrase", movedInfo.id, movedInfo.password, movedBody));
}

}  // namespace
}  // namespace jb::protect
