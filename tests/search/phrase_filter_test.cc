// The phrase cache as a filter of the phrase scan: on random data sets and random phrases, and
// with the cache damaged in every way a file can be, the filtered search finds exactly the pages
// the plain scan finds. Set JB_SEED to replay a failing run.

#include "search/phrase_filter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "datasets/rename_data_set.h"
#include "protect/decipher.h"
#include "protect/page_key.h"
#include "search/phrase_cache.h"
#include "search/phrase_grams.h"
#include "search/phrase_scan.h"
#include "store/dataset_caches.h"
#include "store/dataset_paths.h"
#include "store/io_error.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::search {
namespace {

unsigned Seed() {
    const char* fixed = std::getenv("JB_SEED");
    return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

// Every gram a body has, each once.
std::vector<std::uint64_t> BodyGrams(const std::string& body) {
    std::vector<std::uint64_t> grams;
    ForEachBodyGram(body.data(), body.size(), [&](std::uint64_t h) { grams.push_back(h); });
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

TEST(PhraseGrams, APhraseHasGramsOnlyWhereItsRunsAreKnown) {
    struct Case {
        const char* phrase;
        bool grams;
    } cases[] = {
        {"taxreturn", false},   // one run: it may lie anywhere inside a body's run
        {"tax return", true},   // "tax" and "ret" are known ends of runs
        {"a b", false},         // each run may go on past the phrase
        {" a b ", true},        // both runs are whole
        {"ab cd", false},
        {"abc d", false},
        {"abc d.", true},
        {"x, the tax", true},   // "x" may go on leftwards, but "the" is whole
        {"\\par\r\n", false},  // one run
        {"", false},
        {". ,", false},         // no run at all
    };
    for (const Case& c : cases) EXPECT_EQ(!PhraseGrams(c.phrase).empty(), c.grams) << c.phrase;
}

TEST(PhraseGrams, EveryBodyHoldingAPhraseHasItsGrams) {
    const unsigned seed = Seed();
    SCOPED_TRACE("JB_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char alphabet[] = "aAbB1 ,.\\{}\r\n\x80\xE9'-";
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string body;
        for (int i = pick(0, 60); i > 0; --i) body += alphabet[pick(0, static_cast<int>(sizeof alphabet) - 2)];
        if (body.empty()) continue;
        const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(body.size()) - 1));
        std::string phrase = body.substr(at, static_cast<std::size_t>(pick(1, 20)));
        for (char& c : phrase)
            if (std::isalpha(static_cast<unsigned char>(c)) && pick(0, 1)) c = static_cast<char>(c ^ 0x20);
        const std::vector<std::uint64_t> has = BodyGrams(body.substr(0, body.find('\0')));
        for (std::uint64_t g : PhraseGrams(phrase)) {
            ++checked;
            ASSERT_TRUE(std::binary_search(has.begin(), has.end(), g)) << "[" << phrase << "] in [" << body << "]";
        }
    }
    EXPECT_GT(checked, 1000);
}

const char* const kWords[] = {"the", "tax", "return", "Tax", "RETURN", "caf\\'e9", "don't", "e-mail", "x", "ab",
                              "2026", "a1b2", "na\xEFve", "The", "returns", "taxi", "he", "retur"};
const char* const kMarks[] = {" ", " ", " ", "  ", "\r\n", ", ", ". ", "\\par\r\n", " \\b ", "\\b0 ", "{\\i ", "} ",
                              "\\\\", "\\{", "\\}", "-", "'"};

// A data set written byte by byte (a page write syncs, and hundreds of data sets are made).
class DataSetMaker {
public:
    DataSetMaker(std::mt19937& random, std::string dataSet) : random_(random), dataSet_(std::move(dataSet)) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    std::string Text() {
        std::string t;
        for (int i = Int(0, 40); i > 0; --i) {
            t += kWords[Int(0, static_cast<int>(std::size(kWords)) - 1)];
            t += kMarks[Int(0, static_cast<int>(std::size(kMarks)) - 1)];
            if (Chance(1)) t += '\0';
        }
        return t;
    }
    // A stored body: rich text, enciphered for a protected page, and its trailer byte.
    std::string Body() {
        std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard " + Text() + "\\par\r\n}";
        if (Chance(12)) body = Rc4Bytes(PageKey(Chance(50) ? "pw" : "Secret"), body);
        body += static_cast<char>(Chance(30) ? kTrailerReadOnly : kTrailerWritable);
        return body;
    }
    void AddPage() {
        HeaderRecord r;
        std::snprintf(r.id.data(), 8, "%07X", Int(0, 0xFFFFFF));
        const int kind = Int(0, 99);
        if (kind < 6) {  // deleted
            r.start = r.end = static_cast<std::int32_t>(data_.size());
        } else if (kind < 12 && !records_.empty()) {  // shares another page's body
            const HeaderRecord& other = records_[static_cast<std::size_t>(Int(0, static_cast<int>(records_.size()) - 1))];
            r.start = other.start;
            r.end = other.end;
        } else {
            if (Chance(10)) data_ += Body();  // an older body no record points at
            r.start = static_cast<std::int32_t>(data_.size());
            data_ += Body();
            r.end = static_cast<std::int32_t>(data_.size());
        }
        records_.push_back(r);
    }
    void Write() {
        std::string headers;
        for (const HeaderRecord& r : records_) {
            std::uint8_t bytes[kHeaderRecordSize];
            EncodeHeaderRecord(r, bytes);
            headers.append(reinterpret_cast<const char*>(bytes), kHeaderRecordSize);
        }
        // Appended to, as the program does: the data file stays the same file.
        std::string old = test::FileExists(dataSet_) ? test::ReadFileBytes(dataSet_) : "";
        if (old.size() <= data_.size() && data_.compare(0, old.size(), old) == 0 && !old.empty()) {
            FILE* f = std::fopen(dataSet_.c_str(), "ab");
            std::fwrite(data_.data() + old.size(), 1, data_.size() - old.size(), f);
            std::fclose(f);
        } else {
            test::WriteFileBytes(dataSet_, data_);
        }
        test::WriteFileBytes(CompanionPath(dataSet_, ".hd"), headers);
    }
    // Takes the files as they are on disk (after the store changed them).
    void Reload() {
        data_ = test::ReadFileBytes(dataSet_);
        records_ = PageStore().ReadAllHeaders(dataSet_);
    }
    const std::string& Data() const { return data_; }
    std::vector<HeaderRecord>& Records() { return records_; }

