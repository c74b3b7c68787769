/*
 * Holds the GLSL for projected shadows and planar mirrors and adds both to the shader library
 * under fixed names, from where they are found and compiled like the built-in ones.
 */
#include "engine/render/SurfaceShaders.h"

#include <string>

#include "engine/render/ShaderLibrary.h"

namespace Engine {

namespace {
// The output multiplies the receiver: red 1 gives white and changes nothing, red 0 gives _Color,
// and red 0.25 with a _Color channel of 0.4 gives 0.55.
const char* kShadowFragment = R"(#version 300 es
precision highp float;
in vec4 v_proj;
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
  if (v_proj.w <= 0.0) discard;
  vec3 p = v_proj.xyz / v_proj.w;
  if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0 || p.z < 0.0 || p.z > 1.0) discard;
  float lit = texture(_ShadowTex, p.xy).r;
  fragColor = vec4(mix(_Color.rgb, vec3(1.0), lit), 1.0);
}
)";
const char* kMirrorVertex = R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 _MVP;
out vec4 v_clip;
void main() {
  v_clip = _MVP * vec4(a_position, 1.0);
  gl_Position = v_clip;
}
)";
// Dividing by w gives -1 to 1 across the screen, which becomes UV 0 to 1; the screen's centre
// reads (0.5, 0.5).
const char* kMirrorFragment = R"(#version 300 es
precision highp float;
in vec4 v_clip;
uniform sampler2D _ReflectionTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
  vec2 uv = v_clip.xy / v_clip.w * 0.5 + 0.5;
  fragColor = texture(_ReflectionTex, uv) * _Color;
}
)";
}  // namespace

// The Has checks matter because registering again would drop the compiled programs and note a
// drawing change.
void SurfaceShaders::Register() {
  if (!ShaderLibrary::Has(kProjectorShadow))
    ShaderLibrary::Register({std::string(kProjectorShadow),
                             {{ShaderLibrary::ProjectorVertex(), kShadowFragment, BlendMode::Multiply, false, true}},
                             true});
  if (!ShaderLibrary::Has(kMirrorReflection))
    ShaderLibrary::Register(
        {std::string(kMirrorReflection), {{kMirrorVertex, kMirrorFragment, BlendMode::Opaque, true, true}}, false});
}

}  // namespace Engine
