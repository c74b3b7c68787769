// Instances of a cached template of 20, 200 or 2,000 objects (Loader.LoadPrefab +
// Loader.LoadGameObject) next to the same hierarchy built by code. Instances are destroyed
// untimed, in batches of 200,000 objects, on a heap already grown to that size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/core/ShellRegistration.h"
#include "shell/utils/JsonMapper.h"
#include "tools/pack/Packer.h"

namespace {

namespace fs = std::filesystem;
using Engine::SceneObject;
using Engine::Vector3;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;

// Both builders number objects the same way: the root is 0, the branches are 1 to 10 and the
// leaves start at 11. Ids, positions and weights derive from that number, so the two hierarchies
// match only while both keep this scheme.
constexpr int kBranches = 10;
// Divided by an instance's size this gives the batch: 10,000 instances of 20 objects, 1,000 of 200
// or 100 of 2,000.
constexpr int kBatchObjects = 200000;
// The sizes registered with Arg must appear here, since a prefab is written only for these. Each
// must be at least 11, the root plus the branches, or the leaf count turns negative.
constexpr int kSizes[] = {20, 200, 2000};
// With the root and the branches: the size's objects.
int LeavesOf(int objects) { return objects - 1 - kBranches; }

// What every object of the template carries.
struct Tag : Engine::Behaviour {
  static constexpr std::string_view TypeName = "Tag";
  template <class V>
  static void Fields(V& v) {
    // These names are the keys ObjectJson writes under "fields", so a rename has to be made in
    // both places.
    v("id", &Tag::id);
    v("label", &Tag::label);
    v("weight", &Tag::weight);
  }
  int id = 0;
  std::string label;
  float weight = 0;
};

std::string LeafName(int i) { return "Leaf" + std::to_string(i); }
std::string BranchName(int b) { return "Branch" + std::to_string(b); }
Vector3 PlaceOf(int i) { return {static_cast<float>(i), static_cast<float>(i % 7), 0}; }

// The extra braces matter: "components" becomes an array holding one object, while "localPosition"
// becomes an array of three numbers. Id 16 gets position (16, 2, 0) and weight 8.
nlohmann::json ObjectJson(const std::string& name, int id) {
  Vector3 p = PlaceOf(id);
  return {{"name", name},
          {"transform", {{"localPosition", {p.x, p.y, p.z}}}},
          {"components", {{{"type", "Tag"}, {"fields", {{"id", id}, {"label", name}, {"weight", id * 0.5}}}}}}};
}

// The template's document: a root, ten branches and the leaves spread over them.
std::string TemplateText(int objects) {
  const int leaves = LeavesOf(objects);
  nlohmann::json root = ObjectJson("Big", 0);
  root["children"] = nlohmann::json::array();
  for (int b = 0; b < kBranches; ++b) {
    nlohmann::json branch = ObjectJson(BranchName(b), 1 + b);
    branch["children"] = nlohmann::json::array();
    // Leaves are dealt round robin by stepping over the branch count. With 20 objects there are 9
    // leaves, so branches 0 to 8 get one each and branch 9 keeps an empty array.
    for (int i = b; i < leaves; i += kBranches)
      branch["children"].push_back(ObjectJson(LeafName(i), 1 + kBranches + i));
    // push_back copies the branch, so its leaves must already be in it.
    root["children"].push_back(branch);
  }
  return nlohmann::json{{"objects", {root}}}.dump();
}

// Has to set the same values as ObjectJson, or the two benchmarks no longer make equal objects. A
// null parent is passed for the root.
SceneObject* Build(const std::string& name, int id, Engine::Transform* parent) {
  SceneObject* o = SceneObject::Create(name, parent);
  o->GetTransform()->SetLocalPosition(PlaceOf(id));
  Tag* tag = o->AddComponent<Tag>();
  tag->id = id;
  tag->label = name;
  tag->weight = id * 0.5f;
  return o;
}

// The same hierarchy by code.
SceneObject* BuildByCode(int objects) {
  const int leaves = LeavesOf(objects);
  SceneObject* root = Build("Big", 0, nullptr);
  for (int b = 0; b < kBranches; ++b) {
    SceneObject* branch = Build(BranchName(b), 1 + b, root->GetTransform());
    for (int i = b; i < leaves; i += kBranches) Build(LeafName(i), 1 + kBranches + i, branch->GetTransform());
  }
  return root;
}

// Freed memory is kept in the process and the heap grows to a batch's size before any timing:
// else the benchmark that runs first pays alone for the fresh pages the system hands out, which
// on a busy machine cost as much as the instances themselves.
void WarmHeap() {
  // The allocator now keeps up to 1 GiB of free memory at the top of the heap before returning any
  // to the system.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::vector<SceneObject*> made;
  // All 100 hierarchies of 2,000 objects are alive together before the first is destroyed;
  // destroying each at once would grow the heap by only one instance.
  for (int i = 0; i < kBatchObjects / kSizes[2]; ++i) made.push_back(BuildByCode(kSizes[2]));
  for (SceneObject* o : made) Engine::World::Current().DestroyImmediate(o);
}

// The template packed by the packer and mounted by the content store.
struct Content {
  fs::path dir;
  Content() {
    char pattern[] = "/tmp/vestan-template-bench-XXXXXX";
    // mkdtemp writes the generated name into its argument, which is why the pattern is a local
    // array and not a pointer to a literal.
    dir = mkdtemp(pattern);
    fs::create_directories(dir / "content/Assets/App/Prefabs");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the packer runs.
    for (int n : kSizes)
      std::ofstream(dir / ("content/Assets/App/Prefabs/big" + std::to_string(n) + ".prefab")) << TemplateText(n);
    std::ofstream(dir / "content/pack.json")
        << R"({"platform": "Android", "version": "1.0.0", "bundles": ["App/Prefabs"],
        "packs": [{"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]}]})";
    Engine::Log::SetConsoleEnabled(false);
    Vestan::Pack::PackOptions options;
    options.contentDir = dir / "content";
    options.outputDir = dir / "out";
    options.seed = 1;
    Vestan::Pack::Packer(options).Run();
    Engine::Paths::SetShippedFolder(dir / "out/shipped");
    Engine::Paths::SetHome(dir / "home");
    // The prefabs refer to their component by the text "Tag", so the type is registered before any
    // of them is loaded.
    Engine::ComponentRegistry::Register<Tag>();
    Vestan::RegisterJsonTypes();
    Vestan::Utils::JsonMapper::Install();
    AssetBundleLoader::Platform = "Android";
    AssetBundleLoader::IsUsing = true;
    AssetBundleLoader::Instance().Startup({(dir / "out/shipped/base.pack").string()});
    WarmHeap();
  }
  ~Content() { fs::remove_all(dir); }
};

// Built on the first call and kept until the process exits, so packing, mounting and heap warming
// happen once, outside the timed loops.
Content& TheContent() {
  static Content content;
  return content;
}

size_t CountObjects(const SceneObject& o) {
  size_t n = 1;
  const Engine::Transform* t = o.GetTransform();
  for (int i = 0; i < t->GetChildCount(); ++i) n += CountObjects(*t->GetChild(i)->GetSceneObject());
  return n;
}

// Runs make once per iteration and keeps the results until a batch is full. The untimed probe
// checks the object count and takes a place in the first batch: at 200 objects the batch of 1,000
// fills at iteration 999, and the instance left over goes in the final clear.
template <class Make>
void RunInstances(benchmark::State& state, int objects, Make make) {
  const size_t kBatch = static_cast<size_t>(kBatchObjects / objects);
  std::vector<SceneObject*> made;
  // Clearing keeps the capacity, so the vector does not reallocate inside the timed loop.
  made.reserve(kBatch);
  auto clear = [&made] {
    for (SceneObject* o : made) Engine::World::Current().DestroyImmediate(o);
    made.clear();
  };
  SceneObject* probe = make();
  if (!probe || CountObjects(*probe) != static_cast<size_t>(objects)) state.SkipWithError("wrong object count");
  made.push_back(probe);
  bool allMade = true;
  for (auto _ : state) {
    made.push_back(make());
    allMade &= made.back() != nullptr;
    if (made.size() == kBatch) {
      state.PauseTiming();
      clear();
      state.ResumeTiming();
    }
  }
  clear();
  if (!allMade) state.SkipWithError("an instance was not made");
  // The total is divided by the measured time: 200 objects over 1,000 iterations count as 200,000
  // objects.
  state.counters["objects/s"] =
      benchmark::Counter(objects * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TemplateInstanceCached(benchmark::State& state) {
  TheContent();
  const int objects = static_cast<int>(state.range(0));
  const std::string name = "big" + std::to_string(objects);
  // Loading once before the loop leaves the timed calls with a template that is already cached.
  if (!Loader::LoadPrefab(name)) state.SkipWithError("no template");
  RunInstances(state, objects, [&] { return Loader::LoadGameObject(Loader::LoadPrefab(name), name, nullptr); });
}
BENCHMARK(BM_TemplateInstanceCached)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

void BM_SameHierarchyByCode(benchmark::State& state) {
  // No prefab is used here, but the call gives this side the same warmed heap, whichever benchmark
  // runs first.
  TheContent();
  const int objects = static_cast<int>(state.range(0));
  RunInstances(state, objects, [&] { return BuildByCode(objects); });
}
BENCHMARK(BM_SameHierarchyByCode)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
