#include "engine/assets/BundleNames.h"

#include <functional>

namespace Engine {

BundleNames::BundleNames(std::string text, std::vector<uint32_t> ends)
    : text_(std::move(text)), ends_(std::move(ends)) {
  // A maker may have reserved for the worst case.
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
  if (ends_.empty()) return;
  // Sized to the names rather than to a power of two: a quarter spare keeps probes short.
  slots_.resize(ends_.size() + ends_.size() / 3 + 1);
  for (uint32_t position = 0; position < ends_.size(); ++position) {
    std::string_view name = (*this)[position];
    uint32_t hash = HashOf(name);
    Slot& slot = slots_[Probe(name, hash)];
    // A repeated name keeps its first position, as a front-to-back search finds it.
    if (slot.position == npos) slot = {hash, position};
  }
}

std::string_view BundleNames::operator[](size_t i) const {
  uint32_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
}

uint32_t BundleNames::Find(std::string_view name) const {
  if (slots_.empty()) return npos;
  return slots_[Probe(name, HashOf(name))].position;
}

std::vector<std::string> BundleNames::ToVector() const {
  std::vector<std::string> names;
  names.reserve(size());
  for (size_t i = 0; i < size(); ++i) names.emplace_back((*this)[i]);
  return names;
}

uint32_t BundleNames::HashOf(std::string_view name) {
  uint64_t h = std::hash<std::string_view>{}(name);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

size_t BundleNames::Probe(std::string_view name, uint32_t hash) const {
  // The table is never full, so the walk ends at an empty slot if not at the name.
  for (size_t i = Home(hash);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    const Slot& slot = slots_[i];
    if (slot.position == npos) return i;
    if (slot.hash == hash && (*this)[slot.position] == name) return i;
  }
}

}  // namespace Engine
