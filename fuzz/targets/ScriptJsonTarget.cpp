// Script JSON both ways: a text read into script values and written back; the written text
// reads to the same values again.
#include <cstdlib>

#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptJson.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  static ScriptDomain* domain = new ScriptDomain();  // one for the run: a domain is costly to open
  std::string once;
  try {
    once = ScriptJson::Stringify(ScriptJson::Parse(*domain, Fuzz::Text(data, size)));
  } catch (const ScriptError&) {
    return 0;
  }
  std::string twice = ScriptJson::Stringify(ScriptJson::Parse(*domain, once), 2);
  if (ScriptJson::Stringify(ScriptJson::Parse(*domain, twice)) != once) std::abort();
  lua_gc(domain->State(), LUA_GCCOLLECT);
  return 0;
}
