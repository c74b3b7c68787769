/*
 * Builds the three built-in meshes from four-cornered faces and checks index lists. BuiltIn makes
 * all three on its first call and hands out the same shared objects afterwards.
 */
#include "engine/render/Mesh.h"

namespace Engine {

namespace {
// Adds a face of four corners (counter-clockwise seen from outside) with its normal.
void Face(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
  // Taken before the corners are added, so the indices point at this face: the third face of a
  // cube has base 8 and uses 8, 9, 10, 10, 11, 8.
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (Vector3 p : {a, b, c, d}) {
    m.vertices.push_back(p);
    m.normals.push_back(normal);
  }
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

std::shared_ptr<Mesh> MakeQuad() {
  auto m = std::make_shared<Mesh>("Quad");
  Face(*m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>("Plane");
  Face(*m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  return m;
}

// Faces share no corners, giving 24 vertices and 36 indices, because each corner needs its own
// face's normal and UV.
std::shared_ptr<Mesh> MakeCube() {
  auto m = std::make_shared<Mesh>("Cube");
  const float h = 0.5f;
  Face(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  Face(*m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  Face(*m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  Face(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  Face(*m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  Face(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  return m;
}
}  // namespace

std::shared_ptr<const Mesh> Mesh::BuiltIn(std::string_view name) {
  static const std::shared_ptr<const Mesh> quad = MakeQuad(), plane = MakePlane(), cube = MakeCube();
  if (name == "Quad") return quad;
  if (name == "Plane") return plane;
  if (name == "Cube") return cube;
  return nullptr;
}

// Four indices fail as an incomplete triangle; an empty list passes.
bool Mesh::IsValid() const {
  if (triangles.size() % 3) return false;
  for (uint32_t i : triangles)
    if (i >= vertices.size()) return false;
  return true;
}

}  // namespace Engine
