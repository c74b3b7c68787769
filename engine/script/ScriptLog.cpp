#include "engine/script/ScriptLog.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

LogRateLimit& ScriptLog::Limit() {
  static LogRateLimit limit("[Script]");
  static bool registered = ResetRegistry::Add("ScriptLog", [] { limit = LogRateLimit("[Script]"); });
  (void)registered;
  return limit;
}

}  // namespace Engine
