#pragma once

namespace App {

// Every component type that scenes, templates and the script create by name (the engine's and
// each shell folder's), and the record types of the JSON object mapper. Made once at start.
class ShellTypes {
 public:
  static void RegisterAll();
};

}  // namespace App
