/*
 * Keeps each page ID in one 64-bit slot of `slots_`: an ID of at most 8 bytes with no zero byte is
 * its own bytes, zero-padded, and any other ID goes into `others_`, with its slot holding the tag
 * 0x0100 and, from bit 16 up, its index there. `operator[]` decodes a slot back into a view, and
 * the iterators, `Strings` and the comparisons all read IDs through it.
 */
#include "search/page_id_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jb::search {

static_assert(std::endian::native == std::endian::little, "a slot's first byte is its lowest");

PageIdList::PageIdList(const std::vector<std::string>& ids) {
    slots_.reserve(ids.size());
    for (const std::string& id : ids) push_back(id);
}

void PageIdList::clear() {
    slots_.clear();
    others_.clear();
}

std::string_view PageIdList::operator[](std::size_t i) const {
    const std::uint64_t& slot = slots_[i];
    if (IsOther(slot)) return others_[static_cast<std::size_t>(slot >> 16)];
    // The bytes up to the first zero one: the lowest zero byte of the slot.
    const std::uint64_t zeroBytes = (slot - 0x0101010101010101ull) & ~slot & 0x8080808080808080ull;
    const std::size_t length = zeroBytes == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(zeroBytes) / 8);
    return std::string_view(reinterpret_cast<const char*>(&slot), length);
}

void PageIdList::push_back(std::string_view id) {
    if (id.size() <= 8 && id.find('\0') == std::string_view::npos) {
        std::uint64_t slot = 0;
        std::memcpy(&slot, id.data(), id.size());
        slots_.push_back(slot);
        return;
    }
    // The low byte is 0 and the next is 1, which a short ID can't give. `others_.size()` is the
    // index the new string gets.
    slots_.push_back(0x0100 | (static_cast<std::uint64_t>(others_.size()) << 16));
    others_.emplace_back(id);
}

void PageIdList::erase(std::size_t i) { slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i)); }

// Only slots are removed, never strings in `others_`. The other-ID slots that remain keep the
// indexes they point at.
std::size_t PageIdList::erase_all(std::string_view id) {
    const std::size_t before = slots_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < before; ++i)
        if ((*this)[i] != id) slots_[kept++] = slots_[i];
    slots_.resize(kept);
    return before - kept;
}

std::vector<std::string> PageIdList::Strings() const {
    std::vector<std::string> ids;
    ids.reserve(size());
    for (std::string_view id : *this) ids.emplace_back(id);
    return ids;
}

bool operator==(const PageIdList& a, const PageIdList& b) {
    // With no long IDs, equal slots mean equal IDs, so the raw words can be compared directly.
    if (a.others_.empty() && b.others_.empty()) return a.slots_ == b.slots_;
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const PageIdList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](std::string_view x, const std::string& y) { return x == y; });
}

}  // namespace jb::search
