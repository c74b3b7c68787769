/*
 * Keeps shader definitions by name and compiles their passes into GL programs on demand. A draw
 * asks Find for a definition, falling back to another shader when the name is unknown, and passes
 * it to Program, which compiles a pass once and then returns the stored result. Definitions,
 * programs and the missing names already reported share one state object, filled with the built-in
 * shaders on first use. Registering a name again drops its programs, so the next request compiles
 * the new sources.
 */
#include "engine/render/ShaderLibrary.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/DrawChanges.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/render/GlContext.h"
#include "engine/render/ShaderProgram.h"

namespace Engine {

namespace {
// _MainTex_ST scales UVs by xy, then offsets them by zw: with (2, 2, 0.5, 0), UV (0.25, 0.5)
// becomes (1, 1). v_local carries the position from before _MVP, which UI/Default tests against
// its clip rectangle.
const char* kVertex = R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 _MVP;
uniform vec4 _MainTex_ST;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_local;
void main() {
  v_color = a_color;
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_local = a_position.xy;
  gl_Position = _MVP * vec4(a_position, 1.0);
}
)";

// The version directive has to come first in GLSL, so declarations go after this header. The
// inputs must match kVertex's outputs in name and type, or the program does not link.
std::string Fragment(const std::string& declarations, const std::string& body) {
  return "#version 300 es\nprecision highp float;\nin vec4 v_color;\nin vec2 v_uv;\nin vec2 v_local;\n"
         "uniform sampler2D _MainTex;\nuniform vec4 _Color;\nout vec4 fragColor;\n" +
         declarations + "void main() {\n" + body + "}\n";
}

// A nine-tap Gaussian along one axis, in texels scaled by _BlurSize (1 when not set).
std::string BlurPass(const char* axis) {
  // The weights past the centre are used twice, so the total is 0.227 + 2 * 0.3865 = 1 and
  // brightness is kept. A uniform that was never set reads as 0, which is why 0 selects a scale of
  // 1.
  return Fragment("uniform vec4 _MainTex_TexelSize;\nuniform float _BlurSize;\n",
                  std::string("  const float w[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, "
                              "0.0162162162);\n  float s = _BlurSize > 0.0 ? _BlurSize : 1.0;\n  vec2 d = ") +
                      axis +
                      " * _MainTex_TexelSize.xy * s;\n"
                      "  vec4 c = texture(_MainTex, v_uv) * w[0];\n"
                      "  for (int i = 1; i < 5; ++i) {\n"
                      "    c += texture(_MainTex, v_uv + d * float(i)) * w[i];\n"
                      "    c += texture(_MainTex, v_uv - d * float(i)) * w[i];\n"
                      "  }\n  fragColor = c;\n");
}

// One flag settles blending, depth writes and draw order together: a transparent shader blends by
// alpha and writes no depth, so it does not hide what is drawn behind it later. Callers adjust the
// returned pass where they need other state.
ShaderDefinition Simple(std::string name, std::string fragment, bool transparent) {
  ShaderPassDefinition pass{kVertex, std::move(fragment), transparent ? BlendMode::Alpha : BlendMode::Opaque,
                            !transparent, true};
  return {std::move(name), {pass}, transparent};
}

std::vector<ShaderDefinition> BuiltIns() {
  std::vector<ShaderDefinition> list;
  list.push_back(Simple("Unlit/Texture", Fragment("", "  fragColor = texture(_MainTex, v_uv) * _Color;\n"), false));
  list.push_back(Simple("Unlit/Transparent", Fragment("", "  fragColor = texture(_MainTex, v_uv) * _Color;\n"), true));
  list.push_back(Simple("Unlit/Color", Fragment("", "  fragColor = _Color;\n"), false));
  list.push_back(
      Simple("Sprites/Default", Fragment("", "  fragColor = texture(_MainTex, v_uv) * v_color * _Color;\n"), true));
  // Clipped to _ClipRect (in the canvas's space) when _UseClipRect is set.
  ShaderDefinition ui = Simple("UI/Default",
                               Fragment("uniform vec4 _ClipRect;\nuniform float _UseClipRect;\n",
                                        "  if (_UseClipRect > 0.5 && (v_local.x < _ClipRect.x || v_local.y < "
                                        "_ClipRect.y || v_local.x >= _ClipRect.z || v_local.y >= _ClipRect.w))\n"
                                        "    discard;\n"
                                        "  fragColor = texture(_MainTex, v_uv) * v_color * _Color;\n"),
                               true);
  // Without a depth test, draw order alone decides which UI element covers another.
  ui.passes[0].depthTest = false;
  list.push_back(ui);
  ShaderDefinition copy = Simple("Hidden/BlitCopy", Fragment("", "  fragColor = texture(_MainTex, v_uv);\n"), false);
  // The copy has to reach every pixel whatever depth the target already holds.
  copy.passes[0].depthTest = copy.passes[0].depthWrite = false;
  list.push_back(copy);
  // Multiplies what lies under a projector's frustum by _ShadowTex seen from the projector
  // (positions arrive in world space; _Projector maps them to the projector's texture).
  const char* projectorFragment = R"(#version 300 es
precision highp float;
in vec4 v_proj;
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
  if (v_proj.w <= 0.0) discard;
  vec3 p = v_proj.xyz / v_proj.w;
  if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0 || p.z < 0.0 || p.z > 1.0) discard;
  vec4 t = texture(_ShadowTex, p.xy) * _Color;
  fragColor = mix(vec4(1.0), vec4(t.rgb, 1.0), t.a);
}
)";
  // Under multiply blending white leaves the receiver unchanged, so alpha fades the texture
  // towards white: a channel of 0.2 at alpha 0.5 gives 0.6. Depth is tested but not written, as
  // the receivers are already in place.
  list.push_back({"Projector/Multiply",
                  {{ShaderLibrary::ProjectorVertex(), projectorFragment, BlendMode::Multiply, false, true}},
                  true});
  // The mean of four bilinear taps at _TapOffsets (two per vector, in texels of _MainTex): with
  // taps on the corners between texels, an exact box average of up to 4 x 4 texels.
  ShaderDefinition fourTap = Simple("Hidden/FourTap",
                                    Fragment("uniform vec4 _MainTex_TexelSize;\nuniform vec4 _TapOffsets01;\n"
                                             "uniform vec4 _TapOffsets23;\n",
                                             "  vec2 t = _MainTex_TexelSize.xy;\n"
                                             "  fragColor = 0.25 * (texture(_MainTex, v_uv + _TapOffsets01.xy * t) +\n"
                                             "                      texture(_MainTex, v_uv + _TapOffsets01.zw * t) +\n"
                                             "                      texture(_MainTex, v_uv + _TapOffsets23.xy * t) +\n"
                                             "                      texture(_MainTex, v_uv + _TapOffsets23.zw * t));\n"),
                                    false);
  // For the 4 x 4 average, v_uv lies on a texel corner and the offsets are (-1, -1), (1, -1), (-1,
  // 1) and (1, 1): each bilinear tap averages its own 2 x 2 block.
  fourTap.passes[0].depthTest = fourTap.passes[0].depthWrite = false;
  list.push_back(fourTap);
  // Pass 0 blurs horizontally and pass 1 vertically. Run in turn, the second on the first's
  // result, they take 9 + 9 samples per pixel where a single 9 x 9 pass would take 81.
  ShaderDefinition blur{"Hidden/GaussianBlur", {}, false};
  for (const char* axis : {"vec2(1.0, 0.0)", "vec2(0.0, 1.0)"})
    blur.passes.push_back({kVertex, BlurPass(axis), BlendMode::Opaque, false, false});
  list.push_back(blur);
  return list;
}

