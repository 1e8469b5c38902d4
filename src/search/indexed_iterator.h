#pragma once
// An iterator over a list read by position (`list[i]` gives a string_view): the page ID lists and
// the open query make their lines on the way rather than hold them, so their iterators hand out
// views made at each step, not references to stored strings.

#include <compare>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace jb::search {

template <class List>
class IndexedIterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;

    IndexedIterator() = default;
    IndexedIterator(const List* list, std::size_t at) : list_(list), at_(at) {}
    std::string_view operator*() const { return (*list_)[at_]; }
    std::string_view operator[](difference_type d) const { return (*list_)[at_ + static_cast<std::size_t>(d)]; }
    IndexedIterator& operator++() { return ++at_, *this; }
    IndexedIterator operator++(int) { return {list_, at_++}; }
    IndexedIterator& operator--() { return --at_, *this; }
    IndexedIterator operator--(int) { return {list_, at_--}; }
    IndexedIterator& operator+=(difference_type d) { return at_ += static_cast<std::size_t>(d), *this; }
    IndexedIterator& operator-=(difference_type d) { return at_ -= static_cast<std::size_t>(d), *this; }
    friend IndexedIterator operator+(IndexedIterator i, difference_type d) { return i += d; }
    friend IndexedIterator operator+(difference_type d, IndexedIterator i) { return i += d; }
    friend IndexedIterator operator-(IndexedIterator i, difference_type d) { return i -= d; }
    friend difference_type operator-(const IndexedIterator& a, const IndexedIterator& b) {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const IndexedIterator& a, const IndexedIterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const IndexedIterator& a, const IndexedIterator& b) { return a.at_ <=> b.at_; }

private:
    const List* list_ = nullptr;
    std::size_t at_ = 0;
};

}  // namespace jb::search
