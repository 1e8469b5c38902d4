#pragma once
// Page IDs in order, as a search finds them and an open query keeps them. A word on every page
// of a million-page data set finds a million IDs: they must not become a million strings.
//
// An ID of at most 8 bytes without a zero byte (every ID a header record names) is kept as its
// bytes, zero-padded, in one 8-byte slot of an array. Any other ID (an index entry may name one
// of any length) is kept as a string beside the array, and its slot says which: such a slot
// starts with a zero byte followed by the byte 1, which no short ID gives (a zero first byte
// means the empty ID, all zero), and its six other bytes hold the string's position.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/indexed_iterator.h"

namespace jb::search {

class PageIdList {
public:
    PageIdList() = default;
    explicit PageIdList(const std::vector<std::string>& ids);

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void reserve(std::size_t n) { slots_.reserve(n); }
    void clear();

    // The ID at `i`, valid until the list changes.
    std::string_view operator[](std::size_t i) const;
    std::string_view front() const { return (*this)[0]; }

    void push_back(std::string_view id);
    // Removes the ID at `i`; the later ones move up.
    void erase(std::size_t i);
    // Removes every ID equal to `id`; returns how many went.
    std::size_t erase_all(std::string_view id);

    std::vector<std::string> Strings() const;

    using const_iterator = IndexedIterator<PageIdList>;
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const PageIdList& a, const PageIdList& b);
    friend bool operator==(const PageIdList& a, const std::vector<std::string>& b);

private:
    static bool IsOther(std::uint64_t slot) { return (slot & 0xFFFF) == 0x0100; }

    std::vector<std::uint64_t> slots_;
    std::vector<std::string> others_;  // the IDs that do not fit a slot
};

}  // namespace jb::search
