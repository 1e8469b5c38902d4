/*
 * Checks WordIndex, the sorted list of index lines, against plain models. Lines are ordered by
 * CompareEntries, which ignores letter case and keeps file order for ties. Word and prefix lookups
 * are compared with linear scans over Lines(). PlainList, a sorted vector, models Add, AddAll,
 * Contains and FileText while single additions, batches and lookups interleave. Other tests bound
 * the run count and memory use of lists grown page by page or loaded from a file.
 */
#include "store/word_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "index_fixture.h"
#include "store/index_file.h"
#include "store/index_words.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::IndexFiles;
using test::Sorted;
using test::Strings;
using test::WriteFileBytes;

TEST(WordIndexOrder, CaseInsensitiveWithFileOrderForTies) {
    EXPECT_LT(CompareEntries("Apple=1", "banana=1"), 0);
    EXPECT_EQ(CompareEntries("CAT=00A3F19C", "cat=00a3f19c"), 0);
    EXPECT_LT(CompareEntries("ab=X", "abc=X"), 0);   // "=" sorts before letters
    EXPECT_LT(CompareEntries("ab'=X", "ab=X"), 0);   // apostrophe before "="
    EXPECT_LT(CompareEntries("ab1=X", "ab=X"), 0);   // digits before "="

    WordIndex index;
    // The text mixes CR LF, LF and lone CR line ends and has an empty line. Every ending counts as
    // a line end, the empty line sorts first, and the lines tied up to case (Cat and cat, apple
    // and Apple) keep their file order.
    index.AssignFileText("zeta=1\r\nCat=2\ncat=2\rapple=3\r\n\r\nApple=3\r\n");
    EXPECT_EQ(index.Lines(), (std::vector<std::string>{"", "apple=3", "Apple=3", "Cat=2", "cat=2", "zeta=1"}));
    EXPECT_FALSE(index.Add("CAT=2"));  // present up to letter case
    EXPECT_TRUE(index.Add("bat=2"));
    // bat=2 lands after the empty line and both apple lines, at index 3.
    EXPECT_EQ(index.Lines()[3], "bat=2");
    // FileText ends every line with CR LF, the empty one included, whatever ending the line had in
    // the loaded text.
    EXPECT_EQ(index.FileText(), "\r\napple=3\r\nApple=3\r\nbat=2\r\nCat=2\r\ncat=2\r\nzeta=1\r\n");
}

// A plain scan of the list, as the lookups are defined.
std::vector<std::string> ScanWord(const std::vector<std::string>& lines, const std::string& word) {
    std::vector<std::string> ids;
    for (const std::string& line : lines)
        if (EntryWord(line) == word) {
            auto eq = line.find('=');
            // A line without = gives itself whole as its ID.
            ids.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
        }
    return ids;
}

// EntryWordPrefix is asked for one character more than the prefix, and the line matches only when
// its result equals the prefix. The ID is the line's last eight characters, or the whole line when
// it has eight or fewer.
std::vector<std::string> ScanPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> ids;
    for (const std::string& line : lines)
        if (EntryWordPrefix(line, static_cast<int>(prefix.size()) + 1) == prefix)
            ids.push_back(line.size() > 8 ? line.substr(line.size() - 8) : line);
    return ids;
}

