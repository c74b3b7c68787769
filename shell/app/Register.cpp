/*
 * Tells a script domain which C++ callback signatures a script function may be turned into. Method
 * adapters describe callbacks without a result, function adapters those with one, and converters
 * tie a named callback type of the engine to the plain std::function of the same signature. The
 * groups all write into the registry that domain.Delegates() returns, and some lean on shapes that
 * Base adds.
 */
#include "shell/app/Register.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/net/WebSocket.h"
#include "engine/scene/SceneObject.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/ScriptDomain.h"
#include "engine/tween/TweenCallbacks.h"
#include "shell/app/ScriptComparison.h"

namespace App {

using Engine::LuaValue;
using Engine::SceneObject;

// These shapes are given by argument types alone, so one entry serves any callback with that
// signature, whatever it is used for.
void Register::Base(Engine::ScriptDomain& domain) {
  auto& d = domain.Delegates();
  d.AddMethodAdapter<int, SceneObject*>();
  d.AddMethodAdapter<SceneObject*, std::string, std::string>();
  d.AddMethodAdapter<SceneObject*>();
  d.AddMethodAdapter<std::shared_ptr<Engine::Texture2D>>();
  d.AddMethodAdapter<Engine::Vector2>();
  d.AddMethodAdapter<Engine::Vector3>();
  d.AddMethodAdapter<std::vector<uint8_t>>();
  d.AddMethodAdapter<float>();
  d.AddMethodAdapter<int>();
  d.AddMethodAdapter<std::string>();
  d.AddMethodAdapter<Engine::Object*>();  // any object
  d.AddMethodAdapter<LuaValue>();         // an instance of a script class
}

void Register::Comparison(Engine::ScriptDomain& domain) {
  auto& d = domain.Delegates();
  // The result type comes first and the arguments follow, so this is int(LuaValue, LuaValue), the
  // signature the converter below names.
  d.AddFunctionAdapter<int, LuaValue, LuaValue>();
  // ScriptComparison is a type of its own derived from std::function, which lets it have a
  // converter separate from other callbacks of that signature.
  d.AddConverter<ScriptComparison, std::function<int(LuaValue, LuaValue)>>();
}

// The UI toolkit's value-changed notifications take these callbacks.
void Register::Events(Engine::ScriptDomain& domain) {
  // Each payload here (float, int, string, Vector2, Vector3) has its one-argument adapter in Base;
  // a new payload type needs the same pairing.
  auto& d = domain.Delegates();
  d.AddConverter<Engine::Event<float>::Callback, std::function<void(float)>>();
  d.AddConverter<Engine::Event<int>::Callback, std::function<void(int)>>();
  d.AddConverter<Engine::Event<std::string>::Callback, std::function<void(std::string)>>();
  d.AddConverter<Engine::Event<Engine::Vector2>::Callback, std::function<void(Engine::Vector2)>>();
  d.AddConverter<Engine::Event<Engine::Vector3>::Callback, std::function<void(Engine::Vector3)>>();
}

void Register::Tweens(Engine::ScriptDomain& domain) {
  auto& d = domain.Delegates();
  // Color is needed both ways: as the argument of a setter here, and as the result of a getter in
  // the next line.
  d.AddMethodAdapter<Engine::Color>();
  d.AddFunctionAdapter<Engine::Color>();
  d.AddConverter<Engine::TweenColorGetter, std::function<Engine::Color()>>();
  d.AddConverter<Engine::TweenColorSetter, std::function<void(Engine::Color)>>();
  d.AddConverter<Engine::TweenCallback, std::function<void()>>();
}

void Register::WebSockets(Engine::ScriptDomain& domain) {
  using Engine::WebSocket;
  auto& d = domain.Delegates();
  d.AddMethodAdapter<WebSocket*>();
  d.AddMethodAdapter<WebSocket*, std::string>();  // a message
  // This three-argument shape serves ClosedHandler, while messages and errors share the
  // two-argument one.
  d.AddMethodAdapter<WebSocket*, uint16_t, std::string>();
  d.AddMethodAdapter<WebSocket*, std::string>();  // an error, as its message: the same shape
  d.AddConverter<WebSocket::OpenedHandler, std::function<void(WebSocket*)>>();
  d.AddConverter<WebSocket::MessageHandler, std::function<void(WebSocket*, std::string)>>();
  d.AddConverter<WebSocket::ErrorHandler, std::function<void(WebSocket*, std::string)>>();
  d.AddConverter<WebSocket::ClosedHandler, std::function<void(WebSocket*, uint16_t, std::string)>>();
}

}  // namespace App
