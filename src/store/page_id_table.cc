/*
 * Maps 8-byte page ID fields to page numbers with an open-addressed hash table whose slot count is
 * a power of two, kept at most half full. The constructor places records in page order, so with
 * repeated IDs the lowest page number stays; Add grows the table before it would pass half full,
 * and Find probes from the ID's home slot up to the first empty one.
 */
#include "store/page_id_table.h"

#include <bit>
#include <cstring>

namespace jb {

std::uint64_t PageIdTable::Key(const char* eightBytes) {
    std::uint64_t key;
    std::memcpy(&key, eightBytes, 8);
    return key;
}

std::size_t PageIdTable::Slot(std::uint64_t key) const {
    // The product's top bits pick the slot: with 16 slots shift_ is 60, leaving 4 bits, 0 to 15.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

PageIdTable::PageIdTable(const std::vector<HeaderRecord>& records) {
    Reserve(records.size());
    for (std::size_t n = 0; n < records.size(); ++n) Place(Key(records[n].id.data()), static_cast<int>(n));
}

void PageIdTable::Reserve(std::size_t ids) {
    // Open addressing at most half full.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, ids * 2));
    if (capacity <= slots_.size()) return;
    std::vector<Entry> old = std::move(slots_);
    shift_ = 64 - std::countr_zero(capacity);
    slots_.assign(capacity, Entry{0, -1});
    used_ = 0;
    for (const Entry& e : old)
        if (e.page >= 0) Place(e.key, e.page);
}

void PageIdTable::Place(std::uint64_t key, int page) {
    std::size_t slot = Slot(key);
    while (slots_[slot].page >= 0 && slots_[slot].key != key) slot = (slot + 1) & (slots_.size() - 1);
    if (slots_[slot].page >= 0) return;  // the first page with an ID wins
    slots_[slot] = Entry{key, page};
    ++used_;
}

void PageIdTable::Add(const std::array<char, 8>& field, int page) {
    // With 16 slots and 8 used, (8 + 1) * 2 = 18 > 16, so the table grows to 32 before the ninth
    // ID goes in.
    if ((used_ + 1) * 2 > slots_.size()) Reserve(used_ + 1);
    Place(Key(field.data()), page);
}

int PageIdTable::Find(const std::array<char, 8>& field) const {
    const std::uint64_t key = Key(field.data());
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & (slots_.size() - 1)) {
        // At least half the slots stay empty, so the probe always reaches one and the loop ends.
        if (slots_[slot].page < 0) return -2;
        if (slots_[slot].key == key) return slots_[slot].page;
    }
}

int PageIdTable::Find(std::string_view id) const { return Find(IdField(id)); }

void PageIdTable::Prefetch(std::string_view id) const {
    const std::array<char, 8> field = IdField(id);
    __builtin_prefetch(&slots_[Slot(Key(field.data()))]);
}

}  // namespace jb
