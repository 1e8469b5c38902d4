#include "store/index_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "store/dataset_lock.h"
#include "store/dataset_paths.h"
#include "store/index_file_writer.h"
#include "store/index_words.h"
#include "store/io_error.h"

namespace jb {

namespace {

// Entries "word=ID" of different words compare as their "word=" parts do (no word holds "=", so
// neither part is a prefix of the other), and entries of one word compare as their IDs do. So
// sorting by (word, ID) is sorting by entry.

// The positions 0..n-1 ordered by less(a, b), stably.
template <class Less>
std::vector<std::uint32_t> StableOrder(std::size_t n, Less less) {
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// The folded bytes of an ID of at most 8 bytes without zero bytes, big-endian: such keys compare
// as the IDs do in entry order (a shorter ID, padded with zero bytes, comes before the longer
// ones it begins).
bool FoldedKey(std::string_view id, std::uint64_t& key) {
    if (id.size() > 8) return false;
    key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto c = i < id.size() ? static_cast<unsigned char>(id[i]) : 0u;
        if (i < id.size() && c == 0) return false;
        key = key << 8 | (c >= 'A' && c <= 'Z' ? c + 32u : c);
    }
    return true;
}

// The pages 0..n-1 ordered by their IDs in entry order, stably. Page IDs are 8 bytes, so their
// order is usually that of 8-byte keys, which sort without reading the IDs again.
std::vector<std::uint32_t> PagesInIdOrder(const std::vector<std::string>& ids) {
    std::vector<std::uint64_t> keys(ids.size());
    for (std::size_t p = 0; p < ids.size(); ++p)
        if (!FoldedKey(ids[p], keys[p]))
            return StableOrder(ids.size(), [&](std::uint32_t a, std::uint32_t b) { return CompareEntries(ids[a], ids[b]) < 0; });
    return StableOrder(ids.size(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
}

// Starts the write-back of the new index file that IndexFileWriter writes (".id1") every so
// many bytes, through a descriptor of its own, so that the disk takes the file while the rest is
// made and the sync at its end has little left to wait for (a million pages make gigabytes).
// Only a hint: a file it cannot open is left to the sync.
class WriteBackStarter {
public:
    WriteBackStarter(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
    void Note(std::size_t bytes) {
        since_ += bytes;
        if (since_ < kStep) return;
        since_ = 0;
        if (!file_) file_ = files_.Open(path_, OpenMode::kRead);
        if (file_) file_->StartSync();
    }

private:
    static constexpr std::size_t kStep = 32 << 20;
    FileSystem& files_;
    std::string path_;
    std::unique_ptr<File> file_;
    std::size_t since_ = 0;
};

// The bytes readable from the start of a key the walk hands over (see Sorted in the header).
constexpr std::size_t kKeyReach = 32;

// Sorting this many pages' entries is shared between two threads.
constexpr std::size_t kTwoThreadPages = 4096;

// Runs f(0) here and, with two halves, f(1) on a thread of its own (or here after f(0) when no
// thread is to be had). f must not throw.
template <class F>
void InHalves(std::size_t halves, F&& f) {
    std::thread other;
    if (halves == 2) {
        try {
            other = std::thread([&] { f(1); });
        } catch (const std::system_error&) {
        }
    }
    f(0);
    if (other.joinable())
        other.join();
    else if (halves == 2)
        f(1);
}

}  // namespace

IndexBuilder::IndexBuilder(IndexList& list, const std::string& dataSet) : list_(list) {
    list_.Stops().Refresh(FolderOf(dataSet));
}

void IndexBuilder::AddPage(std::string_view id, std::string_view plainText) {
    AddWords(id, IndexWordsOf(plainText, list_.Stops()));
}

// A hash of a word's bytes, 8 at a time.
std::uint64_t WordTable::Hash(std::string_view word) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ word.size();
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, word.data() + i, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    std::uint64_t v = 0;
    std::memcpy(&v, word.data() + i, word.size() - i);
    h = (h ^ v) * 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

void WordTable::Grow() {
    // Made twice as large, every word placed again.
    std::vector<std::uint64_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint64_t s : slots_) {
        if (s == 0) continue;
        const std::string& key = keys_[(s & 0xFFFFFFFFu) - 1];
        std::size_t slot = Hash(std::string_view(key.data(), key.size() - suffix_.size())) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = s;
    }
    slots_.swap(slots);
}

std::uint32_t WordTable::Number(std::string& word, std::uint64_t hash, bool& added) {
    if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t s = slots_[slot];
        if (s == 0) {
            const auto number = static_cast<std::uint32_t>(keys_.size());
            word += suffix_;
            keys_.push_back(std::move(word));
            slots_[slot] = tag | (number + 1u);
            added = true;
            return number;
        }
        if ((s & 0xFFFFFFFF00000000ull) != tag) continue;
        const std::string& key = keys_[(s & 0xFFFFFFFFu) - 1];
        if (key.size() == word.size() + suffix_.size() && std::memcmp(key.data(), word.data(), word.size()) == 0)
            return static_cast<std::uint32_t>((s & 0xFFFFFFFFu) - 1);
    }
}

void WordTable::Clear() {
    keys_.clear();
    slots_.clear();
}

void IndexBuilder::AddWords(std::string_view id, std::vector<std::string> words) {
    if (ids_.size() >= UINT32_MAX) throw std::length_error("too many pages for one index");
    const auto page = static_cast<std::uint32_t>(ids_.size());
    for (std::string& word : words) {
        bool added = false;  // lastPage_ grows with the table either way
        const std::uint32_t number = words_.Number(word, WordTable::Hash(word), added);
        if (number >= lastPage_.size()) lastPage_.resize(number + 1, UINT32_MAX);
        // Each word once per page: the page it was last taken for tells.
        if (lastPage_[number] != page) {
            lastPage_[number] = page;
            pageWords_.push_back(number);
        }
    }
    pageStarts_.push_back(pageWords_.size());
    ids_.emplace_back(id);
}

void IndexBuilder::ReserveEntries(std::size_t entries) {
    try {
        pageWords_.reserve(entries);
    } catch (const std::bad_alloc&) {
        // Not to be had at once (a small machine): the entries make their room as they come.
    }
}

namespace {

// The word rule of IndexWordsOf, byte by byte: white space separates words; a word's first
// kWordBytes bytes count, and of those only apostrophes, backquotes, digits and ASCII letters
// are kept, letters folded to lower case.
constexpr std::size_t kWordBytes = 255;

constexpr bool IsSpaceByte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Per byte: 1 for white space, else 0.
constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = IsSpaceByte(static_cast<unsigned char>(c));
    return table;
}();

// Per byte: what it becomes in an index word, 0 when it is dropped.
constexpr std::array<char, 256> kKept = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c == '\'' || c == '`' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') table[static_cast<std::size_t>(c)] = static_cast<char>(c + 32);
    }
    return table;
}();

}  // namespace

