#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/MemoryCharge.h"

namespace Engine {

// A record the script makes and holds through a shared handle (a controller, a key scrambler)
// lives outside Lua's count: its handle carries a charge on the running script's account for the
// record's bytes, given back when the last copy of the handle goes, wherever it was kept.
class ChargedHandle {
 public:
  // The handle, charged for `bytes`; MemoryLimitError (the record dropped) when they do not fit.
  template <class U>
  static std::shared_ptr<U> Make(std::shared_ptr<U> record, size_t bytes, const char* what) {
    Keeper keeper{record, MemoryCharge::ForActiveScript()};
    keeper.charge.Resize(bytes, what);
    U* target = record.get();
    return std::shared_ptr<U>(target, std::move(keeper));
  }
  // The record's data changes from `held` to `bytes` (MemoryCharge::Change); nothing for a handle
  // made otherwise (the engine's own records).
  template <class U>
  static void Change(const std::shared_ptr<U>& handle, size_t held, size_t bytes, const char* what) {
    if (auto* keeper = std::get_deleter<Keeper>(handle)) keeper->charge.Change(held, bytes, what);
  }

 private:
  // The deleter of the handle's own control block: it keeps the record and the charge.
  struct Keeper {
    std::shared_ptr<void> record;
    MemoryCharge charge;
    void operator()(const void*) {}
  };
};

}  // namespace Engine
