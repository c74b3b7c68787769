#include "host/ContentReference.h"

#include <algorithm>
#include <vector>

#include "engine/assets/AssetPayloads.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ComponentType.h"
#include "host/ApiReference.h"
#include "shell/app/ShellTypes.h"
#include "tools/pack/SourceImporter.h"

namespace Host {

namespace {

// A table cell: the pipe would end the cell.
std::string Cell(std::string text) {
  for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2)) text.replace(at, 1, "\\|");
  return text;
}

// The JSON asset kinds, from the members their decoders read.
std::string AssetPayloads() {
  std::string out =
      "\n## Asset payloads\n\n"
      "The JSON asset kinds, read from the members their decoders declare. A member left out (or null) takes its\n"
      "default; a required one must be there. A texture2d asset name is the picture's path from the content folder\n"
      "(the packer checks it and stores it lower-cased).\n";
  for (const Engine::PayloadRecord& record : Engine::Payload::Records()) {
    const std::string kind(Engine::AssetKindName(record.kind));
    if (record.list.empty())
      out += "\n### " + kind + " asset (" + Vestan::Pack::SourceImporter::ExtensionsOf(record.kind) + ")\n\n";
    else
      out += "\n### " + kind + " asset: `" + record.list + "`\n\n";
    out += record.what + "\n\n| member | form | default | note |\n|---|---|---|---|\n";
    for (const Engine::PayloadMember* m : record.members) {
      std::string form = m->form;
      if (!m->choices.empty()) form += ": one of " + m->ChoicesText();
      if (!m->allowed.empty()) form += ": " + m->AllowedText();
      std::string fallback = m->required ? "required" : m->fallback.is_null() ? "" : "`" + m->fallback.dump() + "`";
      out += "| `" + std::string(m->name) + "` | " + Cell(form) + " | " + Cell(fallback) + " | " + Cell(m->note) +
             " |\n";
    }
  }
  return out;
}

}  // namespace

std::string ContentReference::Markdown() {
  std::vector<const Engine::ComponentType*> types = Engine::ComponentRegistry::All();
  std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });

  std::string out =
      "# Content format reference\n\n"
      "How scenes and object templates are written, and the JSON asset payloads, read from the component types'\n"
      "field declarations and the payload decoders' member declarations by `vestan api --content`. Do not edit: regenerate with `build/host/vestan api --content > docs/content-format.md`.\n"
      "The script's view of the same components is in [script-api.md](script-api.md).\n\n"
      "## Documents\n\n"
      "A scene (`scenes/<Name>.json` in the shipped folder) and an object template (a `.prefab` asset in a bundle)\n"
      "are JSON documents of objects; a template holds exactly one object:\n\n"
      "```json\n"
      "{\"objects\": [{\n"
      "  \"name\": \"Main\", \"active\": true, \"layer\": 0, \"id\": \"main\",\n"
      "  \"transform\": {\"type\": \"Transform\", \"localPosition\": [0, 0, 0]},\n"
      "  \"components\": [{\"type\": \"Trigger\", \"id\": \"t\", \"enabled\": true,\n"
      "                  \"fields\": {\"icon\": {\"asset\": \"Arts/Icon.png\"}}}],\n"
      "  \"children\": []\n"
      "}]}\n"
      "```\n\n"
      "| member | form | default |\n|---|---|---|\n"
      "| `name` | text (the only member an object needs) | |\n"
      "| `active` | true or false | true |\n"
      "| `layer` | whole number, 0 to 31 | 0 |\n"
      "| `id` | text or whole number, unique in the document: what `{\"ref\": id}` names | none |\n"
      "| `transform` | a component of a transform type (`Transform`, or `UIRect` for UI objects) with its fields | "
      "`Transform` |\n"
      "| `components` | array of components: `type` (a name below), optional `id` and `enabled`, `fields` | [] |\n"
      "| `children` | array of objects, nested at most 256 deep | [] |\n\n"
      "A field left out keeps its default; a field name the type does not declare, or a value of the wrong form, "
      "stops\nthe load with an error naming the document and the place in it. `{\"ref\": id}` names an object or a "
      "component\nof the same document (an object's id also stands for its first component of the field's type); "
      "`{\"asset\": name}`\nnames an asset of the content (none when it is missing).\n\n"
      "## Component types\n\n";
  for (const Engine::ComponentType* type : types) out += "- [" + type->name + "](#" + ApiReference::Anchor(type->name) + ")\n";
  for (const Engine::ComponentType* type : types) {
    out += "\n## " + type->name + "\n\n";
    out += type->isTransform ? "A transform: the object's `transform` member." : "A component";
    if (type->isBehaviour) out += " with an `enabled` flag";
    out += type->isTransform ? "\n" : ".\n";
    std::vector<Engine::ComponentType::FieldDoc> fields = type->describeFields ? type->describeFields()
                                                                                 : std::vector<Engine::ComponentType::FieldDoc>{};
    if (fields.empty()) {
      out += "\nNo fields.\n";
      continue;
    }
    out += "\n| field | form | default | note |\n|---|---|---|---|\n";
    for (const auto& f : fields) {
      out += "| `" + f.name + "` | " + Cell(f.form) + " | `" + Cell(f.defaultValue.dump()) + "` | " +
             (f.scriptSees ? "" : "documents only") + " |\n";
    }
  }
  return out + AssetPayloads();
}

std::string ContentReference::GameMarkdown() {
  App::ShellTypes::RegisterAll();
  return Markdown();
}

}  // namespace Host
