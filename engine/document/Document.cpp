/*
 * Builds scene objects from JSON documents, or only checks such documents. Text goes through
 * Parse, then a Reader walks the tree, making objects and components, noting their ids and
 * queueing their fields. The fields are read once the whole tree exists, so a reference can name
 * something that comes later in the document. A checking Reader takes the same path but keeps what
 * it makes in scratch lists and skips the steps that touch the world. Exceptions of the JSON
 * library leave as DocumentError.
 */
#include "engine/document/Document.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/scene/ComponentRegistry.h"

namespace Engine {

namespace {

// Reads one document, once. It holds raw pointers into the JSON and the objects made, and a
// reference to the resolver, so all of these must outlive ReadAllFields.
class Reader {
 public:
  // A checking reader makes its objects and components apart from the world and each other, so no
  // hook runs and nothing is left behind; it stops at the same faults with the same messages.
  Reader(std::string name, const Document::AssetResolver& assets, bool checkOnly = false)
      : name_(std::move(name)), assets_(assets), checkOnly_(checkOnly) {}

  // Returns the roots, still owned by the caller alone. When a fault throws, the roots made so far
  // are destroyed with the local vector.
  std::vector<std::unique_ptr<SceneObject>> Read(const nlohmann::json& doc) {
    if (!doc.is_object()) Fail("", "expected an object with \"objects\"");
    // Unknown members are faults at each level, so a misspelt key is reported instead of being
    // silently ignored.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") Fail(it.key(), "unknown member");
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) Fail("objects", "expected an array of objects");
    std::vector<std::unique_ptr<SceneObject>> roots;
    for (size_t i = 0; i < objects->size(); ++i) {
      Step step(path_, "objects[" + std::to_string(i) + "]");
      roots.push_back(ReadObject((*objects)[i], nullptr, 1));
    }
    ReadAllFields();
    return roots;
  }

 private:
  // The fields are not owned: they point into the document, or into transformJson_ for a
  // transform.
  struct Pending {
    Component* component;
    const nlohmann::json* fields;
    std::string path;
  };

  // Appends one step to the reader's path while in scope, so a level never copies the whole path.
  class Step {
   public:
    // size_ is taken before the step is appended, so the destructor cuts back to the caller's
    // path, also when an exception unwinds.
    Step(std::string& path, std::string_view step) : path_(path), size_(path.size()) { path_ += step; }
    ~Step() { path_.resize(size_); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    std::string& path_;
    size_t size_;
  };

  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw DocumentError("document '" + name_ + "': " + (path.empty() ? "" : path + ": ") + what);
  }

  // Ids are optional, and objects and components share one set of them. A whole number is kept as
  // its text, so 7 and "7" in one document clash.
  void Identify(const nlohmann::json& o, const std::string& path, Object* target) {
    auto id = o.find("id");
    if (id == o.end()) return;
    if (!id->is_string() && !id->is_number_integer()) Fail(path + ".id", "expected a text or a whole number");
    std::string key = id->is_string() ? id->get<std::string>() : std::to_string(id->get<long long>());
    if (!ids_.emplace(key, target).second) Fail(path + ".id", "the id '" + key + "' is used twice");
  }

  // Makes one object and then its subtree. Roots have depth 1, so a document may nest exactly
  // kMaxDepth levels. The returned pointer matters for roots and for a checking reader; otherwise
  // a child has already gone to the world.
  std::unique_ptr<SceneObject> ReadObject(const nlohmann::json& o, Transform* parent, int depth) {
    // A reference, not a copy: a child's Step lengthens it and puts it back before it is used here
    // again.
    const std::string& path = path_;
    // Each level is a native call: a cap keeps a hostile document from overflowing the stack.
    if (depth > Document::kMaxDepth)
      Fail(path, "objects nest deeper than " + std::to_string(Document::kMaxDepth) + " levels");
    if (!o.is_object()) Fail(path, "expected an object");
    static const char* known[] = {"name", "active", "layer", "id", "transform", "components", "children"};
    for (auto it = o.begin(); it != o.end(); ++it)
      if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
          std::end(known))
        Fail(path + "." + it.key(), "unknown member");
    auto name = o.find("name");
    if (name == o.end() || !name->is_string()) Fail(path + ".name", "expected the object's name as a text");