    // A phrase: often a piece of a stored body (markup, ciphertext and all) in mixed case.
    std::string Phrase() {
        std::string p;
        if (Chance(55) && !data_.empty()) {
            const int at = Int(0, static_cast<int>(data_.size()) - 1);
            p = data_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(Int(1, 24)));
        } else {
            for (int i = Int(1, 4); i > 0; --i) {
                p += kWords[Int(0, static_cast<int>(std::size(kWords)) - 1)];
                if (i > 1 || Chance(20)) p += kMarks[Int(0, static_cast<int>(std::size(kMarks)) - 1)];
            }
            if (Chance(20)) p = kMarks[Int(0, static_cast<int>(std::size(kMarks)) - 1)] + p;
        }
        for (char& c : p)
            if (std::isalpha(static_cast<unsigned char>(c)) && Chance(30)) c = static_cast<char>(c ^ 0x20);
        return p;
    }

private:
    std::mt19937& random_;
    std::string dataSet_;
    std::string data_;
    std::vector<HeaderRecord> records_;
};

// The pages found, or the error met, as text.
template <class F>
std::string Outcome(F&& f) {
    try {
        std::string s;
        for (int n : f()) s += std::to_string(n) + ",";
        return s;
    } catch (const IoError& e) {
        return std::string("error: ") + e.what();
    }
}

struct Comparer {
    explicit Comparer(std::string path) : dataSet(std::move(path)) {}
    std::string dataSet;
    PhraseCachePolicy policy;
    // Whether each search waits for the build it started (searches that do not wait run while
    // it runs).
    bool wait = true;
    int compared = 0;
    int filtered = 0;
    int started = 0;
    int made = 0;
    PhraseSearchReport last;                           // of the last search
    PhraseCacheBuild built = PhraseCacheBuild::kNone;  // how the build it started ended

    // The filtered search and the plain scan over the header file as it is now.
    void Compare(const std::string& phrase, const std::string& context) {
        auto snapshot = std::make_shared<HeaderSnapshot>(PageStore().ReadAllHeaders(dataSet), true);
        auto data = FileSystem::Default().Open(dataSet, OpenMode::kRead);
        ASSERT_TRUE(data);
        const std::string fast = Outcome(
            [&] { return FindPhrasePages(FileSystem::Default(), *data, dataSet, snapshot, phrase, {}, policy); });
        last = LastPhraseSearch();
        const std::string plain =
            Outcome([&] { return ScanPhrase(*data, snapshot->Records(), phrase, dataSet); });
        ++compared;
        filtered += last.filtered;
        started += last.buildStarted;
        built = wait ? WaitForPhraseCacheBuild(dataSet) : PhraseCacheBuild::kNone;
        made += built == PhraseCacheBuild::kMade;
        ASSERT_EQ(fast, plain) << context << " phrase [" << phrase << "]";
    }
    // Waits for the build a search left running (counted as made when it was).
    void Settle() { made += WaitForPhraseCacheBuild(dataSet) == PhraseCacheBuild::kMade; }
};