TEST(WordIndexLookups, MatchPlainScanOnRandomLists) {
    // A new seed is drawn each run, and the trace prints it so that a failing list can be made
    // again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Both alphabets hold = itself, so a word may contain more than one = and some lines have
    // none.
    const std::string mixedCase = "abcAB'=`1", lowerCase = "abc'=`1";
    auto textFrom = [&](const std::string& alphabet, std::size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        return s;
    };
    auto randomText = [&](std::size_t maxLength) { return textFrom(mixedCase, maxLength); };
    for (int round = 0; round < 400; ++round) {
        // Every other list has upper case only after the first "=" of its lines (as in lists
        // made from page words), where lookups may take the folded range as it is.
        const bool lowerWords = round % 2 == 1;
        auto wordText = [&](std::size_t maxLength) { return lowerWords ? textFrom(lowerCase, maxLength) : randomText(maxLength); };
        std::string file;
        int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i)
            file += wordText(6) + (random() % 2 ? "=" + randomText(3) : "") + (random() % 4 ? "\r\n" : "\n");
        WordIndex index;
        index.AssignFileText(file);
        int adds = static_cast<int>(random() % 30);
        std::vector<std::string> batch;
        // Each addition goes either through Add at once or into one later AddAll call, so both
        // paths shape the same list.
        for (int i = 0; i < adds; ++i) {
            std::string line = wordText(4) + "=" + randomText(3);
            if (random() % 2)
                index.Add(line);
            else
                batch.push_back(line);
        }
        index.AddAll(batch);
        std::vector<std::string> all = index.Lines();
        // Whatever the mix of loading and additions, Lines() stays in CompareEntries order.
        ASSERT_TRUE(std::is_sorted(all.begin(), all.end(),
                                   [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; }));
        // Add and AddAll refuse a line equal up to case to one already present, so adjacent equal
        // lines must both come from the file.
        for (std::size_t i = 1; i < all.size(); ++i)
            if (CompareEntries(all[i - 1], all[i]) == 0) {
                // Ties may only come from the file.
                ASSERT_NE(file.find(all[i]), std::string::npos);
            }
        for (int q = 0; q < 20; ++q) {
            std::string word = randomText(3);
            std::vector<std::string_view> ids;
            index.WordIds(word, ids);
            // The lookup's IDs are compared in the order returned with the scan's IDs sorted, so
            // lookups must return IDs in sorted order.
            EXPECT_EQ(Strings(ids), Sorted(ScanWord(all, word))) << "word " << word;
            ids.clear();
            index.PrefixIds(word, ids);
            EXPECT_EQ(Strings(ids), Sorted(ScanPrefix(all, word))) << "prefix " << word;
        }
    }
}

TEST(WordIndexLookups, ManyAdditionsStayOrderedAndFindable) {
    WordIndex index;
    index.AssignFileText("m=00000000\r\n");
    std::mt19937 random(7);
    std::vector<std::string> expected{"m=00000000"};
    for (int i = 0; i < 20000; ++i) {
        char line[32];
        // There are 30000 words and three IDs (i % 3), so some of the 20000 lines repeat one
        // already added. Add returns false for those, and only accepted lines go into expected.
        std::snprintf(line, sizeof line, "w%05u=%08X", static_cast<unsigned>(random() % 30000), i % 3u);
        if (index.Add(line)) expected.push_back(line);
    }
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; });
    EXPECT_EQ(index.Lines(), expected);
    std::vector<std::string_view> ids;
    // The prefix w1 covers words w10000 to w19999, all with their three possible IDs.
    index.PrefixIds("w1", ids);
    EXPECT_EQ(Strings(ids), Sorted(ScanPrefix(expected, "w1")));
}

// A plain model of the list: a vector kept sorted by CompareEntries, loaded lines stably sorted,
// and a line added only when no line compares equal to it.
class PlainList {
public:
    // Loaded lines are stably sorted and all kept, even when equal up to case, as AssignFileText
    // keeps Cat and cat.
    explicit PlainList(const std::vector<std::string>& fileLines) : lines_(fileLines) {
        std::stable_sort(lines_.begin(), lines_.end(), Less);
    }
    bool Add(const std::string& line) {
        if (Contains(line)) return false;
        // Contains has already ruled out an equal line, so upper_bound gives the plain sorted
        // position.
        lines_.insert(std::upper_bound(lines_.begin(), lines_.end(), line, Less), line);
        return true;
    }
    // The batch is stably sorted and then added line by line, so lines repeated within it, even
    // differing only in case, count once: the first after sorting wins.
    std::size_t AddAll(std::vector<std::string> batch) {
        std::stable_sort(batch.begin(), batch.end(), Less);
        std::size_t added = 0;
        for (const std::string& line : batch) added += Add(line) ? 1 : 0;
        return added;
    }
    bool Contains(const std::string& line) const {
        // A linear scan with CompareEntries, so letter case is ignored in the membership test.
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return CompareEntries(l, line) == 0; });
    }
    std::string FileText() const {
        std::string text;
        for (const std::string& line : lines_) text += line + "\r\n";
        return text;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    static bool Less(const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; }
    std::vector<std::string> lines_;
};

