/*
 * Keeps the script log's rate limiter and error count as function-local statics, each registering
 * its own reset callback the first time it is used.
 */
#include "engine/script/ScriptLog.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

LogRateLimit& ScriptLog::Limit() {
  static LogRateLimit limit("[Script]");
  static bool registered = ResetRegistry::Add("ScriptLog", [] { limit = LogRateLimit("[Script]"); });
  (void)registered;
  return limit;
}

long& ScriptLog::Errors() {
  static long errors = 0;
  static bool registered = ResetRegistry::Add("ScriptLogErrors", [] { errors = 0; });
  (void)registered;
  return errors;
}

}  // namespace Engine