TEST(PhraseFilter, FindsWhatTheScanFindsOnRandomDataSets) {
    const unsigned seed = Seed();
    SCOPED_TRACE("JB_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    int compared = 0, filtered = 0, made = 0;
    for (int round = 0; round < 150; ++round) {
        test::TempDir dir;
        const std::string dataSet = dir.File("data.jb");
        DataSetMaker m(random, dataSet);
        for (int i = m.Int(0, 30); i > 0; --i) m.AddPage();
        m.Write();
        if (!test::FileExists(dataSet)) test::WriteFileBytes(dataSet, "");
        Comparer c(dataSet);
        c.policy.minDataBytes = 0;
        c.policy.uncoveredBytes = m.Chance(50) ? 0 : 1 << 20;
        // A quarter of the rounds search, write pages, pack and cut the data file short while
        // the builds run.
        c.wait = m.Chance(75);
        ForgetPhraseCaches();
        auto phrases = [&](const std::string& context) {
            for (int q = m.Int(3, 8); q > 0; --q) {
                c.Compare(m.Phrase(), "round " + std::to_string(round) + " " + context);
                if (::testing::Test::HasFatalFailure()) return;
            }
        };
        phrases("fresh");
        for (int step = m.Int(1, 5); step > 0 && !::testing::Test::HasFatalFailure(); --step) {
            PageStore store;
            const int pages = static_cast<int>(m.Records().size());
            std::string context;
            try {
            switch (m.Int(0, 7)) {
                case 0:  // bodies written after the cache was made
                case 1:
                    for (int i = m.Int(1, 6); i > 0; --i) m.AddPage();
                    m.Write();
                    context = "appended";
                    break;
                case 2:  // a page updated through the store: a new body at the end
                    if (pages == 0) continue;
                    store.WritePage(dataSet, m.Int(0, pages - 1), m.Chance(20) ? "pw" : "", false, false, "ABCD1234",
                                    "{\\rtf1 " + m.Text() + "}", 0, 46000);
                    m.Reload();
                    context = "updated";
                    break;
                case 3:  // a page zapped: its record goes, later pages move down
                    if (pages == 0) continue;
                    store.WritePage(dataSet, m.Int(0, pages - 1), "", true, false, "ABCD1234", "", 0, 46000);
                    store.PurgeDeletedHeaders(dataSet);
                    m.Reload();
                    context = "zapped";
                    break;
                case 4:  // a pack: a new data file in the old one's place
                    store.PackDataSet(dataSet);
                    m.Reload();
                    context = "packed";
                    break;
                case 5:  // a program that forgot its kept cache (another process)
                    ForgetPhraseCaches();
                    context = "forgotten";
                    break;
                case 6:  // the data file cut short: records point past its end
                    if (m.Data().empty()) continue;
                    ::truncate(dataSet.c_str(), m.Int(0, static_cast<int>(m.Data().size()) - 1));
                    m.Reload();
                    context = "cut short";
                    break;
                case 7:  // a page pointed at another's body
                    if (pages < 2) continue;
                    m.Records()[static_cast<std::size_t>(m.Int(0, pages - 1))] =
                        m.Records()[static_cast<std::size_t>(m.Int(0, pages - 1))];
                    m.Write();
                    context = "shared";
                    break;
            }
            } catch (const IoError&) {
                m.Reload();  // the store refused a damaged data set (one cut short)
                context = "refused";
            }
            phrases(context);
        }
        c.Settle();  // before the folder goes
        compared += c.compared;
        filtered += c.filtered;
        made += c.made;
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::cout << "phrase filter: " << compared << " phrases, " << filtered << " filtered, caches made " << made
              << ", seed " << seed << "\n";
    EXPECT_GT(filtered, compared / 4);  // the filter must be what is tested
    EXPECT_GT(made, 150);
}

// A data set of a few hundred pages without a cache, and phrases to look for in it.
class PhraseDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataSetMaker m(random, dataSet);
        for (int i = 0; i < 300; ++i) m.AddPage();
        m.Write();
        c.policy.minDataBytes = 0;
        ForgetPhraseCaches();
    }
    void TearDown() override { ForgetPhraseCaches(); }
    // `count` phrases of the data set's pages, and `fixed`.
    void TakePhrases(int count, std::initializer_list<const char*> fixed) {
        DataSetMaker m(random, dataSet);
        m.Reload();
        for (int i = 0; i < count; ++i) phrases.push_back(m.Phrase());
        for (const char* p : fixed) phrases.push_back(p);
    }
    void CompareAll(const std::string& context) {
        for (const std::string& p : phrases) {
            c.Compare(p, context);
            if (HasFatalFailure()) return;
        }
    }

    std::mt19937 random{Seed()};
    test::TempDir dir;
    std::string dataSet = dir.File("data.jb");
    std::string cachePath = PhraseCachePath(dataSet);
    Comparer c{dataSet};
    std::vector<std::string> phrases;
};

