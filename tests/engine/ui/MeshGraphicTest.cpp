/*
 * Checks how UI meshes are built and when they are rebuilt. VertexHelper collects vertices and
 * indices and hands them over as a UIMesh; a MeshGraphic fills one in OnPopulateMesh, either when
 * a frame finds it marked as changed or when GetMesh is called first. TriangleGraphic overrides
 * that method so that the tests control the vertex count and can make a build fail, while
 * GetRebuildCount tells rebuilds apart from reuse.
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/ui/VertexHelper.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;

namespace {

// One triangle per point of its list; fails on request.
class TriangleGraphic : public MeshGraphic {
 public:
  static constexpr std::string_view TypeName = "TriangleGraphic";
  std::vector<Vector2> corners;
  bool fail = false;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    vh.Clear();
    // Thrown after the helper is cleared and before any vertex is added.
    if (fail) throw Error("no triangles today");
    Color32 c = Color32::From(GetColor());
    for (Vector2 p : corners) {
      // Indices count from the start of the whole mesh, so each triangle is offset by the vertices
      // already there.
      int start = vh.currentVertCount();
      vh.AddVert({p.x, p.y, 0}, c);
      vh.AddVert({p.x + 1, p.y, 0}, c);
      vh.AddVert({p.x, p.y + 1, 0}, c);
      vh.AddTriangle(start, start + 1, start + 2);
    }
  }
};

class MeshGraphicTest : public Testing::UITest {
 protected:
  TriangleGraphic* MakeGraphic() { return Place("mesh", {0, 0, 200, 100})->AddComponent<TriangleGraphic>(); }
};

TEST_F(MeshGraphicTest, VertexHelperBuildsQuadsAndRefusesIndicesOfNoVertex) {
  VertexHelper vh;
  UIVertex quad[4];
  for (int i = 0; i < 4; ++i) quad[i].position = {static_cast<float>(i), 0, 0};
  vh.AddUIVertexQuad(quad);
  vh.AddUIVertexQuad(quad);
  EXPECT_EQ(vh.currentVertCount(), 8);
  // A quad becomes the triangles 0, 1, 2 and 2, 3, 0; the second quad repeats them with 4 added.
  EXPECT_EQ(vh.mesh().indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

  try {
    // Eight vertices make 7 the highest valid index.
    vh.AddTriangle(0, 1, 8);
    FAIL() << "an index of no vertex was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "VertexHelper.AddTriangle: index 8 names no vertex (there are 8)");
  }
  // The refused triangle added nothing, not even its two valid indices: still 2 quads of 6.
  EXPECT_EQ(vh.currentIndexCount(), 12);

  UIMesh mesh;
  vh.FillMesh(mesh);
  EXPECT_EQ(mesh.TriangleCount(), 4u);
  // Filling a mesh also empties the helper, so it can be used for the next one.
  EXPECT_EQ(vh.currentVertCount(), 0);
}

TEST_F(MeshGraphicTest, TheDefaultMeshIsTheRectangleInTheGraphicsColour) {
  auto* graphic = Place("plain", {0, 0, 200, 100})->AddComponent<MeshGraphic>();
  graphic->SetColor({1, 0.5f, 0, 1});
  const UIMesh& mesh = graphic->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // Placed with its pivot in the lower-left corner: the rectangle runs from (0, 0) to (200, 100).
  EXPECT_EQ(mesh.vertices[0].position, (Vector3{0, 0, 0}));
  EXPECT_EQ(mesh.vertices[1].position, (Vector3{0, 100, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vector3{200, 100, 0}));
  EXPECT_EQ(mesh.vertices[3].position, (Vector3{200, 0, 0}));
  // Green is 0.5 * 255 = 127.5, which rounds up to 128.
  EXPECT_EQ(mesh.vertices[1].color, (Color32{255, 128, 0, 255}));
  EXPECT_EQ(mesh.vertices[1].uv0, Vector2{});
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(MeshGraphicTest, TheFrameRebuildsOnceWhateverMarkedIt) {
  TriangleGraphic* graphic = MakeGraphic();
  World::Current().Step();
  int built = graphic->GetRebuildCount();
  EXPECT_EQ(built, 1);  // the first frame builds what was enabled

  World::Current().Step();
  EXPECT_EQ(graphic->GetRebuildCount(), built) << "nothing changed";

  graphic->corners = {{0, 0}, {5, 5}};
  graphic->SetVerticesDirty();
  graphic->SetVerticesDirty();
  graphic->SetColor({1, 0, 0, 1});
  EXPECT_TRUE(graphic->NeedsRebuild());
  World::Current().Step();
  // Two explicit marks and a colour change before the same frame cost one rebuild.
  EXPECT_EQ(graphic->GetRebuildCount(), built + 1);
  EXPECT_FALSE(graphic->NeedsRebuild());
  EXPECT_EQ(graphic->GetMesh().vertices.size(), 6u);
  // Vertex 4 belongs to the second triangle, so the new colour reached more than the first.
  EXPECT_EQ(graphic->GetMesh().vertices[4].color, (Color32{255, 0, 0, 255}));

  // A colour change alone, and a change of the rectangle's size, each call for a new mesh.
  graphic->SetColor({0, 0, 1, 1});
  World::Current().Step();
  EXPECT_EQ(graphic->GetRebuildCount(), built + 2);
  graphic->GetUIRect()->SetSizeDelta({300, 100});
  World::Current().Step();
  EXPECT_EQ(graphic->GetRebuildCount(), built + 3);
}

TEST_F(MeshGraphicTest, GetMeshRebuildsOnDemandAndDisabledGraphicsWait) {
  TriangleGraphic* graphic = MakeGraphic();
  World::Current().Step();
  graphic->SetEnabled(false);
  graphic->corners = {{1, 1}};
  graphic->SetVerticesDirty();
  World::Current().Step();
  EXPECT_TRUE(graphic->NeedsRebuild()) << "a disabled graphic is not drawn, so not rebuilt";
  // Asking for the mesh builds it even while the graphic is disabled, and clears the mark.
  EXPECT_EQ(graphic->GetMesh().vertices.size(), 3u);
  EXPECT_FALSE(graphic->NeedsRebuild());
}

TEST_F(MeshGraphicTest, AFailedBuildIsLoggedAndLeavesNoMesh) {
  TriangleGraphic* graphic = MakeGraphic();
  graphic->corners = {{0, 0}};
  // A good build comes first, so that the empty mesh below shows the old one was dropped and not
  // kept after the failure.
  EXPECT_EQ(graphic->GetMesh().vertices.size(), 3u);
  graphic->fail = true;
  graphic->SetVerticesDirty();
  ScopedLogCapture log;
  // The build fails inside the frame, and the error is logged instead of leaving Step.
  World::Current().Step();
  EXPECT_TRUE(graphic->GetMesh().vertices.empty());
  EXPECT_TRUE(log->Contains("TriangleGraphic on 'mesh' could not build its mesh: no triangles today")) << log->All();
}

}  // namespace