namespace {

// A hash of a word from its first 16 bytes (zero-padded), its length and, for a longer word, its
// other bytes.
std::uint64_t HeadHash(const std::uint64_t (&head)[2], std::string_view word) {
    std::uint64_t h = (head[0] ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    h ^= (head[1] + word.size()) * 0x94D049BB133111EBull;
    if (word.size() > 16) h ^= WordTable::Hash(word.substr(16));
    return h ^ (h >> 31);
}

}  // namespace

std::vector<std::uint32_t> IndexBuilder::PageNumberer::NumbersOfText(std::string_view plainText) {
    ++page_;
    std::vector<std::uint32_t> numbers;
    numbers.reserve(plainText.size() / 8 + 8);  // about a word in 6 bytes, fewer distinct ones
    char word[kWordBytes];
    const auto* at = reinterpret_cast<const unsigned char*>(plainText.data());
    const unsigned char* const end = at + plainText.size();
    for (;;) {
        while (at < end && kSpace[*at]) ++at;
        if (at == end) break;
        const unsigned char* const cut = at + std::min<std::size_t>(kWordBytes, static_cast<std::size_t>(end - at));
        // The head is gathered in registers as the bytes come: read back from `word` just after
        // they were stored, it would wait for the stores.
        std::uint64_t head[2] = {0, 0};
        std::size_t n = 0;
        for (; at < cut && !kSpace[*at]; ++at) {
            const char c = kKept[*at];
            if (c == 0) continue;
            if (n < kInline) head[n / 8] |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * (n % 8));
            word[n++] = c;
        }
        while (at < end && !kSpace[*at]) ++at;  // past the first kWordBytes bytes: not looked at
        if (n <= 2) continue;
        Slot& slot = Find(std::string_view(word, n), head);
        if (slot.number == kStopWord || slot.lastPage == page_) continue;
        slot.lastPage = page_;
        numbers.push_back(slot.number);
    }
    return numbers;
}