    std::unique_ptr<Transform> transform;
    const nlohmann::json* transformFields = nullptr;
    nlohmann::json transformCopy;
    if (auto t = o.find("transform"); t != o.end()) {
      if (!t->is_object()) Fail(path + ".transform", "expected an object");
      // Copied because "type" chooses the class and is not a field: it is erased before the fields
      // are read, and the document itself is const.
      transformCopy = *t;
      std::string typeName = "Transform";
      if (auto ty = transformCopy.find("type"); ty != transformCopy.end()) {
        if (!ty->is_string()) Fail(path + ".transform.type", "expected a text");
        typeName = ty->get<std::string>();
        transformCopy.erase("type");
      }
      const ComponentType* type =
          typeName == "Transform" ? &ComponentType::Of<Transform>() : ComponentRegistry::Find(typeName);
      if (!type || !type->create) Fail(path + ".transform.type", "unknown transform type '" + typeName + "'");
      auto made = type->create();
      // Until the cast is known to have worked, made stays the owner and frees the component if
      // Fail throws. After success transform owns it, and the release below prevents a second
      // delete.
      transform.reset(dynamic_cast<Transform*>(made.get()));
      if (!transform) Fail(path + ".transform.type", "'" + typeName + "' is not a transform type");
      made.release();
      transformFields = &transformCopy;
    }
    auto object = SceneObject::CreateDetached(name->get<std::string>(), std::move(transform));
    SceneObject* raw = object.get();
    Identify(o, path, raw);
    if (auto a = o.find("active"); a != o.end()) {
      if (!a->is_boolean()) Fail(path + ".active", "expected true or false");
      // A checking reader still tests the value above but does not apply it; layer and enabled
      // work the same way.
      if (!checkOnly_) raw->SetActive(a->get<bool>());
    }
    if (auto l = o.find("layer"); l != o.end()) {
      if (!l->is_number_integer() || l->get<int>() < 0 || l->get<int>() > 31)
        Fail(path + ".layer", "expected a layer from 0 to 31");
      if (!checkOnly_) raw->SetLayer(l->get<int>());
    }
    if (transformFields) {
      // Moved out of this call's local variable, which is gone by the time the fields are read.
      transformJson_.push_back(std::move(transformCopy));
      // Queued ahead of the object's components, so the transform's fields are read before theirs.
      pending_.push_back({raw->GetTransform(), &transformJson_.back(), path + ".transform"});
    }
    if (auto cs = o.find("components"); cs != o.end()) {
      if (!cs->is_array()) Fail(path + ".components", "expected an array");
      for (size_t i = 0; i < cs->size(); ++i)
        ReadComponent((*cs)[i], path + ".components[" + std::to_string(i) + "]", *raw);
    }
    // Attached before its children are read, so the tree joins the world from the top down. From
    // here on the object is reached through raw, since the owning pointer may have been handed
    // over.
    if (parent && !checkOnly_) World::Current().Adopt(std::move(object), parent);
    if (auto ch = o.find("children"); ch != o.end()) {
      if (!ch->is_array()) Fail(path + ".children", "expected an array");
      for (size_t i = 0; i < ch->size(); ++i) {
        Step step(path_, ".children[" + std::to_string(i) + "]");
        auto child = ReadObject((*ch)[i], raw->GetTransform(), depth + 1);
        // Kept past this call because ids_ and pending_ point at the child and its transform until
        // the fields are read.
        if (checkOnly_) scratchObjects_.push_back(std::move(child));
      }
    }
    return object;
  }

