/*
 * Sorts a snapshot's header records by the 8 ID bytes read as one number and keeps the result for
 * the latest snapshot. A Walker then resolves IDs given in ascending order in one forward pass.
 */
#include "search/pages_by_id.h"

#include <cstring>
#include <mutex>

#include "search/id_order.h"

namespace jb::search {

// From the top byte down, the first zero byte ends the ID, and everything below it is cleared. For
// 0x4142'00'FF'… the zero is at b = 5, giving 0x4142000000000000. A zero top byte gives 0.
std::uint64_t PagesById::IdKeyOf(std::uint64_t key) {
    for (int b = 7; b >= 0; --b)  // from the first byte (the highest) down
        if (((key >> (8 * b)) & 0xFF) == 0) return b == 7 ? 0 : key & ~((std::uint64_t{1} << (8 * (b + 1))) - 1);
    return key;
}

std::string_view PagesById::Entry::Id() const {
    std::size_t n = 0;
    while (n < id.size() && id[n] != '\0') ++n;
    return std::string_view(id.data(), n);
}

PagesById::PagesById(const std::vector<HeaderRecord>& records) {
    std::vector<std::uint64_t> keys;
    keys.reserve(records.size());
    for (const HeaderRecord& r : records) keys.push_back(KeyOf(std::string_view(r.id.data(), 8)));
    const std::vector<std::uint32_t> order = StableOrderOfKeys(keys);
    entries_.reserve(order.size());
    for (std::uint32_t page : order) entries_.push_back({records[page].id, page});
}

int PagesById::Walker::PageOf(std::string_view id) {
    const std::uint64_t key = KeyOf(id);
    while (at_ < entries_.size() && entries_[at_].Key() < key) ++at_;
    return at_ < entries_.size() && entries_[at_].Key() == key ? static_cast<int>(entries_[at_].page) : -2;
}

std::shared_ptr<const PagesById> PagesByIdOf(const std::shared_ptr<const HeaderSnapshot>& snapshot) {
    static std::mutex mutex;
    static std::weak_ptr<const HeaderSnapshot> keptFor;
    static std::shared_ptr<const PagesById> kept;
    std::lock_guard lock(mutex);
    // `keptFor` is weak, so the cache never keeps an old snapshot alive. An expired or different
    // snapshot rebuilds the list.
    if (kept == nullptr || keptFor.lock() != snapshot) {
        kept = std::make_shared<const PagesById>(snapshot->Records());
        keptFor = snapshot;
    }
    return kept;
}

}  // namespace jb::search