IndexBuilder::PageNumberer::Slot& IndexBuilder::PageNumberer::Find(std::string_view word, const std::uint64_t (&head)[2]) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = HeadHash(head, word) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.length == 0) return Add(i, word, head);
        if (slot.head[0] == head[0] && slot.head[1] == head[1] && slot.length == word.size() &&
            (word.size() <= kInline ||
             std::memcmp(longWords_.data() + slot.at, word.data() + kInline, word.size() - kInline) == 0))
            return slot;
    }
}

// A word new to this thread: a stop word, or the builder's number (given to it when new there too).
IndexBuilder::PageNumberer::Slot& IndexBuilder::PageNumberer::Add(std::size_t i, std::string_view word,
                                                                   const std::uint64_t (&head)[2]) {
    Slot& slot = slots_[i];
    slot = Slot{{head[0], head[1]}, static_cast<std::uint32_t>(word.size()), 0, kStopWord, 0};
    if (word.size() > kInline) {
        slot.at = static_cast<std::uint32_t>(longWords_.size());
        longWords_.append(word.substr(kInline));
    }
    std::string copy(word);
    if (!builder_.Stops().ContainsCached(copy)) {
        const std::uint64_t hash = WordTable::Hash(copy);
        std::lock_guard lock(builder_.tableLock_);
        bool added = false;
        slot.number = builder_.words_.Number(copy, hash, added);
    }
    ++used_;
    return slot;
}

void IndexBuilder::PageNumberer::Grow() {
    std::vector<Slot> slots(std::max<std::size_t>(1024, slots_.size() * 2), Slot{{0, 0}, 0, 0, 0, 0});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& s : slots_) {
        if (s.length == 0) continue;
        std::string word;
        for (std::size_t n = 0; n < std::min<std::size_t>(s.length, kInline); ++n)
            word += static_cast<char>(s.head[n / 8] >> (8 * (n % 8)) & 0xFF);
        if (s.length > kInline) word.append(longWords_, s.at, s.length - kInline);
        std::size_t i = HeadHash(s.head, word) & mask;
        while (slots[i].length != 0) i = (i + 1) & mask;
        slots[i] = s;
    }
    slots_.swap(slots);
}

void IndexBuilder::AddNumbers(std::string_view id, const std::vector<std::uint32_t>& numbers) {
    if (ids_.size() >= UINT32_MAX) throw std::length_error("too many pages for one index");
    pageWords_.insert(pageWords_.end(), numbers.begin(), numbers.end());
    pageStarts_.push_back(pageWords_.size());
    ids_.emplace_back(id);
}

void IndexBuilder::Clear() {
    words_.Clear();
    lastPage_.clear();
    ids_.clear();
    pageWords_ = {};
    pageStarts_ = {0};
}