  void ReadComponent(const nlohmann::json& c, const std::string& path, SceneObject& owner) {
    if (!c.is_object()) Fail(path, "expected an object");
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "type" && it.key() != "id" && it.key() != "enabled" && it.key() != "fields")
        Fail(path + "." + it.key(), "unknown member");
    auto typeName = c.find("type");
    if (typeName == c.end() || !typeName->is_string()) Fail(path + ".type", "expected the component type as a text");
    const ComponentType* type = ComponentRegistry::Find(typeName->get<std::string>());
    if (!type) Fail(path + ".type", "unknown component type '" + typeName->get<std::string>() + "'");
    // Either way a null result means the type cannot be made here, so one message serves both
    // modes.
    Component* component = checkOnly_ ? MakeScratch(*type, owner) : owner.AddComponent(*type);
    if (!component) Fail(path + ".type", "'" + type->name + "' cannot be made from a document");
    Identify(c, path, component);
    if (auto e = c.find("enabled"); e != c.end()) {
      if (!e->is_boolean()) Fail(path + ".enabled", "expected true or false");
      auto* b = dynamic_cast<Behaviour*>(component);
      if (!b) Fail(path + ".enabled", "'" + type->name + "' cannot be disabled");
      if (!checkOnly_) b->SetEnabled(e->get<bool>());
    }
    // Only queued here. A component without "fields" gets no entry, so its readFields is not
    // called.
    if (auto f = c.find("fields"); f != c.end()) pending_.push_back({component, &*f, path + ".fields"});
  }

  // What AddComponent would attach, made on its own: the owner never sees it.
  Component* MakeScratch(const ComponentType& type, const SceneObject& owner) {
    // Transform types are refused as components: an object's transform comes from its "transform"
    // member.
    if (!type.create || type.isTransform) return nullptr;
    scratchComponents_.push_back(type.create());
    Component* made = scratchComponents_.back().get();
    // emplace leaves an existing list alone and returns it, so the first component starts the
    // owner's list and later ones are appended.
    scratchOwned_.emplace(&owner, std::vector<Component*>{}).first->second.push_back(made);
    return made;
  }

  // The components an object's id also stands for, in their order on the object: its transform,
  // then the rest (a checking reader's own, beside the object).
  template <class F>
  Object* FirstComponentOf(SceneObject& object, const F& accepts) const {
    for (auto& c : object.Components())
      if (accepts(c.get())) return c.get();
    // Only MakeScratch fills this map, so in a normal read the search ends with the object's own
    // components.
    if (auto it = scratchOwned_.find(&object); it != scratchOwned_.end())
      for (Component* c : it->second)
        if (accepts(c)) return c;
    return nullptr;
  }

  // Must run after the whole tree is read: by then ids_ is complete and the queued pointers are
  // final. Entries are read in the order they were queued, parents before their children.
  void ReadAllFields() {
    FieldReadContext ctx;
    ctx.document = name_;
    // Tries the id's own target first, then a component on it. If "door" names an object and the
    // field accepts only some component type, the first such component on that object is returned.
    ctx.resolveReference = [this](const std::string& id, const std::function<bool(Object*)>& accepts) -> Object* {
      auto it = ids_.find(id);
      if (it == ids_.end()) return nullptr;
      if (accepts(it->second)) return it->second;
      if (auto* object = dynamic_cast<SceneObject*>(it->second))
        if (Object* component = FirstComponentOf(*object, accepts)) return component;
      // A known id of the wrong kind yields its target rather than null, which keeps it distinct
      // from an unknown id.
      return it->second;
    };
    ctx.resolveAsset = assets_;
    for (auto& p : pending_) {
      // Set for each entry, so the context names the place whose fields are being read.
      ctx.path = p.path;
      p.component->GetType().readFields(*p.component, *p.fields, ctx);
    }
  }

  std::string name_;
  std::string path_;  // the place being read, e.g. "objects[0].children[2]"
  const Document::AssetResolver& assets_;
  std::unordered_map<std::string, Object*> ids_;
  std::vector<Pending> pending_;
  std::deque<nlohmann::json> transformJson_;  // stable addresses for pending transform fields
  bool checkOnly_;
  // A checking reader's children and components, kept until the fields are read.
  std::vector<std::unique_ptr<SceneObject>> scratchObjects_;
  std::vector<std::unique_ptr<Component>> scratchComponents_;
  std::unordered_map<const SceneObject*, std::vector<Component*>> scratchOwned_;
};

