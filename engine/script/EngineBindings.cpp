/*
 * Registers the engine's basic types with a script domain: the object base class, the two vector
 * types and the colour type. Install builds each class in one chained statement that ties script
 * names to C++ members, and keeps no state of its own. The C++ signatures decide how a script call
 * is read and what it returns, so changing one here changes what scripts must pass.
 */
#include "engine/script/EngineBindings.h"

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/script/ClassBuilder.h"

namespace Engine {

void EngineBindings::Install(ScriptDomain& domain) {
  ClassBuilder<Object>(domain, "Engine.Object")
      .Property("name", &Object::GetName, &Object::SetName)
      .Method("GetInstanceID", &Object::GetInstanceID)
      .Method("GetName", &Object::GetName);

  // The two constructors differ in argument count, which is how NativeFunction tells overloads
  // apart. In __mul and __div the vector is the first operand and the number the second.
  // __tostring rounds to two decimals: x = 1, y = 2.5 gives "(1.00, 2.50)".
  ClassBuilder<Vector2>(domain, "Engine.Vector2")
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Method("Magnitude", &Vector2::Magnitude)
      .StaticMethod("Dot", &Vector2::Dot)
      .StaticMethod("Distance", &Vector2::Distance)
      .StaticMethod("Lerp", &Vector2::Lerp)
      .StaticMethod("Scale", &Vector2::Scale)
      .StaticProperty("zero", &Vector2::zero)
      .StaticProperty("one", &Vector2::one)
      .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
      .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
      .Meta("__mul", [](Vector2 v, float s) { return v * s; })
      .Meta("__div", [](Vector2 v, float s) { return v / s; })
      .Meta("__unm", [](Vector2 v) { return -v; })
      .Meta("__tostring", [](Vector2 v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); });

  // Three constructors, again told apart by count alone, so another one taking two or three
  // arguments would clash with these.
  ClassBuilder<Vector3>(domain, "Engine.Vector3")
      .Constructor<>()
      .Constructor<float, float>()
      .Constructor<float, float, float>()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Method("Magnitude", &Vector3::Magnitude)
      .Method("Normalized", &Vector3::Normalized)
      .StaticMethod("Dot", &Vector3::Dot)
      .StaticMethod("Cross", &Vector3::Cross)
      .StaticMethod("Distance", &Vector3::Distance)
      .StaticMethod("Lerp", &Vector3::Lerp)
      .StaticMethod("Scale", &Vector3::Scale)
      .StaticProperty("zero", &Vector3::zero)
      .StaticProperty("one", &Vector3::one)
      .StaticProperty("up", &Vector3::up)
      .StaticProperty("forward", &Vector3::forward)
      .StaticProperty("right", &Vector3::right)
      .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
      .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
      .Meta("__mul", [](Vector3 v, float s) { return v * s; })
      .Meta("__div", [](Vector3 v, float s) { return v / s; })
      .Meta("__unm", [](Vector3 v) { return -v; })
      .Meta("__tostring", [](Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); });

  // Colours get no arithmetic metamethods here, only text with three decimals: 1, 0.5, 0, 1 gives
  // "RGBA(1.000, 0.500, 0.000, 1.000)".
  ClassBuilder<Color>(domain, "Engine.Color")
      .Constructor<>()
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticMethod("Lerp", &Color::Lerp)
      .StaticProperty("white", &Color::white)
      .StaticProperty("black", &Color::black)
      .StaticProperty("clear", &Color::clear)
      .Meta("__tostring",
            [](Color c) { return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a); });
}

}  // namespace Engine
