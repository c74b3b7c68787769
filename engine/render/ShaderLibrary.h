#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class ShaderProgram;

// How a pass blends into the target.
enum class BlendMode { Opaque, Alpha, Multiply };

// One pass of a built-in shader: GLSL ES 3.00 sources and the fixed state it draws with.
struct ShaderPassDefinition {
  std::string vertex;
  std::string fragment;
  BlendMode blend = BlendMode::Opaque;
  bool depthWrite = true;
  bool depthTest = true;
};

// A built-in shader by name ("Unlit/Texture", "UI/Default", "Hidden/GaussianBlur"): its passes.
struct ShaderDefinition {
  std::string name;
  std::vector<ShaderPassDefinition> passes;
  // Drawn after the opaque objects, back to front.
  bool transparent = false;
};

// The built-in programs by shader name, compiled on first use. Further programs (a projector's
// shadow, a mirror) are registered by the code that needs them.
class ShaderLibrary {
 public:
  // The fallbacks for an unknown name.
  static constexpr std::string_view kUIDefault = "UI/Default";
  static constexpr std::string_view kUnlitTexture = "Unlit/Texture";

  // Adds or replaces a shader. Throws Engine::Error for a definition without passes.
  static void Register(ShaderDefinition definition);
  static bool Has(std::string_view name);
  // The shader of this name; an unknown name gives the fallback, and the name is logged once.
  static const ShaderDefinition& Find(std::string_view name, std::string_view fallback);
  // The compiled program of a pass (clamped to the shader's passes); throws Engine::Error when
  // its sources do not build.
  static ShaderProgram& Program(const ShaderDefinition& shader, int pass);
  // The vertex stage most programs share: position, colour and UV in; v_color, v_uv, v_local out.
  static const std::string& CommonVertex();
  // The vertex stage of programs drawn through a projector: v_proj is the position seen through
  // _Projector (world positions in, as projectors draw them).
  static const std::string& ProjectorVertex();
  // Forgets compiled programs (their GL objects go); definitions stay.
  static void ReleasePrograms();
};

}  // namespace Engine
