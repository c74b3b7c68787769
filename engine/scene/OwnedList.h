#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

// An ordered list that owns its items, each of which knows its place (T::listSlot_). Taking an
// item out leaves a hole, found without a search; the next read closes the holes in one pass,
// moving whichever side of them holds fewer items. So many removals between two reads cost one
// pass, and a removal at either end costs nothing, while readers always see the list dense and
// in order. Reads are const: closing holes changes no item's place in the order.
template <class T>
class OwnedList {
 public:
  using Entry = std::unique_ptr<T>;

  size_t size() const {
    Close();
    return items_.size() - head_;
  }
  bool empty() const { return size() == 0; }
  const Entry& operator[](size_t index) const {
    Close();
    return items_[head_ + index];
  }
  const Entry& back() const {
    Close();
    return items_.back();
  }
  const Entry* begin() const {
    Close();
    return items_.data() + head_;
  }
  const Entry* end() const {
    Close();
    return items_.data() + items_.size();
  }
  // Its place among the items, or -1 when it is not one of them.
  int IndexOf(const T& item) const {
    if (!Holds(item)) return -1;
    Close();
    return static_cast<int>(item.listSlot_ - head_);
  }

  void reserve(size_t count) { items_.reserve(head_ + count); }
  void push_back(Entry item) {
    item->listSlot_ = items_.size();
    items_.push_back(std::move(item));
  }
  void Insert(size_t index, Entry item) {
    Close();
    size_t at = head_ + index;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    Renumber(at, items_.size());
  }
  // The item, now owned by the caller; none when it is not one of them.
  Entry Take(const T& item) {
    if (!Holds(item)) return nullptr;
    size_t slot = item.listSlot_;
    Entry owned = std::move(items_[slot]);
    if (holes_ == 0 || slot < firstHole_) firstHole_ = slot;
    if (holes_ == 0 || slot > lastHole_) lastHole_ = slot;
    ++holes_;
    return owned;
  }
  void pop_back() {
    Close();
    items_.pop_back();
    if (items_.size() == head_) clear();
  }
  void clear() {
    items_.clear();
    head_ = 0;
    holes_ = 0;
  }

 private:
  bool Holds(const T& item) const { return item.listSlot_ < items_.size() && items_[item.listSlot_].get() == &item; }

  void Close() const {
    if (holes_ == 0) return;
    // Holes at either end go without moving anything.
    while (head_ < items_.size() && !items_[head_]) ++head_, --holes_;
    while (items_.size() > head_ && !items_.back()) items_.pop_back(), --holes_;
    if (holes_ > 0) {
      size_t first = std::max(firstHole_, head_);
      size_t last = std::min(lastHole_, items_.size() - 1);
      size_t frontMoves = last + 1 - head_ - holes_;
      size_t backMoves = items_.size() - first - holes_;
      if (frontMoves < backMoves) {
        size_t to = last + 1;
        for (size_t from = last + 1; from-- > head_;)
          if (items_[from]) MoveItem(from, --to);
        head_ = to;
      } else {
        size_t to = first;
        for (size_t from = first; from < items_.size(); ++from)
          if (items_[from]) MoveItem(from, to++);
        items_.resize(to);
      }
      holes_ = 0;
    }
    if (items_.size() == head_) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= items_.size() - head_) {
      // The room in front is given back once it outgrows the items: a move they have paid for.
      for (size_t from = head_; from < items_.size(); ++from) MoveItem(from, from - head_);
      items_.resize(items_.size() - head_);
      head_ = 0;
    }
  }
  void MoveItem(size_t from, size_t to) const {
    if (from == to) return;
    items_[to] = std::move(items_[from]);
    items_[to]->listSlot_ = to;
  }
  void Renumber(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) items_[i]->listSlot_ = i;
  }

  // [0, head_) is empty room; holes_ empty entries lie within [firstHole_, lastHole_].
  mutable std::vector<Entry> items_;
  mutable size_t head_ = 0;
  mutable size_t holes_ = 0;
  size_t firstHole_ = 0;
  size_t lastHole_ = 0;
};

}  // namespace Engine