// The same with its cache made.
class PhraseCacheFixture : public PhraseDataSetTest {
protected:
    void SetUp() override {
        PhraseDataSetTest::SetUp();
        TakePhrases(40, {"tax return", "the tax"});
        c.Compare("the tax return", "making");
        ASSERT_FALSE(c.last.filtered);  // scanned while the cache is made
        ASSERT_TRUE(c.last.buildStarted);
        ASSERT_EQ(c.built, PhraseCacheBuild::kMade);
        c.Compare("the tax return", "made");
        ASSERT_TRUE(c.last.filtered);
    }
    bool CacheServes() {
        DataFdForTest fd(dataSet);
        return PhraseCache::Open(PhraseCachePath(dataSet), fd.fd) != nullptr;
    }
    struct DataFdForTest {
        explicit DataFdForTest(const std::string& path) : fd(::open(path.c_str(), O_RDONLY)) {}
        ~DataFdForTest() { ::close(fd); }
        int fd;
    };
};

TEST_F(PhraseCacheFixture, ADamagedCacheIsNeverBelievedAndIsMadeAgain) {
    const std::string good = test::ReadFileBytes(cachePath);
    ASSERT_GT(good.size(), 4096u);
    test::TempDir other;
    {
        DataSetMaker m(random, other.File("data.jb"));
        for (int i = 0; i < 50; ++i) m.AddPage();
        m.Write();
        ASSERT_TRUE(MakePhraseCache(other.File("data.jb"), PageStore().ReadAllHeaders(other.File("data.jb"))));
    }
    struct Damage {
        std::string name;
        std::string bytes;
    };
    std::vector<Damage> damages = {
        {"empty", ""},
        {"header only", good.substr(0, 96)},
        {"cut in the body table", good.substr(0, 200)},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"longer by one byte", good + "x"},
        {"foreign text", std::string(good.size(), 'a')},
        {"another data set's cache", test::ReadFileBytes(PhraseCachePath(other.File("data.jb")))},
        {"zeros", std::string(good.size(), '\0')},
    };
    // Each byte of the header, and bytes all over the tables and lists, changed.
    for (std::size_t at = 0; at < 96; ++at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        damages.push_back({"header byte " + std::to_string(at), b});
    }
    for (std::size_t at = 96; at < good.size(); at += 1 + good.size() / 300) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x40);
        damages.push_back({"byte " + std::to_string(at), b});
    }
    for (const Damage& d : damages) {
        test::WriteFileBytes(cachePath, d.bytes);
        ForgetPhraseCaches();  // as a program started now finds it
        CompareAll(d.name);
        if (HasFatalFailure()) return;
        // The damage is gone: the cache serves again, or (bytes the searches did not use) the
        // damaged file is still the one there.
        const std::string now = test::ReadFileBytes(cachePath);
        EXPECT_TRUE(now == d.bytes || CacheServes()) << d.name;
    }
    // A damaged file in place while the program keeps the good one open.
    test::WriteFileBytes(cachePath, std::string(1000, 'x'));
    CompareAll("replaced under the open cache");
}

TEST_F(PhraseCacheFixture, AChangedByteInAListIsCaught) {
    // For each changed byte of the lists: a gram of the bucket whose list holds it must give
    // every body of the good list, or the cache must say it is damaged.
    const std::string good = test::ReadFileBytes(cachePath);
    auto load64 = [&](std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, good.data() + at, 8);
        return v;
    };
    const unsigned bits = static_cast<unsigned>(load64(12) & 0xFFFFFFFF);
    const std::size_t buckets = std::size_t{1} << bits;
    const std::size_t offsetsAt = 96 + load64(48) * 8;
    const std::size_t postingsAt = offsetsAt + (buckets + 1) * 8 + buckets * 4;
    // A gram of each bucket, from the bodies.
    std::map<std::uint32_t, std::uint64_t> gramOf;
    const std::string data = test::ReadFileBytes(dataSet);
    for (const HeaderRecord& r : PageStore().ReadAllHeaders(dataSet))
        if (!r.IsDeleted())
            ForEachBodyGram(data.data() + r.start, static_cast<std::size_t>(r.end - r.start),
                            [&](std::uint64_t g) { gramOf[static_cast<std::uint32_t>(g >> (64 - bits))] = g; });
    DataFdForTest fd(dataSet);
    auto goodCache = PhraseCache::Open(cachePath, fd.fd);
    ASSERT_TRUE(goodCache);
    int checked = 0, caught = 0;
    std::size_t bucket = 0;
    for (std::size_t at = postingsAt; at < good.size(); at += 3) {
        while (load64(offsetsAt + (bucket + 1) * 8) <= at - postingsAt) ++bucket;
        const auto gram = gramOf.find(static_cast<std::uint32_t>(bucket));
        ASSERT_NE(gram, gramOf.end()) << "a list without a body having its gram";
        const auto expected = goodCache->Candidates({gram->second});
        ASSERT_TRUE(expected);
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
        test::WriteFileBytes(cachePath + ".new", bad);  // a new file: the good one stays open
        std::filesystem::rename(cachePath + ".new", cachePath);
        auto badCache = PhraseCache::Open(cachePath, fd.fd);
        ASSERT_TRUE(badCache);  // the header and the body table are whole
        const auto got = badCache->Candidates({gram->second});
        ++checked;
        if (!got) {
            ++caught;
            continue;
        }
        for (std::uint32_t body : *expected)
            ASSERT_TRUE(std::binary_search(got->begin(), got->end(), body)) << "byte " << at << " body " << body;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(caught, checked);
}

