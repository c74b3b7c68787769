#include "engine/core/MemoryAccount.h"

#include "engine/core/Log.h"

namespace Engine {

namespace {
std::string Mebibytes(size_t bytes) { return Log::Format("{0:.1f} MiB", static_cast<double>(bytes) / (1 << 20)); }
}  // namespace

void MemoryAccount::Take(size_t bytes, const std::string& what) {
  if (TryTake(bytes)) return;
  throw MemoryLimitError(Log::Format("not enough memory for {0} ({1}): the script holds {2} of its {3}", what,
                                     Mebibytes(bytes), Mebibytes(inUse_), Mebibytes(limit_)));
}

}  // namespace Engine
