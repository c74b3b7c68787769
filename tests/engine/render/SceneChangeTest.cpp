#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "tests/engine/render/PixelProbe.h"

using namespace Engine;
using Testing::Near;
using Testing::Picture;
using Testing::PixelAt;

// Every kind of change between two frames shows in the next one. Each case draws its scene
// twice (so whatever a frame keeps for the next is in place), makes one change, draws again and
// reads pixels back, once on the screen in the frame's own turn and once by a camera rendered on
// request into a texture.
namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);

// The target is 16 x 16 pixels seeing 2 x 2 world units around the origin: 8 pixels a unit, so
// a sprite of one unit at the origin covers pixels 4 to 12.
constexpr int kSize = 16;

// One world unit square.
std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture2D> t) {
  return Sprite::Create(t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())), {0.5f, 0.5f},
                        static_cast<float>(t->width()));
}
std::shared_ptr<Sprite> Solid(Color c) {
  return SpriteOf(Picture(4, 4, [c](int, int) { return c; }));
}
// Two units wide, one high: red on the left, blue on the right.
std::shared_ptr<Sprite> RedBlue() {
  return Sprite::Create(Picture(2, 1, [](int x, int) { return x ? kBlue : kRed; }), Rect(0, 0, 2, 1), {0.5f, 0.5f}, 1);
}

// What a case builds and changes.
struct Scene {
  Camera* camera = nullptr;
  SpriteRenderer* a = nullptr;
  SpriteRenderer* b = nullptr;
  MeshRenderer* mesh = nullptr;
  SceneObject* other = nullptr;
  std::shared_ptr<Texture2D> texture;
  std::shared_ptr<Material> material;
};

SpriteRenderer* MakeSprite(const char* name, std::shared_ptr<Sprite> sprite, Vector3 at, Transform* parent = nullptr) {
  SceneObject* o = SceneObject::Create(name, parent);
  o->GetTransform()->SetLocalPosition(at);
  auto* s = o->AddComponent<SpriteRenderer>();
  s->SetSprite(std::move(sprite));
  return s;
}

void ReadAsDocument(Component& c, nlohmann::json fields) {
  FieldReadContext ctx;
  ctx.document = "change";
  c.GetType().readFields(c, fields, ctx);
}

// Runs Lua against the scene. The script has no binding of sprite renderers yet; this one binds
// their declared fields as the UI bindings bind graphics, so a write goes straight into the field.
void RunScript(const std::string& code) {
  ScriptDomain domain;
  ClassBuilder<Renderer>(domain, "Engine.Renderer").Base<Behaviour>().Fields();
  ClassBuilder<SpriteRenderer>(domain, "Engine.SpriteRenderer").Base<Renderer>().Fields();
  domain.Run(code, "change");
}

struct Look {
  int x, y;
  Color color;
};

struct Case {
  const char* name;
  std::function<void(Scene&)> build;
  std::function<void(Scene&)> change;
  std::vector<Look> after;
};

// Red sprite of one unit at a position (world x -0.5 is the left half, pixels 0 to 8).
auto RedAt(Vector3 at) {
  return [at](Scene& s) { s.a = MakeSprite("A", Solid(kRed), at); };
}
// A white sprite tinted red: a new tint shows as itself.
void TintedRed(Scene& s) {
  s.a = MakeSprite("A", Solid(kWhite), {});
  s.a->SetColor(kRed);
}
const Vector3 kLeft{-0.5f, 0, 0}, kRight{0.5f, 0, 0};
// An opaque quad of one unit on the left, of a flat red material.
void RedQuad(Scene& s) {
  SceneObject* o = SceneObject::Create("Quad");
  o->GetTransform()->SetPosition(kLeft);
  o->AddComponent<MeshFilter>()->SetBuiltInMesh("Quad");
  s.mesh = o->AddComponent<MeshRenderer>();
  s.material = std::make_shared<Material>("flat", "Unlit/Color");
  s.material->SetColor(kRed);
  s.mesh->SetMaterial(s.material);
}
const std::vector<Look> kMovedRight = {{12, 8, kRed}, {4, 8, kBlack}};

