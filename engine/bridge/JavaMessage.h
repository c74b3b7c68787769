#pragma once

#include <string>

namespace Engine {

// A text the Java side sends to a scene object's method (the shell routes "Game"/"DispatchMessage").
struct JavaMessage {
  std::string objectName;
  std::string method;
  std::string text;
};

}  // namespace Engine