nlohmann::json Parse(std::string_view text, const std::string& documentName) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Every error of the parser, a number out of range ("1e999") as much as bad syntax.
    throw DocumentError("document '" + documentName + "': not JSON: " + e.what());
  }
}

// Shared by ReadTemplate and Check, so both report a wrong count in the same words.
std::string TemplateCountError(const std::string& documentName, size_t roots) {
  return "document '" + documentName + "': objects: a template holds exactly one object, not " + std::to_string(roots);
}

}  // namespace

std::vector<std::unique_ptr<SceneObject>> Document::ReadObjects(const nlohmann::json& document,
                                                                const std::string& documentName,
                                                                const AssetResolver& assets) {
  try {
    return Reader(documentName, assets).Read(document);
  } catch (const nlohmann::json::exception& e) {
    // A value the field checks let through still fails as a document error, never as the library's.
    throw DocumentError("document '" + documentName + "': " + e.what());
  }
}

std::vector<std::unique_ptr<SceneObject>> Document::ParseObjects(std::string_view text, const std::string& documentName,
                                                                 const AssetResolver& assets) {
  return ReadObjects(Parse(text, documentName), documentName, assets);
}

std::unique_ptr<SceneObject> Document::ReadTemplate(const nlohmann::json& document, const std::string& documentName,
                                                    const AssetResolver& assets) {
  // The document is read in full before the roots are counted, so a fault inside it is reported
  // ahead of a wrong count. An empty "objects" array fails on the count, with 0.
  auto roots = ReadObjects(document, documentName, assets);
  if (roots.size() != 1) throw DocumentError(TemplateCountError(documentName, roots.size()));
  return std::move(roots.front());
}

// Goes through the same Parse and Reader as a real load, without an asset resolver. Returning
// normally means no fault was found.
void Document::Check(std::string_view text, const std::string& documentName, bool isTemplate) {
  const nlohmann::json document = Parse(text, documentName);
  // A named variable, because the Reader keeps only a reference to it.
  const AssetResolver noAssets;
  size_t roots = 0;
  try {
    // Only the count is kept: the Reader and the objects it made are destroyed at the end of this
    // statement.
    roots = Reader(documentName, noAssets, true).Read(document).size();
  } catch (const nlohmann::json::exception& e) {
    throw DocumentError("document '" + documentName + "': " + e.what());
  }
  if (isTemplate && roots != 1) throw DocumentError(TemplateCountError(documentName, roots));
}

// The returned loader owns its folder and resolver, so it can outlive the caller's variables. It
// opens the file anew on each call, so a changed scene file is seen at the next load.
SceneSource Document::SceneFolder(std::filesystem::path folder, AssetResolver assets) {
  return [folder = std::move(folder),
          assets = std::move(assets)](const std::string& name) -> std::vector<std::unique_ptr<SceneObject>> {
    // Scene names are plain names: nothing that climbs out of the folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..")
      throw Error("'" + name + "' is not a scene name");
    // The scene "intro" is read from intro.json in the folder.
    auto path = folder / (name + ".json");
    // Binary mode hands the parser the file's bytes without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("no scene file " + path.string());
    std::ostringstream text;
    // An empty file leaves the text empty, which Parse then refuses as not JSON.
    text << in.rdbuf();
    // The path serves as the document name, so an error says which file it came from.
    return ParseObjects(text.str(), path.string(), assets);
  };
}

}  // namespace Engine
