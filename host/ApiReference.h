#pragma once

#include <string>

namespace Engine {
class ScriptDomain;
}

namespace Host {

// The script API reference as Markdown, read from a domain's binding registry (what the
// bindings declare is all there is): every bound class with its constructors, methods,
// properties, fields, events, class-wide functions and settings; the callback shapes a Lua
// function can become; the component type names that documents use.
class ApiReference {
 public:
  static std::string Markdown(Engine::ScriptDomain& domain);
  // The reference of the game's domain, prepared as the boot prepares it.
  static std::string GameMarkdown();
  // The anchor of a heading: its letters and digits, lower-cased.
  static std::string Anchor(const std::string& heading);
};

}  // namespace Host