TEST_F(PhraseCacheFixture, PageWritesLeaveTheCacheAloneAndItsNewBodiesAreSearched) {
    struct stat before {};
    ASSERT_EQ(::stat(cachePath.c_str(), &before), 0);
    PageStore store;
    int n = 0;
    ASSERT_EQ(store.AppendPage(dataSet, "", false, "NEWPAGE1", "{\\rtf1 a Fresh Needle here}", 0, 46000, n), 0u);
    ASSERT_EQ(store.WritePage(dataSet, 3, "", false, false, "ABCD1234", "{\\rtf1 another fresh needle}", 0, 46000), 0u);
    struct stat after {};
    ASSERT_EQ(::stat(cachePath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    c.Compare("fresh needle", "written after");
    EXPECT_TRUE(c.last.filtered);
    EXPECT_FALSE(c.last.buildStarted);
    auto data = FileSystem::Default().Open(dataSet, OpenMode::kRead);
    auto snapshot = std::make_shared<HeaderSnapshot>(store.ReadAllHeaders(dataSet), true);
    EXPECT_EQ(FindPhrasePages(FileSystem::Default(), *data, dataSet, snapshot, "fresh needle", {}, c.policy),
              (std::vector<int>{3, 300}));
}

// The command line's searches use a cache they find and start no build they would only stop.
TEST_F(PhraseCacheFixture, ASearchThatMayNotMakeTheCacheUsesOneItFindsAndStartsNone) {
    c.policy.makeCache = false;
    c.Compare("tax return", "found");
    EXPECT_TRUE(c.last.filtered);
    ASSERT_EQ(::unlink(cachePath.c_str()), 0);
    ForgetPhraseCaches();
    c.Compare("tax return", "none");
    EXPECT_FALSE(c.last.filtered);
    EXPECT_FALSE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kNone);
    EXPECT_FALSE(std::filesystem::exists(cachePath));
}

TEST_F(PhraseCacheFixture, TheCacheIsMadeAgainWhenTooMuchLiesOutsideIt) {
    c.policy.uncoveredBytes = 3000;  // more than 1/64 of the covered bytes here
    DataSetMaker m(random, dataSet);
    m.Reload();
    const std::size_t before = m.Data().size();
    while (m.Data().size() < before + 1500) m.AddPage();
    m.Write();
    c.Compare("tax return", "under");
    EXPECT_FALSE(c.last.buildStarted);
    EXPECT_TRUE(c.last.filtered);
    while (m.Data().size() < before + 9000) m.AddPage();
    m.Write();
    struct stat old {};
    ASSERT_EQ(::stat(cachePath.c_str(), &old), 0);
    // The old cache serves the search while the new one is made.
    c.Compare("tax return", "over");
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_TRUE(c.last.filtered);
    EXPECT_EQ(c.built, PhraseCacheBuild::kMade);
    struct stat made {};
    ASSERT_EQ(::stat(cachePath.c_str(), &made), 0);
    EXPECT_NE(made.st_ino, old.st_ino);
    c.Compare("tax return", "made again");
    EXPECT_FALSE(c.last.buildStarted);
    EXPECT_TRUE(c.last.filtered);
}

TEST_F(PhraseCacheFixture, AStaleCacheIsMadeAgain) {
    // A pack puts a new data file in place; a cut-short data file no longer holds what was covered.
    PageStore store;
    store.PackDataSet(dataSet);
    EXPECT_FALSE(test::FileExists(cachePath)) << "the pack removes the cache of the data file it replaced";
    c.Compare("tax return", "packed");
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kMade);
    ForgetPhraseCaches();
    c.Compare("tax return", "packed, new program");
    EXPECT_FALSE(c.last.buildStarted);
    EXPECT_TRUE(c.last.filtered);
    // A new data file of another content under the same name and the same length.
    std::string bytes = test::ReadFileBytes(dataSet);
    for (char& ch : bytes)
        if (ch == 'x') ch = 'y';
    std::filesystem::remove(dataSet);
    test::WriteFileBytes(dataSet, bytes);
    ForgetPhraseCaches();
    c.Compare("tax return", "other file");
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kMade);
}