TEST(WordIndexAdditions, InterleavedAdditionsAndLookupsMatchPlainList) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Few letters in two cases, so that lines equal up to letter case and plain duplicates are
    // common both in the file and among additions.
    const std::string alphabet = "abAB'1=";
    auto randomText = [&](std::size_t minLength, std::size_t maxLength) {
        std::string s(minLength + random() % (maxLength - minLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 12; ++round) {
        std::vector<std::string> fileLines;
        std::string file;
        // Every third round starts from an empty file, and the others from up to 399 lines. Lines
        // may be empty, since their length can be 0.
        const int fileSize = round % 3 == 0 ? 0 : static_cast<int>(random() % 400);
        for (int i = 0; i < fileSize; ++i) {
            fileLines.push_back(randomText(0, 7));
            file += fileLines.back() + "\r\n";
        }
        WordIndex index;
        index.AssignFileText(file);
        PlainList plain(fileLines);
        for (int step = 0; step < 250; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
            if (random() % 4 == 0) {
                std::string line = randomText(1, 8);
                ASSERT_EQ(index.Add(line), plain.Add(line)) << line;
            } else {
                // Mostly page-sized batches, now and then a large one.
                std::size_t n = random() % 10 == 0 ? random() % 400 : random() % 40;
                std::vector<std::string> batch;
                for (std::size_t i = 0; i < n; ++i) batch.push_back(randomText(1, 8));
                ASSERT_EQ(index.AddAll(batch), plain.AddAll(batch));
            }
            ASSERT_EQ(index.Size(), plain.Lines().size());
            // The run count must stay within 2 + log2(1 + size). For example, 1000 lines give
            // log2(1001) ≈ 9.97, cut to 9, so at most 11 runs.
            ASSERT_LE(index.RunCount(), 2 + static_cast<std::size_t>(std::log2(1.0 + index.Size())));
            if (step % 5 == 0) {
                ASSERT_EQ(index.FileText(), plain.FileText());
            }
            for (int q = 0; q < 3; ++q) {
                std::string word = randomText(0, 3);
                std::vector<std::string_view> ids;
                index.WordIds(word, ids);
                ASSERT_EQ(Strings(ids), Sorted(ScanWord(plain.Lines(), word))) << "word " << word;
                ids.clear();
                index.PrefixIds(word, ids);
                ASSERT_EQ(Strings(ids), Sorted(ScanPrefix(plain.Lines(), word))) << "prefix " << word;
                std::string line = randomText(0, 8);
                // Lines of length 0 to 8 test Contains with words that are present, absent, or
                // present only in another letter case.
                ASSERT_EQ(index.Contains(line), plain.Contains(line)) << line;
            }
        }
        ASSERT_EQ(index.Lines(), plain.Lines());
    }
}

TEST(WordIndexAdditions, ListBuiltPageByPageIsOrderedAndCompact) {
    std::mt19937 random(11);
    WordIndex index;
    std::vector<std::string> all;
    for (unsigned page = 0; page < 2000; ++page) {
        std::vector<std::string> lines;
        for (int w = 0; w < 40; ++w) {
            char line[40];
            // Each page holds 40 lines of words from w00000 to w19999, with the page number in hex
            // as the ID. Repeats within a page are possible and must be dropped.
            std::snprintf(line, sizeof line, "w%05u=%08X", static_cast<unsigned>(random() % 20000), page);
            lines.push_back(line);
        }
        all.insert(all.end(), lines.begin(), lines.end());
        // Each page goes in as one AddAll batch, the way pages are indexed.
        index.AddAll(std::move(lines));
    }
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; });
    // std::unique drops only exact duplicates. That is enough here, because every line has the
    // same case pattern: a lowercase word and uppercase hex from %08X.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(index.Lines(), all);
    const std::string file = index.FileText();
    // Memory stays within twice the size of the text FileText produces.
    EXPECT_LE(index.MemoryBytes(), 2 * file.size());
    EXPECT_LE(index.RunCount(), 2 + static_cast<std::size_t>(std::log2(1.0 + index.Size())));
}

TEST_F(IndexFiles, ListStaysCompact) {
    std::string file;
    for (int i = 0; i < 50000; ++i) {
        char line[40];
        // With i % 7919, each word recurs about six times with different IDs, so all 50000 lines
        // are distinct and all load.
        std::snprintf(line, sizeof line, "word%06d=%08X\r\n", i % 7919, i);
        file += line;
    }
    WriteFileBytes(dir.File("data.idx"), file);
    LoadIndex(list, dataSet);
    EXPECT_EQ(list.Entries().Size(), 50000u);
    // The loaded list may take no more than twice the file's bytes in memory.
    EXPECT_LE(list.Entries().MemoryBytes(), 2 * file.size());
}

}  // namespace
}  // namespace jb
