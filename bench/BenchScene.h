#pragma once

// Pieces the drawing benchmarks build their scenes from.
#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/math/Rect.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace BenchScene {

// A size x size picture of 8-pixel squares in two colours, one of them translucent.
inline std::shared_ptr<Engine::Texture2D> Checker(int size) {
  auto t = std::make_shared<Engine::Texture2D>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      t->SetPixel(x, y,
                  ((x / 8 + y / 8) % 2) ? Engine::Color(1, 0.8f, 0.2f, 1) : Engine::Color(0.2f, 0.4f, 1, 0.8f));
  t->Apply();
  return t;
}

// A UI object at r, measured from its parent's bottom-left corner.
inline Engine::UIRect* Place(const std::string& name, Engine::Transform* parent, Engine::Rect r) {
  auto* rect = static_cast<Engine::UIRect*>(Engine::UIRect::CreateObject(name, parent)->GetTransform());
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta(r.size());
  rect->SetAnchoredPosition(r.min());
  return rect;
}

}  // namespace BenchScene