template <class Use>
void IndexBuilder::Sorted(Use&& use) {
    // Empty afterwards, whether `use` returns or throws.
    struct Emptied {
        IndexBuilder& builder;
        ~Emptied() { builder.Clear(); }
    } emptied{*this};
    // Words in entry order, and each word's rank in it.
    const std::vector<std::uint32_t> wordOrder = StableOrder(
        words_.Size(), [&](std::uint32_t a, std::uint32_t b) { return CompareEntries(words_.Key(a), words_.Key(b)) < 0; });
    std::vector<std::uint32_t> wordRank(words_.Size());
    for (std::uint32_t r = 0; r < wordOrder.size(); ++r) wordRank[wordOrder[r]] = r;
    // Pages in ID order; pages whose IDs are equal in that order keep page order and share a group.
    const std::vector<std::uint32_t> pageOrder = PagesInIdOrder(ids_);
    std::vector<std::uint32_t> idGroup(pageOrder.size());
    for (std::size_t q = 1; q < pageOrder.size(); ++q)
        idGroup[q] = idGroup[q - 1] + (CompareEntries(ids_[pageOrder[q - 1]], ids_[pageOrder[q]]) != 0 ? 1 : 0);

    // Counting sort of the entries by word rank. Pages are visited in ID order, so each word's
    // bucket fills with page positions q in rising order: the bucket is sorted as it is made.
    // The pages are taken in two halves (of the ID order) on two threads: each half counts its
    // entries per word, and the second half's fill a bucket after the first half's.
    const std::size_t halves = pageOrder.size() >= kTwoThreadPages ? 2 : 1;
    const std::uint32_t half = static_cast<std::uint32_t>((pageOrder.size() + 1) / 2);
    auto forEachWordOfHalf = [&](std::size_t h, auto&& f) {
        const std::uint32_t from = halves == 1 ? 0 : static_cast<std::uint32_t>(h) * half;
        const std::uint32_t to = halves == 1 || h == 1 ? static_cast<std::uint32_t>(pageOrder.size()) : half;
        // Pages in ID order lie anywhere in pageWords_: the words of a page a few ahead are
        // asked for early, so that they are there when their turn comes.
        constexpr std::uint32_t kAhead = 8;
        for (std::uint32_t q = from; q < to; ++q) {
            if (q + kAhead < to) {
                const std::size_t ahead = pageStarts_[pageOrder[q + kAhead]];
                if (ahead < pageWords_.size()) __builtin_prefetch(pageWords_.data() + ahead);
            }
            const std::uint32_t p = pageOrder[q];
            for (std::size_t i = pageStarts_[p]; i < pageStarts_[p + 1]; ++i) f(q, wordRank[pageWords_[i]]);
        }
    };
    std::vector<std::vector<std::size_t>> next(halves, std::vector<std::size_t>(words_.Size(), 0));
    InHalves(halves, [&](std::size_t h) { forEachWordOfHalf(h, [&](std::uint32_t, std::uint32_t r) { ++next[h][r]; }); });
    std::vector<std::size_t> bucketStart(words_.Size() + 1, 0);
    for (std::size_t r = 0; r < words_.Size(); ++r) {
        std::size_t at = bucketStart[r];
        for (std::vector<std::size_t>& n : next) at += std::exchange(n[r], at);  // count -> first place
        bucketStart[r + 1] = at;
    }
    // Every element is written by the scatter below: not zeroed first (at a million pages, half a
    // gigabyte).
    const std::unique_ptr<std::uint32_t[]> bucketPages = std::make_unique_for_overwrite<std::uint32_t[]>(pageWords_.size());
    InHalves(halves, [&](std::size_t h) {
        forEachWordOfHalf(h, [&, n = next[h].data()](std::uint32_t q, std::uint32_t r) { bucketPages[n[r]++] = q; });
    });
    pageWords_ = {};
    pageStarts_ = {0};

    // The IDs in ID order, one after another: the walk reads each entry's from this one table.
    // When every ID is 8 bytes (page IDs are), an ID's place follows from its position and the
    // walk reads nothing else for it.
    std::string idBytes;
    std::vector<std::size_t> idStart(pageOrder.size() + 1, 0);
    bool eightByteIds = true;
    for (std::uint32_t q = 0; q < pageOrder.size(); ++q) {
        idBytes += ids_[pageOrder[q]];
        idStart[q + 1] = idBytes.size();
        eightByteIds = eightByteIds && idStart[q + 1] - idStart[q] == 8;
    }
    if (eightByteIds) idStart = {};
    const bool sharedIds = !idGroup.empty() && idGroup.back() + 1 != idGroup.size();
    auto idAt = [&](std::uint32_t q) {
        if (eightByteIds) return std::string_view(idBytes.data() + std::size_t{8} * q, 8);
        return std::string_view(idBytes.data() + idStart[q], idStart[q + 1] - idStart[q]);
    };

    // Of entries whose IDs are equal in entry order, only the first page's is kept: it was the
    // first given. They are neighbours in their bucket.
    // The key is handed over from a buffer with kKeyReach bytes readable from its start, so that
    // a short key can be copied as a block of that size.
    auto walk = [&](auto&& f) {
        std::string keyBuffer;
        for (std::uint32_t r = 0; r < wordOrder.size(); ++r) {
            const std::string& word = words_.Key(wordOrder[r]);
            keyBuffer.assign(word);
            keyBuffer.resize(word.size() + kKeyReach, '\0');
            const std::string_view key(keyBuffer.data(), word.size());
            for (std::size_t i = bucketStart[r]; i < bucketStart[r + 1]; ++i) {
                const std::uint32_t q = bucketPages[i];
                if (sharedIds && i != bucketStart[r] && idGroup[q] == idGroup[bucketPages[i - 1]]) continue;
                f(key, idAt(q));
            }
        }
    };
    use(walk);
}

