#include "store/index_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/stop_words.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::TempDir;
using test::WriteFileBytes;

TEST(WordText, KeepWordCharsAndEntryParts) {
    struct Case {
        const char* in;
        const char* kept;
    } cases[] = {{"e-mail", "email"}, {"don't", "don't"}, {"Caf\xC3\xA9", "Caf"}, {"x-1", "x1"},
                 {"`quoted`", "`quoted`"}, {"(2026).", "2026"}, {"A_b*c", "Abc"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(KeepWordChars(c.in), c.kept) << c.in;
    EXPECT_EQ(KeepWordChars(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(IndexWordOf("Invoice,"), "invoice");

    EXPECT_EQ(EntryWord("computer=00A3F19C"), "computer");
    EXPECT_EQ(EntryWord("no-equals"), "no-equals");
    EXPECT_EQ(EntryWord("a=b=c"), "a");
    EXPECT_EQ(EntryWordPrefix("computer=00A3F19C", 5), "comp");
    EXPECT_EQ(EntryWordPrefix("computer=00A3F19C", 0), "computer");
    EXPECT_EQ(EntryWordPrefix("computer=00A3F19C", 1), "");
    EXPECT_EQ(EntryWordPrefix("cat=00A3F19C", 9), "cat");
}

// The words of a page as they were first cut: the text split at white space, each piece's first
// 255 bytes kept where they are letters, digits, ' or `, folded to lower case, then kept when
// longer than 2 bytes and not a stop word.
std::vector<std::string> LiteralIndexWordsOf(const std::string& text, const StopWords& stops) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        if (i == start) break;
        std::string word;
        for (char c : text.substr(start, std::min<std::size_t>(i - start, 255))) {
            if (c == '\'' || c == '`' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) word += c;
            if (c >= 'A' && c <= 'Z') word += static_cast<char>(c + 32);
        }
        if (word.size() > 2 && !stops.ContainsCached(word)) words.push_back(word);
    }
    return words;
}

TEST(WordText, IndexWordsOfCutsAsTheLiteralCutOnRandomTexts) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    WriteFileBytes(dir.File("Exclude.lst"), "THE\r\nabc\r\n");
    StopWords none(FileSystem::Default()), some(FileSystem::Default());
    none.Refresh(dir.File("no-folder/"));
    some.Refresh(dir.Path());
    ASSERT_TRUE(some.ContainsCached("the"));
    // Bytes of every kind, weighted towards letters and white space; long runs cross 255 bytes.
    const std::string common = "abcABC xyz'`09\t\r\n\v\f-_.";
    std::size_t words = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t size = round % 100 == 99 ? 2000 : random() % 60;
        for (std::size_t i = 0; i < size; ++i)
            text += random() % 8 == 0 ? static_cast<char>(random() % 256) : common[random() % common.size()];
        if (round % 50 == 0) text += " " + std::string(250 + random() % 10, 'q') + "ZZZ";
        for (const StopWords* stops : {&none, &some}) {
            const std::vector<std::string> expected = LiteralIndexWordsOf(text, *stops);
            ASSERT_EQ(IndexWordsOf(text, *stops), expected) << "round " << round;
            words += expected.size();
        }
    }
    EXPECT_GT(words, 2000u);
}

// The order as defined: byte by byte, "A".."Z" folded to "a".."z", unsigned.
int LiteralCompare(std::string_view a, std::string_view b) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TEST(WordIndexOrder, CompareEntriesMatchesTheByteByByteOrder) {
    std::mt19937 random(7);
    // Letters of both cases, the bytes between "Z" and "a", "=", digits and bytes above 127,
    // after shared beginnings of every length (the comparison skips 8 equal bytes at a time).
    const std::string alphabet = "aAbBzZ[`_=09\x80\xff";
    auto text = [&](std::size_t maxLength) {
        std::string t(random() % (maxLength + 1), ' ');
        for (char& c : t) c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string shared = text(20);
        std::string a = shared + text(12), b = shared + text(12);
        if (random() % 4 == 0)  // equal but for letter case
            for (char& c : b = a) if (random() % 2 && std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
        ASSERT_EQ(CompareEntries(a, b), LiteralCompare(a, b)) << a << " | " << b;
    }
}

}  // namespace
}  // namespace jb