const Case kCases[] = {
    {"PositionSet", RedAt(kLeft), [](Scene& s) { s.a->GetTransform()->SetPosition(kRight); }, kMovedRight},
    {"LocalPositionSet", RedAt(kLeft), [](Scene& s) { s.a->GetTransform()->SetLocalPosition(kRight); }, kMovedRight},
    {"ParentMoved",
     [](Scene& s) {
       s.other = SceneObject::Create("Parent");
       s.other->GetTransform()->SetPosition(kLeft);
       s.a = MakeSprite("A", Solid(kRed), {}, s.other->GetTransform());
     },
     [](Scene& s) { s.other->GetTransform()->SetPosition(kRight); }, kMovedRight},
    {"ReparentedUnderAMovedObject",
     [](Scene& s) {
       s.other = SceneObject::Create("Other");
       s.other->GetTransform()->SetPosition({1, 0, 0});
       RedAt(kLeft)(s);
     },
     [](Scene& s) { s.a->GetTransform()->SetParent(s.other->GetTransform(), false); }, kMovedRight},
    {"Scaled",
     [](Scene& s) {
       RedAt({})(s);
       s.a->GetTransform()->SetLocalScale({0.5f, 0.5f, 1});
     },
     [](Scene& s) {
       s.a->GetTransform()->SetLocalScale({2, 2, 1});
     },
     {{1, 1, kRed}, {14, 14, kRed}, {8, 8, kRed}}},
    {"Rotated",
     [](Scene& s) {
       RedAt({})(s);
       s.a->GetTransform()->SetLocalScale({2, 0.5f, 1});  // a bar across
     },
     [](Scene& s) {
       s.a->GetTransform()->SetLocalEulerAngles({0, 0, 90});
     },
     {{8, 1, kRed}, {8, 14, kRed}, {1, 8, kBlack}, {14, 8, kBlack}}},
    {"ColourSet", TintedRed, [](Scene& s) { s.a->SetColor(kGreen); }, {{8, 8, kGreen}}},
    {"SpriteSwapped", RedAt({}), [](Scene& s) { s.a->SetSprite(Solid(kBlue)); }, {{8, 8, kBlue}}},
    // One that drew nothing (no sprite) among others that draw.
    {"SpriteGivenToOneThatDrewNothing",
     [](Scene& s) {
       s.other = MakeSprite("B", Solid(kRed), kLeft)->GetSceneObject();
       s.a = MakeSprite("A", nullptr, kRight);
     },
     [](Scene& s) { s.a->SetSprite(Solid(kBlue)); },
     {{12, 8, kBlue}, {4, 8, kRed}}},
    {"SpriteTakenFromOneAmongOthers",
     [](Scene& s) {
       s.other = MakeSprite("B", Solid(kRed), kLeft)->GetSceneObject();
       s.a = MakeSprite("A", Solid(kBlue), kRight);
     },
     [](Scene& s) { s.a->SetSprite(nullptr); },
     {{12, 8, kBlack}, {4, 8, kRed}}},
    {"FlippedX",
     [](Scene& s) { s.a = MakeSprite("A", RedBlue(), {}); },
     [](Scene& s) { s.a->SetFlipX(true); },
     {{3, 8, kBlue}, {12, 8, kRed}}},
    {"SortingOrdersSwapped",
     [](Scene& s) {
       RedAt({})(s);
       s.a->SetSortingOrder(1);
       s.b = MakeSprite("B", Solid(kGreen), {});
     },
     [](Scene& s) {
       s.a->SetSortingOrder(0);
       s.b->SetSortingOrder(1);
     },
     {{8, 8, kGreen}}},
    {"TintingMaterialSet",
     [](Scene& s) { s.a = MakeSprite("A", Solid(kWhite), {}); },
     [](Scene& s) {
       auto tint = std::make_shared<Material>("tint", "Sprites/Default");
       tint->SetColor(kBlue);
       s.a->SetMaterial(tint);
     },
     {{8, 8, kBlue}}},
    {"RendererDisabled", RedAt({}), [](Scene& s) { s.a->SetEnabled(false); }, {{8, 8, kBlack}}},
    {"RendererEnabledAgain",
     [](Scene& s) {
       RedAt({})(s);
       s.a->SetEnabled(false);
     },
     [](Scene& s) { s.a->SetEnabled(true); },
     {{8, 8, kRed}}},
    {"ParentDeactivated",
     [](Scene& s) {
       s.other = SceneObject::Create("Parent");
       s.a = MakeSprite("A", Solid(kRed), {}, s.other->GetTransform());
     },
     [](Scene& s) { s.other->SetActive(false); },
     {{8, 8, kBlack}}},
    {"ObjectDestroyed", RedAt({}), [](Scene& s) { World::Current().Destroy(s.a->GetSceneObject()); }, {{8, 8, kBlack}}},
    {"SpriteCreated",
     RedAt(kLeft),
     [](Scene& s) { s.b = MakeSprite("B", Solid(kGreen), kRight); },
     {{12, 8, kGreen}, {4, 8, kRed}}},
    {"LayerLeftTheCullingMask",
     [](Scene& s) {
       RedAt({})(s);
       s.camera->SetCullingMask(1 << 0);
     },
     [](Scene& s) { s.a->GetSceneObject()->SetLayer(8); },
     {{8, 8, kBlack}}},
    {"CameraMoved",
     RedAt({}),
     [](Scene& s) {
       s.camera->GetTransform()->SetPosition({0.5f, 0, -10});
     },
     {{2, 8, kRed}, {13, 8, kBlack}}},
    {"CullingMaskChanged",
     [](Scene& s) {
       RedAt(kLeft)(s);
       s.b = MakeSprite("B", Solid(kGreen), kRight);
       s.b->GetSceneObject()->SetLayer(8);
     },
     [](Scene& s) { s.camera->SetCullingMask(1 << 8); },
     {{4, 8, kBlack}, {12, 8, kGreen}}},
    {"TexturePixelsApplied",
     [](Scene& s) {
       s.texture = Picture(4, 4, [](int, int) { return kRed; });
       s.a = MakeSprite("A", SpriteOf(s.texture), {});
     },
     [](Scene& s) {
       for (int y = 0; y < 4; ++y)
         for (int x = 0; x < 4; ++x) s.texture->SetPixel(x, y, kGreen);
       s.texture->Apply();
     },
     {{8, 8, kGreen}}},
    // Two sprites of one picture draw in one call: the order inside it follows their depths.
    {"DepthOrderOfOnePictureFlipped",
     [](Scene& s) {
       auto white = Solid(kWhite);
       s.a = MakeSprite("A", white, {0, 0, 0});
       s.a->SetColor(kRed);
       s.b = MakeSprite("B", white, {0, 0, 1});
       s.b->SetColor(kGreen);
     },
     [](Scene& s) {
       s.a->GetTransform()->SetPosition({0, 0, 2});
     },
     {{8, 8, kGreen}}},
    {"ColourReadAsADocument",
     TintedRed,
     [](Scene& s) {
       ReadAsDocument(*s.a, {{"color", {0, 1, 0, 1}}});
     },
     {{8, 8, kGreen}}},
    {"FlipReadAsADocument",
     [](Scene& s) { s.a = MakeSprite("A", RedBlue(), {}); },
     [](Scene& s) {
       ReadAsDocument(*s.a, {{"flipX", true}});
     },
     {{3, 8, kBlue}, {12, 8, kRed}}},
    {"PositionReadAsADocument", RedAt(kLeft),
     [](Scene& s) {
       ReadAsDocument(*s.a->GetTransform(), {{"localPosition", {0.5, 0, 0}}});
     },
     kMovedRight},
    {"ColourSetByTheScript",
     TintedRed,
     [](Scene&) {
       RunScript("Engine.SceneObject.Find('A'):GetComponent('SpriteRenderer').color = Engine.Color(0, 1, 0, 1)");
     },
     {{8, 8, kGreen}}},
    {"FlipSetByTheScript",
     [](Scene& s) { s.a = MakeSprite("A", RedBlue(), {}); },
     [](Scene&) { RunScript("Engine.SceneObject.Find('A'):GetComponent('SpriteRenderer').flipX = true"); },
     {{3, 8, kBlue}, {12, 8, kRed}}},
    {"MeshMoved", RedQuad, [](Scene& s) { s.mesh->GetTransform()->SetPosition(kRight); }, kMovedRight},
    // Material parameters are read when the frame draws.
    {"MeshMaterialColourChanged", RedQuad, [](Scene& s) { s.material->SetColor(kGreen); }, {{4, 8, kGreen}}},
};