TEST_F(PhraseCacheFixture, OtherBytesInTheSameFileAreSeenByAProgramKeepingTheCache) {
    // The data file written over in place (the same inode, as a new file may get the inode of
    // one removed): every live body now says something else, and the last one holds a phrase.
    std::string bytes = test::ReadFileBytes(dataSet);
    const std::vector<HeaderRecord> headers = PageStore().ReadAllHeaders(dataSet);
    const std::string phrase = "needle haystack";
    int last = -1;
    for (std::size_t n = 0; n < headers.size(); ++n)
        if (!headers[n].IsDeleted()) {
            std::fill(bytes.begin() + headers[n].start, bytes.begin() + headers[n].end, 'z');
            if (headers[n].end - headers[n].start > 20 && (last < 0 || headers[n].start > headers[static_cast<std::size_t>(last)].start))
                last = static_cast<int>(n);
        }
    ASSERT_GE(last, 0);
    bytes.replace(static_cast<std::size_t>(headers[static_cast<std::size_t>(last)].start) + 2, phrase.size(), phrase);
    struct stat before {};
    ASSERT_EQ(::stat(dataSet.c_str(), &before), 0);
    test::WriteFileBytes(dataSet, bytes);
    struct stat after {};
    ASSERT_EQ(::stat(dataSet.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    c.Compare(phrase, "written over");
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kMade);
}

TEST_F(PhraseCacheFixture, ProgramsMakingTheCacheWhileOthersSearchAreSafe) {
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        const std::vector<HeaderRecord> headers = PageStore().ReadAllHeaders(dataSet);
        const int fd = ::open(dataSet.c_str(), O_RDONLY);
        while (!stop) BuildPhraseCache(cachePath, fd, headers);
        ::close(fd);
    });
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) {
        ForgetPhraseCaches();
        CompareAll("while another makes it");
    }
    stop = true;
    maker.join();
    EXPECT_TRUE(CacheServes());
    // No work file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.path().extension() == ".tmp";
    EXPECT_EQ(files, 0);
}

TEST_F(PhraseCacheFixture, WorkFilesOfStoppedProgramsAreRemoved) {
    const std::string dead = cachePath + ".999999999.0.tmp";   // no such process
    const std::string alive = cachePath + "." + std::to_string(::getpid()) + ".77.tmp";  // this one
    const std::string other = dir.File("data.phx.txt");
    for (const std::string& f : {dead, alive, other}) test::WriteFileBytes(f, "x");
    ASSERT_TRUE(MakePhraseCache(dataSet, PageStore().ReadAllHeaders(dataSet)));
    EXPECT_FALSE(test::FileExists(dead));
    EXPECT_TRUE(test::FileExists(alive));
    EXPECT_TRUE(test::FileExists(other));
}

TEST_F(PhraseCacheFixture, ThreadsMakeTheSameFile) {
    const std::vector<HeaderRecord> headers = PageStore().ReadAllHeaders(dataSet);
    DataFdForTest fd(dataSet);
    ASSERT_TRUE(BuildPhraseCache(cachePath, fd.fd, headers, 1));
    const std::string one = test::ReadFileBytes(cachePath);
    for (unsigned threads : {2u, 3u, 7u}) {
        ASSERT_TRUE(BuildPhraseCache(cachePath, fd.fd, headers, threads));
        EXPECT_TRUE(test::ReadFileBytes(cachePath) == one) << threads << " threads";
    }
}

