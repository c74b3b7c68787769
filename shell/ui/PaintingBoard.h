#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/ui/MeshGraphic.h"

namespace Vestan::UI {

// A UI graphic the player draws on with a finger. While the primary pointer is held it records
// the pointer's screen position once per frame as a point (in canvas units from the screen
// centre), and it draws all points as one polyline of quads in its colour. Releasing the
// pointer raises handlePainted. With onlyOneChance a new stroke cannot begin while the board
// holds more than one point; Erase empties it.
//
// The board is meant to fill the screen with its origin at the screen centre and no scale of
// its own relative to its canvas. The primary pointer is the first touch; on a device without
// touches it is the left mouse button, at the mouse position.
class PaintingBoard : public Engine::MeshGraphic {
 public:
  static constexpr std::string_view TypeName = "PaintingBoard";
  // The board's colour is the graphic's "color" (black for a new board).
  template <class V>
  static void Fields(V& v) {
    Engine::Graphic::Fields(v);
    v("thickness", &PaintingBoard::thickness);
    v("onlyOneChance", &PaintingBoard::onlyOneChance);
    v("points", &PaintingBoard::points);
    v("screenScale", &PaintingBoard::screenScale);
    v("screenOffsetX", &PaintingBoard::screenOffsetX);
    v("screenOffsetY", &PaintingBoard::screenOffsetY);
    v("isDown", &PaintingBoard::isDown);
  }

  PaintingBoard();

  // Raised through Chief when a stroke ends (the pointer released).
  Engine::Event<> handlePainted;
  // Each segment's half-width is 2 / thickness: the default draws strokes 2 units wide.
  float thickness = 2;
  bool onlyOneChance = true;
  // In the board's local space, in recording order.
  std::vector<Engine::Vector2> points;
  // A point added by AddPoint and its share of the drawn stroke, counted against the script's cap.
  static constexpr size_t kPointBytes = 192;
  // Measured before the first frame: the canvas's scale and half the screen size in pixels.
  float screenScale = 0;
  float screenOffsetX = 0;
  float screenOffsetY = 0;
  bool isDown = false;

  void Erase();
  void AddPoint(Engine::Vector2 p);

  void Start() override;
  void Update() override;

 protected:
  void OnPopulateMesh(Engine::VertexHelper& vh) override;

 private:
  void RaisePainted();
};

}  // namespace Vestan::UI
