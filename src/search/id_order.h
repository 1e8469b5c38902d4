#pragma once
// Ordering page IDs and the positions of search results: IDs compared as strings (bytes taken as
// unsigned), and stable radix sorts over number keys. A search may hold a million IDs; these
// keep their order from being decided by a million string comparisons.

#include <cstdint>
#include <cstring>
#include <bit>
#include <string_view>
#include <vector>

namespace jb::search {

// a < b as strings (bytes unsigned). IDs are mostly 8 bytes, and those compare as one number.
// A type of its own, so that the algorithms given it compare inline.
struct IdOrder {
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() >= 8 && b.size() >= 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a.data(), 8);
            std::memcpy(&y, b.data(), 8);
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            if (x != y) return x < y;
            return a.substr(8) < b.substr(8);
        }
        return a < b;
    }
};
inline constexpr IdOrder IdLess;

// The first 8 bytes of an ID as one big-endian number, zero-padded: IDs in string order never
// have keys in the opposite order.
inline std::uint64_t KeyOfFirst8(std::string_view id) {
    std::uint64_t key = 0;
    if (id.size() >= 8) {
        std::memcpy(&key, id.data(), 8);
        if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
        return key;
    }
    for (std::size_t b = 0; b < 8; ++b) key = (key << 8) | (b < id.size() ? static_cast<unsigned char>(id[b]) : 0u);
    return key;
}

// Whether every ID is above the one before it.
bool StrictlyAscending(const std::vector<std::string_view>& ids);

// The IDs sorted as strings, each once (see the definition for how).
std::vector<std::string_view> SortedUniqueIds(std::vector<std::string_view> found);

// The positions 0..n-1 of `ids` in the IDs' string order (equal IDs next to each other).
std::vector<std::uint32_t> PositionsById(const std::vector<std::string_view>& ids);

// The positions 0..n-1 of `keys` ordered by their values' lowest `bits` bits, equal ones keeping
// their order: radix passes of 11 bits.
std::vector<std::uint32_t> RadixOrder(const std::vector<std::uint64_t>& keys, int bits);

// The positions 0..n-1 of `keys` in ascending order of the keys, equal ones keeping their order.
// The keys are first packed without changing their order: each byte replaced by its rank among
// the values that byte takes in these keys, in as few bits as those need (IDs of hexadecimal
// digits take 4 bits a byte, 32 in all); the packed keys are then sorted in radix passes of 11
// bits.
std::vector<std::uint32_t> StableOrderOfKeys(const std::vector<std::uint64_t>& keys);

// Reorders `positions` (indexes into `keyAt`) by ascending keyAt[position], equal keys keeping
// their order: radix passes of 11 bits over only the bits in which the keys differ, so keys that
// share most of their bits (the days of a data set's dates) take few passes.
void StableSortByKey(std::vector<std::uint32_t>& positions, const std::vector<std::uint64_t>& keyAt);

// A date-time as an unsigned key in the same order as the numbers: -0 counts as 0, and a value
// that is not a number as 0, as the search's comparisons take them.
std::uint64_t DateKey(double value);

}  // namespace jb::search