std::size_t IndexBuilder::WriteIndexFile(const std::string& dataSet) {
    // An ID holding a line break makes more than one line of its entry, which the list sorts as
    // lines of their own: such a list is written the list's way, so the file's bytes stay the same.
    for (const std::string& id : ids_)
        if (id.find_first_of("\r\n") != std::string::npos) {
            const std::size_t entries = Finish();
            SaveIndex(list_, dataSet);
            return entries;
        }
    std::size_t entries = 0;
    try {
        IndexFileWriter writer(list_.Files(), dataSet);
        WriteBackStarter writeBack(list_.Files(), CompanionPath(dataSet, ".id1"));
        Sorted([&](auto& walk) {
            // Lines are gathered in pieces of many and handed over a piece at a time: AddLine
            // takes a piece's text as it is and adds the CR LF of its last line.
            constexpr std::size_t kPiece = 1 << 20;
            std::string piece(kPiece, '\0');
            std::size_t used = 0;
            walk([&](std::string_view key, std::string_view id) {
                const std::size_t length = key.size() + id.size() + 2;
                // Room for the line, and for a short line's key and ID copied as whole blocks.
                const std::size_t room = std::max(length, kKeyReach + 8);
                if (used + room > piece.size() && used > 0) {
                    writer.AddLine(std::string_view(piece.data(), used - 2));
                    writeBack.Note(used);
                    used = 0;
                }
                if (room > piece.size()) piece.resize(room);
                char* out = piece.data() + used;
                if (key.size() <= kKeyReach && id.size() == 8) {  // the usual line: fixed-size copies
                    std::memcpy(out, key.data(), kKeyReach);
                    std::memcpy(out + key.size(), id.data(), 8);
                } else {
                    std::memcpy(out, key.data(), key.size());
                    std::memcpy(out + key.size(), id.data(), id.size());
                }
                out[length - 2] = '\r';
                out[length - 1] = '\n';
                used += length;
                ++entries;
            });
            if (used > 0) writer.AddLine(std::string_view(piece.data(), used - 2));
        });
        writer.Commit();
    } catch (...) {
        Clear();
        throw;
    }
    list_.Entries().Clear();
    list_.SetLoaded(false);
    return entries;
}

std::size_t IndexBuilder::Finish() {
    std::string text;
    Sorted([&](auto& walk) {
        // The text is made in two walks (its size, then its bytes), so that it is allocated once.
        std::size_t bytes = 0;
        walk([&](std::string_view key, std::string_view id) { bytes += key.size() + id.size() + 2; });
        text.reserve(bytes);
        walk([&](std::string_view key, std::string_view id) {
            text += key;
            text += id;
            text += "\r\n";
        });
    });
    list_.Entries().AssignFileText(std::move(text));
    list_.SetLoaded(true);
    return list_.Entries().Size();
}

}  // namespace jb
