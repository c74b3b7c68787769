#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

// The heap bytes a value keeps beyond its own size: a text's characters, a list's elements (and
// theirs). What a holder counts against the script's memory cap for a value the script stored.
template <class T>
struct HeldBytes {
  static constexpr bool holdsHeap = false;
  static size_t Of(const T&) { return 0; }
};

template <class C, class Tr, class Al>
struct HeldBytes<std::basic_string<C, Tr, Al>> {
  static constexpr bool holdsHeap = true;
  static size_t Of(const std::basic_string<C, Tr, Al>& text) { return text.size() * sizeof(C); }
};

template <class U, class Al>
struct HeldBytes<std::vector<U, Al>> {
  static constexpr bool holdsHeap = true;
  static size_t Of(const std::vector<U, Al>& list) {
    size_t bytes = list.size() * sizeof(U);
    if constexpr (HeldBytes<U>::holdsHeap)
      for (const U& element : list) bytes += HeldBytes<U>::Of(element);
    return bytes;
  }
};

template <class U>
struct HeldBytes<std::optional<U>> {
  static constexpr bool holdsHeap = HeldBytes<U>::holdsHeap;
  static size_t Of(const std::optional<U>& value) { return value ? HeldBytes<U>::Of(*value) : 0; }
};

template <class K, class V, class C, class Al>
struct HeldBytes<std::map<K, V, C, Al>> {
  static constexpr bool holdsHeap = true;
  static size_t Of(const std::map<K, V, C, Al>& map) {
    // A tree node: its entry and three links and a colour.
    size_t bytes = map.size() * (sizeof(std::pair<const K, V>) + 4 * sizeof(void*));
    for (const auto& [key, value] : map) bytes += HeldBytes<K>::Of(key) + HeldBytes<V>::Of(value);
    return bytes;
  }
};

}  // namespace Engine