TEST_F(PhraseCacheFixture, ABuildStoppedPartWayLeavesNoFile) {
    const std::vector<HeaderRecord> headers = PageStore().ReadAllHeaders(dataSet);
    const std::string good = test::ReadFileBytes(cachePath);
    DataFdForTest fd(dataSet);
    auto workFiles = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) n += e.path().extension() == ".tmp";
        return n;
    };
    // The data set is read in one window a pass: each thread asks once a pass, and the build once
    // more before the rename.
    for (unsigned threads : {1u, 3u}) {
        const struct {
            const char* when;
            int at;  // the question answered first with "stop"
        } stops[] = {{"before the first read", 1},
                     {"before the second pass", static_cast<int>(threads) + 1},
                     {"before the rename", 2 * static_cast<int>(threads) + 1}};
        for (const auto& stop : stops) {
            SCOPED_TRACE(std::string(stop.when) + ", threads " + std::to_string(threads));
            std::atomic<int> asked{0};
            std::atomic<int> workFilesSeen{-1};
            const bool made = BuildPhraseCache(cachePath, fd.fd, headers, threads, [&] {
                const int n = ++asked;
                if (n == stop.at) workFilesSeen = workFiles();
                return n >= stop.at;
            });
            EXPECT_FALSE(made);
            EXPECT_EQ(workFilesSeen, 1) << "the work file is there when the build stops";
            EXPECT_EQ(workFiles(), 0);
            EXPECT_TRUE(test::ReadFileBytes(cachePath) == good) << "the cache in place is left as it was";
        }
        // Asked, and never stopped: the same file.
        std::atomic<int> asked{0};
        ASSERT_TRUE(BuildPhraseCache(cachePath, fd.fd, headers, threads, [&] { return ++asked < 0; }));
        EXPECT_EQ(asked, 2 * static_cast<int>(threads) + 1);
        EXPECT_TRUE(test::ReadFileBytes(cachePath) == good);
    }
}

