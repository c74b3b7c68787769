#include "host/ApiReference.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ComponentType.h"
#include "engine/script/BindingRegistry.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptTypeName.h"
#include "shell/app/Register.h"
#include "shell/app/ShellBindings.h"
#include "shell/app/ShellTypes.h"
#include "shell/utils/ScriptJsonSupport.h"

namespace Host {

using Engine::ClassBinding;
using Engine::MemberDoc;

namespace {

class Writer {
 public:
  explicit Writer(Engine::BindingRegistry& registry) : registry_(registry) {
    for (const auto& cls : registry.Classes())
      cppNames_.emplace_back(Engine::ScriptTypeName::Demangle(cls->type.name()), cls->name);
    // Longer C++ names first, so "Vestan::UI::Button" is not half-replaced by a shorter one.
    std::sort(cppNames_.begin(), cppNames_.end(), [](auto& a, auto& b) { return a.first.size() > b.first.size(); });
  }

  // A bound class by its script name, also inside lists and optionals.
  std::string Type(const Engine::ScriptTypeRef& ref) const {
    if (const ClassBinding* bound = registry_.Find(ref.type)) return bound->name;
    std::string name = ref.name;
    for (const auto& [cpp, script] : cppNames_) {
      for (size_t at = name.find(cpp); at != std::string::npos; at = name.find(cpp, at + script.size())) {
        bool whole =
            (at == 0 || (!std::isalnum(static_cast<unsigned char>(name[at - 1])) && name[at - 1] != ':')) &&
            (at + cpp.size() == name.size() ||
             (!std::isalnum(static_cast<unsigned char>(name[at + cpp.size()])) && name[at + cpp.size()] != ':'));
        if (whole) name.replace(at, cpp.size(), script);
      }
    }
    return name;
  }
  std::string Params(const std::vector<Engine::ScriptTypeRef>& params) const {
    std::string out;
    for (const auto& p : params) out += (out.empty() ? "" : ", ") + Type(p);
    return out;
  }
  std::string Result(const Engine::ScriptTypeRef& ref) const {
    std::string t = Type(ref);
    return t == "void" ? "" : "`" + t + "`";
  }

  // One table row: kind | how the script writes it | type or result | note.
  std::string Row(const ClassBinding& cls, const MemberDoc& m) const {
    const std::string short_ = cls.name.substr(cls.name.rfind('.') + 1);
    auto access = [](bool writable) { return writable ? "read-write" : "read-only"; };
    switch (m.kind) {
      case MemberDoc::Kind::Constructor:
        return "| constructor | `" + cls.name + ".new(" + Params(m.params) + ")` | `" + cls.name + "` | also `" +
               cls.name + "(...)` |";
      case MemberDoc::Kind::Method:
        return "| method | `" + Lower(short_) + ":" + m.name + "(" + Params(m.params) + ")` | " + Result(m.result) +
               " | |";
      case MemberDoc::Kind::Property:
        return "| property | `" + Lower(short_) + "." + m.name + "` | `" + Type(m.result) + "` | " +
               access(m.writable) + " |";
      case MemberDoc::Kind::Field:
        return "| field | `" + Lower(short_) + "." + m.name + "` | `" + Type(m.result) +
               "` | read-write; also in documents |";
      case MemberDoc::Kind::Event:
        return "| event | `" + Lower(short_) + "." + m.name + ":Add(f)` / `:Remove(f)` | `function(" +
               Params(m.params) + ")` | |";
      case MemberDoc::Kind::Function:
        return "| function | `" + cls.name + "." + m.name + "(" + Params(m.params) + ")` | " + Result(m.result) +
               " | |";
      case MemberDoc::Kind::Setting:
        return "| setting | `" + cls.name + "." + m.name + "` | `" + Type(m.result) + "` | class-wide, " +
               access(m.writable) + " |";
      case MemberDoc::Kind::ClassEvent:
        return "| class event | `" + cls.name + "." + m.name + ":Add(f)` / `:Remove(f)` | `function(" +
               Params(m.params) + ")` | |";
    }
    return "";
  }