enum class Path { Frame, Camera };

// Cases show by name in test listings, not as addresses.
void PrintTo(const Case* c, std::ostream* os) { *os << c->name; }
void PrintTo(Path p, std::ostream* os) { *os << (p == Path::Frame ? "on screen" : "by camera"); }

class SceneChange : public testing::TestWithParam<std::tuple<const Case*, Path>> {
 protected:
  void SetUp() override {
    Screen::SetSize(kSize, kSize);
    FrameRenderer::Enable();
    SceneObject* eye = SceneObject::Create("Camera");
    eye->GetTransform()->SetPosition({0, 0, -10});
    scene.camera = eye->AddComponent<Camera>();
    scene.camera->SetOrthographic(true);
    scene.camera->SetOrthographicSize(1);
    scene.camera->SetBackgroundColor(kBlack);
    if (path() == Path::Camera) {
      // Rendered on request only, as a screenshot is.
      scene.camera->SetTargetTexture(target);
      scene.camera->SetEnabled(false);
    }
  }

  Path path() const { return std::get<1>(GetParam()); }

  void Draw() {
    World::Current().Step();
    if (path() == Path::Camera) scene.camera->Render();
  }
  Color At(int x, int y) {
    return PixelAt(path() == Path::Camera ? RenderTarget::Of(*target) : RenderTarget::Screen(), x, y);
  }