// Holds every build of the cache at its first read, until it is let go or asked to stop.
class BuildGate {
public:
    BuildGate() {
        SetPhraseCacheBuildHookForTests([this](const std::string&, const std::atomic<bool>& stop) {
            held_ = true;
            while (!open_ && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~BuildGate() {
        open_ = true;
        ForgetPhraseCaches();  // no build calls the hook after this
        SetPhraseCacheBuildHookForTests({});
    }
    BuildGate(const BuildGate&) = delete;
    BuildGate& operator=(const BuildGate&) = delete;
    // Whether a build is held (waiting a few seconds for one).
    bool Held() const {
        for (int i = 0; i < 5000 && !held_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return held_;
    }
    void Open() { open_ = true; }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> open_{false};
};

// The data set with no cache yet, for watching builds.
class PhraseCacheBuildTest : public PhraseDataSetTest {
protected:
    void SetUp() override {
        PhraseDataSetTest::SetUp();
        TakePhrases(30, {"tax return", "fresh needle"});
    }
    // The names of the folder's files with one of these extensions.
    std::string FilesEndingIn(std::initializer_list<const char*> extensions) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            for (const char* ext : extensions)
                if (e.path().extension() == ext) names.insert(e.path().filename().string());
        std::string text;
        for (const std::string& n : names) text += n + " ";
        return text;
    }
    // Starts a build with a search and holds it; the search scanned.
    void StartHeldBuild(BuildGate& gate) {
        c.wait = false;
        c.Compare("the tax return", "starting the build");
        ASSERT_TRUE(c.last.buildStarted);
        ASSERT_FALSE(c.last.filtered);
        ASSERT_TRUE(gate.Held());
        ASSERT_NE(FilesEndingIn({".tmp"}), "") << "held with its work file half written";
    }
};

TEST_F(PhraseCacheBuildTest, SearchesWhileTheCacheIsMadeFindWhatTheScanFinds) {
    BuildGate gate;
    StartHeldBuild(gate);
    if (HasFatalFailure()) return;
    // The searches meanwhile scan, and start no second build.
    CompareAll("while the cache is made");
    EXPECT_EQ(c.started, 1);
    EXPECT_EQ(c.filtered, 0);
    // Pages written meanwhile: the cache will not cover them.
    DataSetMaker m(random, dataSet);
    m.Reload();
    for (int i = 0; i < 20; ++i) m.AddPage();
    m.Write();
    PageStore store;
    ASSERT_EQ(store.WritePage(dataSet, 7, "", false, false, "ABCD1234", "{\\rtf1 a fresh needle}", 0, 46000), 0u);
    CompareAll("written while the cache is made");
    EXPECT_EQ(c.started, 1);
    EXPECT_FALSE(test::FileExists(cachePath));
    gate.Open();
    EXPECT_EQ(WaitForPhraseCacheBuild(dataSet), PhraseCacheBuild::kMade);
    c.wait = true;
    CompareAll("with the cache made meanwhile");
    EXPECT_GT(c.filtered, 0);
    EXPECT_EQ(c.started, 1);
}

TEST_F(PhraseCacheBuildTest, ABuildIsStoppedByWhatEndsTheDataSetAndLeavesNoFile) {
    const std::string renamed = dir.File("Notes.jb");
    const struct {
        const char* cause;
        std::function<void()> stop;
        PhraseCacheBuild ended;  // as the test hook then tells it
        std::string dataSetAfter;
    } causes[] = {
        {"the data set closed", [&] { StopCacheWork(dataSet); }, PhraseCacheBuild::kStopped, dataSet},
        {"its cache forgotten", [&] { ForgetPhraseCache(dataSet); }, PhraseCacheBuild::kStopped, dataSet},
        {"every cache forgotten", [] { ForgetPhraseCaches(); }, PhraseCacheBuild::kNone, dataSet},
        {"a pack", [&] { ASSERT_EQ(PageStore().PackDataSet(dataSet), 0u); }, PhraseCacheBuild::kStopped, dataSet},
        {"a rename", [&] { ASSERT_TRUE(RenameDataSet(dataSet, renamed).renamed); }, PhraseCacheBuild::kStopped,
         renamed},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.cause);
        {
            BuildGate gate;
            StartHeldBuild(gate);
            if (HasFatalFailure()) return;
            cause.stop();
            EXPECT_EQ(WaitForPhraseCacheBuild(dataSet), cause.ended);
            EXPECT_EQ(FilesEndingIn({".tmp", ".phx"}), "");
        }
        // A stopped build is no failed one: the next search makes the cache.
        Comparer after(cause.dataSetAfter);
        after.policy.minDataBytes = 0;
        after.Compare("the tax return", "after");
        EXPECT_TRUE(after.last.buildStarted);
        EXPECT_EQ(after.built, PhraseCacheBuild::kMade);
        EXPECT_EQ(FilesEndingIn({".tmp", ".phx"}), FileNameOf(PhraseCachePath(cause.dataSetAfter)) + " ");
        if (cause.dataSetAfter != dataSet) {
            ASSERT_TRUE(RenameDataSet(cause.dataSetAfter, dataSet).renamed);
        }
        std::filesystem::remove(cachePath);
        ForgetPhraseCaches();
    }
}

TEST_F(PhraseCacheBuildTest, TheProgramsEndStopsItsBuild) {
    EXPECT_EXIT(
        {
            auto* gate = new BuildGate;  // held to the end: exit() runs no destructor of this scope
            StartHeldBuild(*gate);
            std::exit(HasFatalFailure() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FilesEndingIn({".tmp", ".phx"}), "");
}

TEST_F(PhraseCacheBuildTest, ACacheMadeForADataFileReplacedMeanwhileIsNotLeft) {
    // Another program packs the data set while this one makes its cache: the pack removes the
    // cache it finds and puts a new data file in place, and the cache made after describes the
    // old one.
    BuildGate gate;
    StartHeldBuild(gate);
    if (HasFatalFailure()) return;
    test::WriteFileBytes(dataSet + ".new", test::ReadFileBytes(dataSet));
    std::filesystem::rename(dataSet + ".new", dataSet);
    gate.Open();
    EXPECT_EQ(WaitForPhraseCacheBuild(dataSet), PhraseCacheBuild::kStopped);
    EXPECT_EQ(FilesEndingIn({".tmp", ".phx"}), "");
    c.wait = true;
    c.Compare("the tax return", "the new data file");
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kMade);
}

TEST_F(PhraseCacheFixture, ARenameTakesTheCacheAlong) {
    const std::string renamed = dir.File("Notes.jb");
    ASSERT_TRUE(RenameDataSet(dataSet, renamed).renamed);
    EXPECT_FALSE(test::FileExists(cachePath));
    Comparer moved(renamed);
    moved.policy.minDataBytes = 0;
    moved.Compare("the tax return", "renamed");
    EXPECT_TRUE(moved.last.filtered) << "the cache still serves under the new name";
    EXPECT_FALSE(moved.last.buildStarted);
}

TEST(PhraseFilter, AFolderItCannotWriteInMeansTheScan) {
    test::TempDir dir;
    const std::string dataSet = dir.File("data.jb");
    std::mt19937 random(Seed());
    DataSetMaker m(random, dataSet);
    for (int i = 0; i < 40; ++i) m.AddPage();
    m.Write();
    std::filesystem::create_directory(PhraseCachePath(dataSet));  // in the way of the cache file
    Comparer c{dataSet};
    c.policy.minDataBytes = 0;
    ForgetPhraseCaches();
    c.Compare("tax return", "cache path taken");
    EXPECT_FALSE(c.last.filtered);
    EXPECT_TRUE(c.last.buildStarted);
    EXPECT_EQ(c.built, PhraseCacheBuild::kFailed);
    c.Compare("the tax", "again");
    EXPECT_FALSE(c.last.buildStarted) << "a build that failed is not tried again for the same data file";
    ForgetPhraseCache(dataSet);  // a data set closed and opened again
    c.Compare("the tax", "opened again");
    EXPECT_FALSE(c.last.buildStarted);
    std::filesystem::remove(PhraseCachePath(dataSet));
}

}  // namespace
}  // namespace jb::search
