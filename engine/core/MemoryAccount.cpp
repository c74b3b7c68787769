/*
 * Charges bytes to an account, and words the error when they do not fit.
 */
#include "engine/core/MemoryAccount.h"

#include "engine/core/Log.h"

namespace Engine {

namespace {
std::string Shown(size_t bytes) {
  // 1572864 bytes read as 1.5 MiB; 1048575 stay as bytes.
  if (bytes < (1 << 20)) return Log::Format("{0} bytes", bytes);
  return Log::Format("{0:.1f} MiB", static_cast<double>(bytes) / (1 << 20));
}
}  // namespace

void MemoryAccount::Take(size_t bytes, const std::string& what, bool reclaim) {
  if (TryTake(bytes)) return;
  // A Take made from inside reclaim_ skips this block and throws if it does not fit.
  if (reclaim && reclaim_ && !reclaiming_) {
    reclaiming_ = true;
    try {
      reclaim_();
    } catch (...) {
      reclaiming_ = false;
      throw;
    }
    reclaiming_ = false;
    if (TryTake(bytes)) return;
  }
  throw MemoryLimitError(Log::Format("not enough memory for {0} ({1}): the script holds {2} of its {3}", what,
                                     Shown(bytes), Shown(inUse_), Shown(limit_)));
}

}  // namespace Engine