  // A receiver's name: "uiRect" for UIRect, "fps" for FPS, "text" for Text.
  static std::string Lower(std::string text) {
    auto upper = [&](size_t i) { return i < text.size() && std::isupper(static_cast<unsigned char>(text[i])); };
    size_t run = 0;
    while (upper(run)) ++run;
    // The last capital of a run starts the next word ("UIRect": "UI" then "Rect").
    if (run > 1 && run < text.size() && std::islower(static_cast<unsigned char>(text[run]))) --run;
    if (run == 0) run = 1;
    for (size_t i = 0; i < run && i < text.size(); ++i)
      text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return text;
  }

 private:
  Engine::BindingRegistry& registry_;
  std::vector<std::pair<std::string, std::string>> cppNames_;
};

}  // namespace

std::string ApiReference::Markdown(Engine::ScriptDomain& domain) {
  Engine::BindingRegistry& registry = domain.Bindings();
  Writer writer(registry);
  std::vector<const ClassBinding*> classes;
  for (const auto& cls : registry.Classes()) classes.push_back(cls.get());
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });

  std::string out =
      "# Script API reference\n\n"
      "What the game script can call, read from the binding registry by `vestan api`. Do not edit: regenerate with\n"
      "`build/host/vestan api > docs/script-api.md`. How a script is written, loaded and run is in\n"
      "[scripting.md](scripting.md).\n\n"
      "A class `A.B.C` is the global `A.B.C`. Engine objects cross as weak handles (`IsNull(x)` is true once the "
      "object is\n"
      "destroyed); other classes are values, copied. Members of a base class are members of its derived classes. Types "
      "are\n"
      "the script names of bound classes, or `int32`, `float`, `double`, `bool`, `string`, `bytes` (a string of "
      "bytes),\n"
      "`optional<T>` (nil or a T), `LuaValue` (any value), `LuaFunction` and callback shapes such as `void(string)` (a "
      "Lua\n"
      "function called with those arguments), `list<T>` (a Lua sequence). A C++ name (`Engine::AudioClip`) is a type "
      "the script\n"
      "holds and passes on but has no members of. Overloads are told apart by their number of arguments.\n\n"
      "## Classes\n\n";
  for (const ClassBinding* cls : classes) out += "- [" + cls->name + "](#" + ApiReference::Anchor(cls->name) + ")\n";
  out += "- [Callback shapes](#callbackshapes)\n- [Component types](#componenttypes)\n";

  for (const ClassBinding* cls : classes) {
    out += "\n## " + cls->name + "\n\n";
    out += cls->isObject ? "Engine object (weak handle)" : "Value";
    if (cls->base) out += "; base [" + cls->base->name + "](#" + ApiReference::Anchor(cls->base->name) + ")";
    out += ".\n";
    if (cls->docs.empty()) continue;
    out += "\n| kind | use | type | note |\n|---|---|---|---|\n";
    for (const MemberDoc& m : cls->docs) out += writer.Row(*cls, m) + "\n";
  }

  out += "\n## Callback shapes\n\nA Lua function passed where C++ takes a callback becomes one of these shapes:\n\n";
  for (const std::string& shape : domain.Delegates().Shapes()) out += "- `" + shape + "`\n";

  out += "\n## Component types\n\nThe `type` names of components in scene and template documents:\n\n";
  std::vector<std::string> names;
  for (const Engine::ComponentType* type : Engine::ComponentRegistry::All()) names.push_back(type->name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) out += "- `" + name + "`\n";
  return out;
}

std::string ApiReference::Anchor(const std::string& heading) {
  std::string out;
  for (char c : heading)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string ApiReference::GameMarkdown() {
  App::ShellTypes::RegisterAll();
  // The same preparation as the boot's, after the code image is loaded.
  auto domain = std::make_shared<Engine::ScriptDomain>();
  Vestan::Utils::ScriptJsonSupport::Register(domain);
  App::Register::Base(*domain);
  App::Register::Comparison(*domain);
  App::Register::Events(*domain);
  App::Register::Tweens(*domain);
  App::Register::WebSockets(*domain);
  App::ShellBindings::Install(*domain);
  return Markdown(*domain);
}

}  // namespace Host
