#pragma once
// The pages of one read of the header file in the order of their IDs, made once and kept with
// those records: a search that takes many pages (a date keyword, a word on every page) then
// orders its IDs and finds their pages by walking this list, instead of sorting the IDs and
// looking each up in a hash table.
//
// Each entry is a record's 8 ID bytes and its page. Entries are in the order of those bytes
// taken as one big-endian number, and pages with the same 8 bytes in page order. That is the order of
// the IDs as strings: an ID ends at its first zero byte, so the records whose ID is a given
// string of fewer than 8 bytes are exactly those whose numbers begin with its bytes and a zero
// byte, a range of numbers placed where the string stands among the others.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "search/id_order.h"
#include "store/header_cache.h"

namespace jb::search {

class PagesById {
public:
    struct Entry {
        std::array<char, 8> id;  // as the record holds them
        std::uint32_t page;
        std::uint64_t Key() const { return KeyOf(std::string_view(id.data(), 8)); }
        // The ID the bytes spell (up to the first zero byte), valid while the list lives.
        std::string_view Id() const;
    };

    explicit PagesById(const std::vector<HeaderRecord>& records);

    const std::vector<Entry>& Entries() const { return entries_; }

    // The key an ID is looked up by (FindPageById compares the first 8 bytes, zero-padded).
    static std::uint64_t KeyOf(std::string_view id) { return KeyOfFirst8(id); }
    // The key of the ID the bytes of `key` spell: the bytes after its first zero byte cleared.
    // Equal for two records exactly when their IDs are equal.
    static std::uint64_t IdKeyOf(std::uint64_t key);

    // FindPageById for IDs in ascending string order, one after the other: each call continues
    // where the one before stopped. -2 for an ID no page has.
    class Walker {
    public:
        explicit Walker(const PagesById& pages) : entries_(pages.entries_) {}
        int PageOf(std::string_view id);

    private:
        const std::vector<Entry>& entries_;
        std::size_t at_ = 0;
    };

private:
    std::vector<Entry> entries_;
};

// The pages of `snapshot` by ID, made on the first call for it and kept while it is the most
// recent snapshot asked about. Safe to call from several threads.
std::shared_ptr<const PagesById> PagesByIdOf(const std::shared_ptr<const HeaderSnapshot>& snapshot);

}  // namespace jb::search
