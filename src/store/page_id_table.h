#pragma once
// Page numbers by page ID over one read of the header records: what FindPageById answers, in
// constant time per lookup, for code that looks up many IDs (search results, sorting), and for
// the store's own note of the IDs in use, which grows a page at a time.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/header_record.h"

namespace jb {

class PageIdTable {
public:
    PageIdTable() : PageIdTable(std::vector<HeaderRecord>{}) {}
    explicit PageIdTable(const std::vector<HeaderRecord>& records);

    // The number of the first page whose ID equals the first 8 characters of `id`; -2 when
    // there is none (as FindPageById).
    int Find(std::string_view id) const;
    int Find(const std::array<char, 8>& field) const;
    // Notes page `page` with this stored ID field; an ID already noted keeps its first page.
    void Add(const std::array<char, 8>& field, int page);
    // Starts bringing the slot of `id` into the cache, for a Find a little later: lookups of
    // many IDs then overlap their waits for memory.
    void Prefetch(std::string_view id) const;

private:
    struct Entry {
        std::uint64_t key;
        int page;  // -1: empty slot
    };
    static std::uint64_t Key(const char* eightBytes);
    std::size_t Slot(std::uint64_t key) const;
    void Reserve(std::size_t ids);
    void Place(std::uint64_t key, int page);

    std::vector<Entry> slots_;  // key and page side by side: one cache line per lookup
    std::size_t used_ = 0;
    int shift_ = 0;
};

}  // namespace jb
