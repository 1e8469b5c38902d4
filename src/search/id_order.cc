#include "search/id_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace jb::search {

namespace {

using IdList = std::vector<std::string_view>;
// Below this many IDs a plain sort beats the radix passes.
constexpr std::size_t kRadixMinimum = 512;

// An ID to be sorted: its KeyOfFirst8 and where it is.
struct IdItem {
    std::uint64_t key;
    std::uint32_t index;  // into the views being sorted
};


// Items ordered by key, then the items with equal keys (few) by their whole text.
void SortByKeyRadix(std::vector<IdItem>& items, const IdList& found) {
    const std::size_t n = items.size();
    std::vector<std::uint64_t> itemKeys(n);
    for (std::size_t i = 0; i < n; ++i) itemKeys[i] = items[i].key;
    const std::vector<std::uint32_t> at = StableOrderOfKeys(itemKeys);
    std::vector<IdItem> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = items[at[i]];
    items.swap(sorted);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].key == items[i].key) ++j;
        if (j - i > 1)
            std::sort(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j),
                      [&](const IdItem& a, const IdItem& b) { return found[a.index] < found[b.index]; });
        i = j;
    }
}

// The items of `found` ordered by key, and by their whole text among equal keys.
std::vector<IdItem> ItemsInOrder(const IdList& found) {
    const std::size_t n = found.size();
    std::vector<IdItem> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) items.push_back({KeyOfFirst8(found[i]), static_cast<std::uint32_t>(i)});
    if (n < kRadixMinimum)
        std::sort(items.begin(), items.end(), [&](const IdItem& a, const IdItem& b) {
            return a.key != b.key ? a.key < b.key : found[a.index] < found[b.index];
        });
    else
        SortByKeyRadix(items, found);
    return items;
}

}  // namespace

// Whether every ID is above the one before it.
bool StrictlyAscending(const IdList& ids) {
    return std::adjacent_find(ids.begin(), ids.end(), [](std::string_view a, std::string_view b) {
               return !IdLess(a, b);
           }) == ids.end();
}

// The positions 0..n-1 of `keys` ordered by their values' lowest `bits` bits, equal ones keeping
// their order: radix passes of 11 bits.
std::vector<std::uint32_t> RadixOrder(const std::vector<std::uint64_t>& keys, int bits) {
    const std::size_t n = keys.size();
    constexpr int kDigit = 11;
    std::vector<std::uint32_t> at(n), other(n);  // positions, in the order so far
    std::iota(at.begin(), at.end(), 0u);
    std::vector<std::uint32_t> count(std::size_t{1} << kDigit);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0u);
        for (std::size_t i = 0; i < n; ++i) ++count[(keys[i] >> shift) & ((1u << kDigit) - 1)];
        std::uint32_t total = 0;
        for (std::uint32_t& c : count) total += std::exchange(c, total);
        for (std::uint32_t i : at) other[count[(keys[i] >> shift) & ((1u << kDigit) - 1)]++] = i;
        at.swap(other);
    }
    return at;
}

// The IDs sorted as strings, each once. The IDs of one word in an index file we wrote are in
// order already, and are only checked; with the entries added since (a few sorted runs after
// the file's), they are a few runs in order, which are merged. Others are sorted by their first
// 8 bytes as one big-endian number (zero-padded), which orders them as strings except among
// views with equal keys, and by their whole text among those. Many are sorted in radix passes,
// few by comparing.
std::vector<std::string_view> SortedUniqueIds(std::vector<std::string_view> found) {
    const std::size_t n = found.size();
    // Where each run of IDs above the one before starts.
    constexpr std::size_t kMostRunsMerged = 16;
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < n && runs.size() <= kMostRunsMerged; ++i)
        if (!IdLess(found[i - 1], found[i])) runs.push_back(i);
    if (runs.size() == 1) return found;
    if (runs.size() <= kMostRunsMerged) {
        runs.push_back(n);
        const auto at = [&](std::size_t i) { return found.begin() + static_cast<std::ptrdiff_t>(i); };
        while (runs.size() > 2) {  // neighbouring runs merged in pairs, until one is left
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
                if (r + 2 < runs.size()) std::inplace_merge(at(runs[r]), at(runs[r + 1]), at(runs[r + 2]), IdLess);
                merged.push_back(runs[std::min(r + 2, runs.size() - 1)]);
            }
            runs.swap(merged);
        }
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
    const std::vector<IdItem> items = ItemsInOrder(found);
    std::vector<std::string_view> ids;
    ids.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || items[i].key != items[i - 1].key || found[items[i].index] != found[items[i - 1].index])
            ids.push_back(found[items[i].index]);
    return ids;
}

