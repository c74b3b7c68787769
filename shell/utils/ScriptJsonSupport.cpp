/*
 * Registers Lua values with the JSON mapper, reading them into one given domain.
 */
#include "shell/utils/ScriptJsonSupport.h"

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptJson.h"
#include "shell/utils/JsonMapper.h"
#include "shell/utils/JsonUtil.h"

namespace Vestan::Utils {

void ScriptJsonSupport::Register(const std::shared_ptr<Engine::ScriptDomain>& domain) {
  // The mapper's table lasts for the whole run, so a shared pointer in the reader would keep the
  // domain alive; the weak one is checked on each read instead.
  std::weak_ptr<Engine::ScriptDomain> weak = domain;
  JsonMapper::Register<Engine::LuaValue>(
      [weak](std::string_view json) {
        auto d = weak.lock();
        if (!d || !d->IsOpen()) throw JsonError("cannot read JSON into a script object: the script domain is closed");
        return Engine::ScriptJson::Parse(*d, json);
      },
      [](const Engine::LuaValue& value) { return Engine::ScriptJson::Stringify(value); });
}

}  // namespace Vestan::Utils
