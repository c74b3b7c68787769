#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/script/ClassBuilder.h"

namespace Vestan {

// An enumeration for the script: a class table whose read-only members are the values
// (Vestan.ViewType.Bind is 1), as the script compares them with the numbers it reads.
template <class E>
void BindScriptEnum(Engine::ScriptDomain& domain, std::string name,
                    std::initializer_list<std::pair<const char*, E>> members) {
  struct Names {};
  Engine::ClassBuilder<Names> names(domain, std::move(name));
  for (auto [member, value] : members) names.StaticProperty(member, [value = value] { return value; });
}

}  // namespace Vestan