// Programs are keyed by shader name and pass index, not by definition, so two definitions of one
// name would share them. Map nodes do not move, so references handed out survive the adding of
// other entries.
struct LibraryState {
  std::map<std::string, ShaderDefinition, std::less<>> shaders;
  std::map<std::pair<std::string, int>, std::unique_ptr<ShaderProgram>> programs;
  std::set<std::string, std::less<>> reported;
};
// The state is never freed, so the reset hook's pointer stays valid and no program is destroyed
// during process exit. Registered shaders survive a reset as well.
LibraryState& State() {
  static auto* state = [] {
    auto* s = new LibraryState;
    for (auto& d : BuiltIns()) s->shaders[d.name] = d;
    // A fresh start reports a missing shader again; the programs stay with the context.
    ResetRegistry::Add("ShaderLibrary", [s] { s->reported.clear(); });
    return s;
  }();
  return *state;
}
}  // namespace

void ShaderLibrary::Register(ShaderDefinition definition) {
  // Program clamps to the last pass and so relies on there being at least one. The throw comes
  // before anything has changed.
  if (definition.passes.empty()) throw Error(Log::Format("Shader '{0}' has no passes", definition.name));
  DrawChanges::Note();
  auto& s = State();
  // Drops the compiled programs of every pass of this name; references to them from Program end
  // here.
  std::erase_if(s.programs, [&](const auto& kv) { return kv.first.first == definition.name; });
  std::string name = definition.name;
  // An existing entry is assigned in place, so a reference from an earlier Find stays valid and
  // now reads the new definition.
  s.shaders[name] = std::move(definition);
}

bool ShaderLibrary::Has(std::string_view name) { return State().shaders.count(name) > 0; }

const ShaderDefinition& ShaderLibrary::Find(std::string_view name, std::string_view fallback) {
  auto& s = State();
  auto it = s.shaders.find(name);
  if (it != s.shaders.end()) return it->second;
  // Remembering the name keeps a shader that is looked up for every draw from logging every time.
  if (!s.reported.count(name)) {
    s.reported.emplace(name);
    Log::WarningFormat("Shader '{0}' is not built in; drawing with '{1}'", name, fallback);
  }
  // The fallback must itself be registered, as the result is used without a check.
  return s.shaders.find(fallback)->second;
}

ShaderProgram& ShaderLibrary::Program(const ShaderDefinition& shader, int pass) {
  GlContext::Ensure();
  // For a shader with two passes, pass 5 becomes 1 and pass -1 becomes 0.
  pass = std::clamp(pass, 0, static_cast<int>(shader.passes.size()) - 1);
  auto& slot = State().programs[{shader.name, pass}];
  if (!slot) {
    const auto& p = shader.passes[static_cast<size_t>(pass)];
    // If the build throws, the slot stays empty and the next call tries again.
    slot = std::make_unique<ShaderProgram>(shader.name, p.vertex, p.fragment);
  }
  return *slot;
}

// v_proj is left undivided: the fragment stage divides by w per pixel and can discard points
// behind the projector, where w is not positive.
const std::string& ShaderLibrary::ProjectorVertex() {
  static const std::string vertex = R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 _MVP;
uniform mat4 _Projector;
out vec4 v_proj;
void main() {
  v_proj = _Projector * vec4(a_position, 1.0);
  gl_Position = _MVP * vec4(a_position, 1.0);
}
)";
  return vertex;
}

const std::string& ShaderLibrary::CommonVertex() {
  static const std::string vertex = kVertex;
  return vertex;
}

// Program references held by callers end here; the next Program call compiles again.
void ShaderLibrary::ReleasePrograms() { State().programs.clear(); }

}  // namespace Engine