std::vector<std::uint32_t> StableOrderOfKeys(const std::vector<std::uint64_t>& keys) {
    const std::size_t n = keys.size();
    std::array<std::array<std::uint8_t, 256>, 8> present{};
    for (std::uint64_t key : keys)
        for (int b = 0; b < 8; ++b) present[static_cast<std::size_t>(b)][(key >> (8 * b)) & 0xFF] = 1;
    std::array<std::array<std::uint64_t, 256>, 8> packed{};  // per byte: its rank, shifted in place
    int bits = 0;
    for (int b = 0; b < 8; ++b) {  // from the least significant byte up
        std::uint64_t rank = 0;
        std::array<std::uint64_t, 256>& ranks = packed[static_cast<std::size_t>(b)];
        for (std::size_t v = 0; v < 256; ++v)
            if (present[static_cast<std::size_t>(b)][v]) ranks[v] = rank++;
        const int width = rank <= 1 ? 0 : std::bit_width(rank - 1);
        for (std::uint64_t& r : ranks) r <<= bits;
        bits += width;
    }
    std::vector<std::uint64_t> packedKeys(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t k = 0;
        for (int b = 0; b < 8; ++b) k |= packed[static_cast<std::size_t>(b)][(keys[i] >> (8 * b)) & 0xFF];
        packedKeys[i] = k;
    }
    return RadixOrder(packedKeys, bits);
}

std::vector<std::uint32_t> PositionsById(const std::vector<std::string_view>& ids) {
    const std::vector<IdItem> items = ItemsInOrder(ids);
    std::vector<std::uint32_t> positions;
    positions.reserve(items.size());
    for (const IdItem& item : items) positions.push_back(item.index);
    return positions;
}

void StableSortByKey(std::vector<std::uint32_t>& positions, const std::vector<std::uint64_t>& keyAt) {
    constexpr int kDigit = 11;
    constexpr std::uint64_t kMask = (1u << kDigit) - 1;
    constexpr int kDigits = (64 + kDigit - 1) / kDigit;
    struct Item {
        std::uint64_t key;
        std::uint32_t position;
    };
    const std::size_t n = positions.size();
    std::vector<Item> at(n), other(n);
    for (std::size_t i = 0; i < n; ++i) at[i] = {keyAt[positions[i]], positions[i]};
    // Every digit's counts in one reading; a digit all keys share orders nothing and is skipped.
    std::vector<std::array<std::uint32_t, std::size_t{1} << kDigit>> counts(kDigits);
    for (const Item& item : at)
        for (int d = 0; d < kDigits; ++d) ++counts[static_cast<std::size_t>(d)][(item.key >> (d * kDigit)) & kMask];
    for (int d = 0; d < kDigits; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        if (n == 0 || count[(at[0].key >> (d * kDigit)) & kMask] == n) continue;
        std::uint32_t total = 0;
        for (std::uint32_t& c : count) total += std::exchange(c, total);
        for (const Item& item : at) other[count[(item.key >> (d * kDigit)) & kMask]++] = item;
        at.swap(other);
    }
    for (std::size_t i = 0; i < n; ++i) positions[i] = at[i].position;
}

std::uint64_t DateKey(double value) {
    if (std::isnan(value) || value == 0) value = 0;  // -0 too
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Negative numbers order by their bits reversed; positive ones above every negative one.
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace jb::search
