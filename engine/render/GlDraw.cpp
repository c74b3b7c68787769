/*
 * Turns a DrawCall into GL commands through one vertex array and two streaming buffers shared by
 * every draw. Submit makes sure context and buffers exist, picks the program, sets the fixed
 * state, fills the uniforms by name and type, tells the observer, then uploads the geometry and
 * draws. Nothing is carried over from the previous call's state: blend, depth, culling, masks and
 * stencil are set anew each time. The target is the caller's business and must be bound
 * beforehand.
 */
#include "engine/render/GlDraw.h"

#include <cstddef>

#include "engine/assets/Material.h"
#include "engine/render/Gl.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlObjects.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextureCache.h"

namespace Engine {

namespace {
// lastMainTexture carries the texture name from SetUniforms, which resolves it, to Submit, which
// hands it to the observer.
struct DrawState {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t count = 0;
  GlDraw::Observer observer;
  unsigned lastMainTexture = 0;
};
DrawState& State() {
  // Allocated and never freed, so it can still be used while other static objects are being
  // destroyed at exit.
  static auto* state = new DrawState;
  return *state;
}

// A non-zero vao stands for all three objects, which are created and released together.
void EnsureBuffers() {
  auto& s = State();
  if (s.vao) return;
  glGenVertexArrays(1, &s.vao);
  glGenBuffers(1, &s.vbo);
  glGenBuffers(1, &s.ibo);
  GlObjects::Created(3);
  // The vertex array has to be bound first, since it records the index buffer binding and the
  // attribute layout. Each attribute pointer also captures the vertex buffer bound at that moment,
  // so the layout is set up just once.
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
  glEnableVertexAttribArray(ShaderProgram::kPosition);
  glEnableVertexAttribArray(ShaderProgram::kColor);
  glEnableVertexAttribArray(ShaderProgram::kUV);
  auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
  glVertexAttribPointer(ShaderProgram::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(DrawVertex, position)));
  // Normalised bytes reach the shader as fractions: 255 becomes 1.0 and 51 becomes 0.2.
  glVertexAttribPointer(ShaderProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(DrawVertex, color)));
  glVertexAttribPointer(ShaderProgram::kUV, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
}

unsigned TextureOf(const Material* m, const std::string& name) {
  if (!m) return TextureCache::White();
  if (auto t = m->GetTexture(name)) return TextureCache::Get(*t);
  if (auto r = m->GetRenderTexture(name)) return RenderTarget::Of(*r).ColorTexture();
  return TextureCache::White();
}

// Gives a shader the size of one texel and of the whole texture: 256 by 128 yields (1/256, 1/128,
// 256, 128). The call's own main texture goes before the material's, and without either the size
// counts as 1 by 1. held keeps the material's asset alive while its size is read through the raw
// pointer.
Vector4 TexelSize(const Material* m, const DrawCall& call, const std::string& texture) {
  int w = 1, h = 1;
  const Asset* a = texture == "_MainTex" && call.mainTexture ? call.mainTexture : nullptr;
  std::shared_ptr<Asset> held;
  if (!a && m) {
    if (auto t = m->GetTexture(texture))
      held = t;
    else if (auto r = m->GetRenderTexture(texture))
      held = r;
    a = held.get();
  }
  if (auto* t = dynamic_cast<const Texture2D*>(a)) w = t->width(), h = t->height();
  if (auto* r = dynamic_cast<const RenderTextureDescription*>(a)) w = r->width, h = r->height;
  // Sizes of zero or less become 1, so the divisions below stay finite.
  w = w > 0 ? w : 1;
  h = h > 0 ? h : 1;
  return {1.0f / w, 1.0f / h, static_cast<float>(w), static_cast<float>(h)};
}

void SetUniforms(const ShaderProgram& program, const DrawCall& call) {
  const Material* m = call.material;
  // Unit 0 is reserved for _MainTex; further samplers take units 1, 2 and so on in the order the
  // program lists them.
  int unit = 1;
  // Names with a built-in meaning are tested before the type, so their values come from the draw
  // call or are computed, and a material's float or vector of the same name is not consulted.
  for (const auto& [name, u] : program.uniforms()) {
    if (name == "_MVP") {
      glUniformMatrix4fv(u.location, 1, GL_FALSE, call.mvp.m.data());
    } else if (name == "_MainTex") {
      glActiveTexture(GL_TEXTURE0);
      unsigned t = call.mainTextureName ? call.mainTextureName
                   : call.mainTexture   ? TextureCache::Get(call.mainTexture)
                                        : TextureOf(m, name);
      glBindTexture(GL_TEXTURE_2D, t);
      glUniform1i(u.location, 0);
      State().lastMainTexture = t;
    } else if (name == "_MainTex_ST") {
      Vector4 st = m ? m->mainTextureScaleOffset() : Vector4{1, 1, 0, 0};
      glUniform4f(u.location, st.x, st.y, st.z, st.w);
    } else if (name == "_ClipRect") {
      glUniform4f(u.location, call.clipRect.x, call.clipRect.y, call.clipRect.z, call.clipRect.w);
    } else if (name == "_UseClipRect") {
      // The suffix is 10 characters long, so "_NoiseTex_TexelSize" with its 19 asks for the size
      // of "_NoiseTex".
      glUniform1f(u.location, call.clip ? 1.0f : 0.0f);
    } else if (name.size() > 11 && name.ends_with("_TexelSize")) {
      Vector4 t = TexelSize(m, call, name.substr(0, name.size() - 10));
      glUniform4f(u.location, t.x, t.y, t.z, t.w);
    } else if (u.type == GL_FLOAT) {
      glUniform1f(u.location, m ? m->GetFloat(name) : 0.0f);
    } else if (u.type == GL_FLOAT_VEC4) {
      Vector4 v{};
      // A vector set on the material wins over a colour of the same name. A material with neither
      // leaves zeros, except for the main colour, which is still asked for; with no material the
      // value is white.
      if (m && m->HasVector(name)) {
        v = m->GetVector(name);
      } else if (!m || m->HasColor(name) || name == Material::kColor) {
        Color c = m ? m->GetColor(name) : Color::white();
        v = {c.r, c.g, c.b, c.a};
      }
      glUniform4f(u.location, v.x, v.y, v.z, v.w);
    } else if (u.type == GL_FLOAT_MAT4) {
      Matrix4x4 mat = m ? m->GetMatrix(name) : Matrix4x4::identity();
      glUniformMatrix4fv(u.location, 1, GL_FALSE, mat.m.data());
    } else if (u.type == GL_SAMPLER_2D) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, TextureOf(m, name));
      glUniform1i(u.location, unit);
      ++unit;
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void SetState(const ShaderPassDefinition& pass, const DrawCall& call) {
  if (pass.blend == BlendMode::Alpha) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage builds up in the target: source 0.5 over 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75. Using the colour factors for it would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else if (pass.blend == BlendMode::Multiply) {
    glEnable(GL_BLEND);
    // Colour becomes source times destination, so 0.5 over 0.8 gives 0.4, while the target's alpha
    // is kept.
    glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
  if (pass.depthTest && call.depth) {
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a later pass over the same geometry is not rejected by the depth the
    // earlier one wrote.
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(pass.depthWrite && call.depth ? GL_TRUE : GL_FALSE);
  if (call.cullBack) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  GLboolean c = call.colorWrite ? GL_TRUE : GL_FALSE;
  glColorMask(c, c, c, c);
  switch (call.stencil) {
    case StencilMode::Off:
      glDisable(GL_STENCIL_TEST);
      break;
    case StencilMode::Test:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, call.stencilRef, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
    case StencilMode::Increment:
      // Only where every mask above already holds.
      glEnable(GL_STENCIL_TEST);
      // With stencilRef 1 the mask draws where the buffer holds 0 and raises it to 1; a nested
      // mask with stencilRef 2 passes only where it finds 1. Decrement compares with stencilRef
      // itself and so takes the same step back.
      glStencilFunc(GL_EQUAL, call.stencilRef - 1, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      break;
    case StencilMode::Decrement:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, call.stencilRef, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      break;
  }
}
}  // namespace

void GlDraw::Submit(const DrawCall& call) {
  if (!call.shader || call.vertices.empty() || call.indices.empty()) return;
  GlContext::Ensure();
  EnsureBuffers();
  auto& s = State();
  // Passes out of range are clamped: for a shader with 3 passes, -1 becomes 0 and 7 becomes 2.
  int pass = call.pass < 0 ? 0 : call.pass;
  if (pass >= static_cast<int>(call.shader->passes.size())) pass = static_cast<int>(call.shader->passes.size()) - 1;
  ShaderProgram& program = ShaderLibrary::Program(*call.shader, pass);
  glUseProgram(program.name());
  SetState(call.shader->passes[static_cast<size_t>(pass)], call);
  // Cleared first, so a shader without _MainTex reports 0 to the observer and not the texture of
  // an earlier draw.
  s.lastMainTexture = 0;
  SetUniforms(program, call);
  if (s.observer) s.observer(call, s.lastMainTexture);
  glBindVertexArray(s.vao);
  // The vertex array does not hold the GL_ARRAY_BUFFER binding, so the upload needs it bound
  // explicitly; the index buffer comes back with the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertices.size_bytes()), call.vertices.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.indices.size_bytes()), call.indices.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(call.indices.size()), GL_UNSIGNED_INT, nullptr);
  ++s.count;
  // Masks also limit glClear, so they are opened again for a clear that follows a draw with colour
  // or depth writes off.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
}

uint64_t GlDraw::Count() { return State().count; }

void GlDraw::SetObserver(Observer observer) { State().observer = std::move(observer); }

// Needs the context to be current if buffers exist. Resetting the names to 0 lets the next Submit
// create them afresh.
void GlDraw::Release() {
  auto& s = State();
  if (!s.vao) return;
  glDeleteVertexArrays(1, &s.vao);
  glDeleteBuffers(1, &s.vbo);
  glDeleteBuffers(1, &s.ibo);
  GlObjects::Deleted(3);
  s.vao = s.vbo = s.ibo = 0;
}

}  // namespace Engine