  std::shared_ptr<RenderTexture> target = std::make_shared<RenderTexture>(kSize, kSize, 24);
  Scene scene;
};

TEST_P(SceneChange, TheNextFrameShowsIt) {
  const Case& c = *std::get<0>(GetParam());
  SCOPED_TRACE(c.name);
  c.build(scene);
  Draw();
  Draw();
  std::vector<Color> before;
  for (const Look& look : c.after) before.push_back(At(look.x, look.y));
  c.change(scene);
  Draw();
  bool shows = false;
  for (size_t i = 0; i < c.after.size(); ++i) {
    const Look& look = c.after[i];
    EXPECT_TRUE(Near(At(look.x, look.y), look.color)) << c.name << " at (" << look.x << ", " << look.y << ")";
    shows = shows || !Near(before[i], look.color);
  }
  EXPECT_TRUE(shows) << c.name << ": the probes looked the same before the change, so they test nothing";
}

std::string CaseName(const testing::TestParamInfo<SceneChange::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) +
         (std::get<1>(info.param) == Path::Frame ? "OnScreen" : "ByCamera");
}

std::vector<const Case*> AllCases() {
  std::vector<const Case*> all;
  for (const Case& c : kCases) all.push_back(&c);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneChange,
                         testing::Combine(testing::ValuesIn(AllCases()), testing::Values(Path::Frame, Path::Camera)),
                         CaseName);

}  // namespace
