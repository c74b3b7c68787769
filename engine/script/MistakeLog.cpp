#include "engine/script/MistakeLog.h"

#include <map>
#include <set>

#include "engine/core/ResetRegistry.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptLog.h"

namespace Engine {

namespace {
// The script picks the names: what is kept of them is bounded.
constexpr size_t kNamesPerKind = 1024;
constexpr size_t kKeptNameBytes = 256;

// The names met so far, by kind of mistake.
std::map<std::string, std::set<std::string>, std::less<>>& Met() {
  static std::map<std::string, std::set<std::string>, std::less<>> met;
  static bool registered = ResetRegistry::Add("MistakeLog", [] { met.clear(); });
  (void)registered;
  return met;
}
}  // namespace

void MistakeLog::Write(LogLevel level, std::string_view kind, std::string_view name, std::string_view text,
                       std::string_view calledFrom) {
  auto& met = Met();
  auto found = met.find(kind);
  if (found == met.end()) found = met.emplace(std::string(kind), std::set<std::string>()).first;
  std::set<std::string>& names = found->second;
  std::string kept(name.substr(0, kKeptNameBytes));
  if (names.contains(kept)) return;
  // Past the bound, new names are still written, under the script's rate bound alone.
  if (names.size() < kNamesPerKind) names.insert(std::move(kept));
  ScriptLog::Write(level, std::string(text) + std::string(calledFrom));
}

std::string MistakeLog::CalledFrom() {
  std::string where = ScriptDomain::CurrentLocation();
  return where.empty() ? where : " (called from " + where + ")";
}

}  // namespace Engine
