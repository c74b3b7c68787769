/*
 * Records a pointer stroke as points and turns them into a mesh. Start measures the scale and
 * offsets that Update needs to convert screen pixels; Update tracks press, hold and release, and
 * adds points through AddPoint. Each change to the points marks the vertices dirty, which leads to
 * OnPopulateMesh rebuilding the whole line.
 */
#include "shell/ui/PaintingBoard.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/VertexHelper.h"
#include "shell/script/Chief.h"

namespace Vestan::UI {

using Engine::Input;
using Engine::TouchPhase;
using Engine::Vector2;

namespace {
// The primary pointer: the first touch when there are touches, else the left mouse button.
bool PrimaryPressed() {
  if (Input::touchCount() > 0) return Input::GetTouch(0).phase == TouchPhase::Began;
  return Input::GetMouseButtonDown(0);
}

bool PrimaryReleased() {
  if (Input::touchCount() > 0) {
    TouchPhase phase = Input::GetTouch(0).phase;
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
  }
  return Input::GetMouseButtonUp(0);
}

Vector2 PrimaryPosition() {
  if (Input::touchCount() > 0) return Input::GetTouch(0).position;
  return Input::mousePosition().xy();
}
}  // namespace

PaintingBoard::PaintingBoard() { SetColor(Engine::Color::black()); }

void PaintingBoard::Erase() {
  // Must come before the clear, because the amount is taken from the point count: 10 points at 192
  // bytes are 1920.
  ChargeHeld(points.size() * kPointBytes, 0, "a point");
  points.clear();
  SetVerticesDirty();
}

void PaintingBoard::AddPoint(Vector2 p) {
  ChargeHeld(0, kPointBytes, "a point");
  points.push_back(p);
  SetVerticesDirty();
}

void PaintingBoard::Start() {
  Engine::Canvas* canvas = GetCanvas();
  screenScale = canvas ? canvas->GetTransform()->GetLocalScale().x : 0;
  if (!(screenScale > 0)) {
    // Points divided by it would be infinite; draw in screen pixels instead.
    Engine::Log::WarningFormat("[PaintingBoard] '{0}' is not on a canvas with a positive scale; points are in pixels",
                               GetSceneObject()->GetName());
    screenScale = 1;
  }
  screenOffsetX = Engine::Screen::width() * 0.5f;
  screenOffsetY = Engine::Screen::height() * 0.5f;
}

void PaintingBoard::Update() {
  if (isDown) {
    if (PrimaryReleased()) {
      isDown = false;
      RaisePainted();
    }
    if (!isDown) return;
  } else {
    // A tap that left a single point does not use up the one chance, as one point draws nothing.
    if (onlyOneChance && points.size() > 1) return;
    if (!PrimaryPressed()) return;
    isDown = true;
  }
  // Reached on the press frame and on each held frame, but not on the release frame. On a 1920 by
  // 1080 screen with scale 2, a pointer at (1160, 740) becomes the point (100, 100).
  Vector2 at = PrimaryPosition();
  AddPoint({(at.x - screenOffsetX) / screenScale, (at.y - screenOffsetY) / screenScale});
}

void PaintingBoard::RaisePainted() {
  // Each listener on its own, so one that fails does not keep the others from hearing.
  for (const auto& callback : handlePainted.Callbacks()) Chief::Invoke(callback);
}

void PaintingBoard::OnPopulateMesh(Engine::VertexHelper& vh) {
  vh.Clear();
  if (points.size() < 2) return;
  Engine::Color32 color = Engine::Color32::From(GetColor());
  for (size_t i = 1; i < points.size(); ++i) {
    Vector2 a = points[i - 1];
    Vector2 b = points[i];
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    // Dividing by k both normalises the direction and sets the half-width. From (0, 0) to (10, 0)
    // with thickness 2, k is 10 and (nx, ny) is (1, 0), so the quad's long edges lie at y = 1 and
    // y = -1.
    float k = std::sqrt(dx * dx + dy * dy) * thickness * 0.5f;
    if (k == 0) continue;  // a repeated point, or no thickness
    float nx = dx / k;
    float ny = dy / k;
    // Read from the helper rather than computed from i, since skipped segments add no vertices.
    int start = vh.currentVertCount();
    vh.AddVert({a.x - ny, a.y + nx, 0}, color);
    vh.AddVert({b.x - ny, b.y + nx, 0}, color);
    vh.AddVert({b.x + ny, b.y - nx, 0}, color);
    vh.AddVert({a.x + ny, a.y - nx, 0}, color);
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
  }
}

}  // namespace Vestan::UI
