/*
 * Checks templates and scenes through a Check function, which either calls the engine linked into
 * this process or a module loaded at run time. CheckContent takes the templates from the catalog
 * and the scenes from the shipped files, and turns the first message it gets into a PackError. The
 * module is loaded inside the first check, so content without such documents never loads it.
 */
#include "tools/pack/DocumentValidator.h"

#include <dlfcn.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Error.h"
#include "engine/document/Document.h"
#include "tools/pack/ContentCatalog.h"
#include "tools/pack/DocumentReferences.h"
#include "tools/pack/PackError.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;
using Engine::AssetKind;

namespace {

using EntryPoint = const char* (*)(const char* text, size_t size, const char* name, int isTemplate);

// The module's entry point; the module stays loaded for the rest of the run.
EntryPoint LoadModule() {
  // Places are tried in order, the program's own folder first. Each failure adds its reason to the
  // text, which is shown only when no place works.
  std::vector<fs::path> places;
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) places.push_back(program.parent_path() / DocumentValidator::kModuleFile);
#ifdef VESTAN_DOCUMENT_CHECK_MODULE
  places.push_back(VESTAN_DOCUMENT_CHECK_MODULE);
#endif
  std::string reasons;
  for (const fs::path& place : places) {
    if (!fs::exists(place, ec)) {
      reasons += "\n  " + place.string() + ": no such file";
      continue;
    }
    // RTLD_LOCAL: the module's copy of the engine stays its own.
    void* module = dlopen(place.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
      reasons += "\n  " + std::string(dlerror());
      continue;
    }
    // The handle is deliberately not closed on success: closing it could unload the code the
    // returned pointer leads to.
    if (auto entry = reinterpret_cast<EntryPoint>(dlsym(module, DocumentValidator::kEntryPoint))) return entry;
    reasons += "\n  " + place.string() + ": no " + DocumentValidator::kEntryPoint;
    dlclose(module);
  }
  throw PackError(std::string("the scenes and templates cannot be checked: the checker module ") +
                  DocumentValidator::kModuleFile + " belongs beside the program" + reasons);
}

std::string ReadText(const fs::path& file, const std::string& displayPath) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw PackError(displayPath + ": cannot read the scene");
  return bytes.str();
}

// Scenes are read by name from scenes/ of the shipped folder, one file each.
bool IsScene(const std::string& shippedRel) {
  // 7 is the length of "scenes/", so the search looks for a further folder: "scenes/menu.json" is
  // a scene, "scenes/old/menu.json" is not.
  return shippedRel.starts_with("scenes/") && shippedRel.ends_with(".json") &&
         shippedRel.find('/', 7) == std::string::npos;
}

}  // namespace

// Only a DocumentError becomes a message; other exceptions pass through to the caller.
DocumentValidator::Check DocumentValidator::InProcess() {
  return [](std::string_view text, const std::string& name, bool isTemplate) -> std::optional<std::string> {
    try {
      Engine::Document::Check(text, name, isTemplate);
      return std::nullopt;
    } catch (const Engine::DocumentError& e) {
      return e.what();
    }
  };
}

DocumentValidator::Check DocumentValidator::Module() {
  return [](std::string_view text, const std::string& name, bool isTemplate) -> std::optional<std::string> {
    static std::once_flag loaded;
    static EntryPoint module = nullptr;
    // When LoadModule throws, the flag stays unset and the PackError reaches the caller; a later
    // call tries to load again.
    std::call_once(loaded, [] { module = LoadModule(); });
    // The view need not end with a zero byte, so its size is passed along.
    const char* message = module(text.data(), text.size(), name.c_str(), isTemplate ? 1 : 0);
    if (!message) return std::nullopt;
    // Copied at once, because the module's text is valid only until the next call on this thread.
    return std::string(message);
  };
}

// Needs a finished catalog, since it reads stored payloads and resolves names against it.
void DocumentValidator::CheckContent(const ContentCatalog& catalog, const fs::path& shippedFolder,
                                     const std::vector<std::string>& shippedFiles, const Check& check) {
  for (const CatalogAsset& asset : catalog.assets()) {
    if (asset.kind != AssetKind::ObjectTemplate) continue;
    // The stored payload: the bytes the game reads, its references written as the catalog stores them.
    if (auto message = check(ContentCatalog::PayloadOf(asset), asset.displayPath, true)) throw PackError(*message);
  }
  for (const std::string& rel : shippedFiles) {
    if (!IsScene(rel)) continue;
    const std::string displayPath = "Shipped/" + rel;
    const std::string text = ReadText(shippedFolder / rel, displayPath);
    if (auto message = check(text, displayPath, false)) throw PackError(*message);
    // A sound scene is JSON; its asset names must be in the content.
    auto scene = nlohmann::ordered_json::parse(text);
    DocumentReferences::Visit(AssetKind::ObjectTemplate, scene, displayPath,
                              [&](std::string& reference, std::optional<AssetKind> expected, const std::string& where) {
                                // Called for its checks alone: an unknown asset throws, and the
                                // result is dropped because the scene is shipped as written.
                                catalog.Resolve(reference, expected, displayPath, where);
                              });
  }
}

}  // namespace Vestan::Pack
