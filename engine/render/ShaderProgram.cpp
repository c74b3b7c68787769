/*
 * Builds a GL program from two sources and records its active uniforms. The constructor compiles
 * both stages, fixes the attribute slots, links, and then fills the table that Location reads. A
 * failure at any of these stages deletes the GL objects made so far and throws, because the
 * destructor does not run for an object whose constructor threw.
 */
#include "engine/render/ShaderProgram.h"

#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/GlObjects.h"

namespace Engine {

namespace {
// Returns a shader the caller must delete; on failure it is deleted here, after its log has been
// read.
GLuint Compile(const std::string& program, GLenum kind, const std::string& source) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    glDeleteShader(shader);
    throw Error(Log::Format("Shader '{0}': the {1} stage does not compile: {2}", program,
                            kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
  }
  return shader;
}
}  // namespace

ShaderProgram::ShaderProgram(const std::string& name, const std::string& vertexSource,
                             const std::string& fragmentSource) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The vertex shader already exists when the fragment stage fails, and nothing else would free
    // it.
    glDeleteShader(vs);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Bindings take effect at link time, so they must come before glLinkProgram. Fixed slots let one
  // vertex layout serve all programs.
  glBindAttribLocation(program_, kPosition, "a_position");
  glBindAttribLocation(program_, kColor, "a_color");
  glBindAttribLocation(program_, kUV, "a_uv");
  glLinkProgram(program_);
  // GL keeps an attached shader until its program is deleted, so this only gives up our handles.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
    glDeleteProgram(program_);
    throw Error(Log::Format("Shader '{0}' does not link: {1}", name, log));
  }
  // Counted after a successful link, to pair with Deleted in the destructor.
  GlObjects::Created();
  GLint count = 0;
  glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char buffer[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type, buffer);
    std::string uniform(buffer, static_cast<size_t>(length));
    uniforms_[uniform] = {glGetUniformLocation(program_, uniform.c_str()), type};
  }
}

ShaderProgram::~ShaderProgram() {
  if (program_) {
    glDeleteProgram(program_);
    GlObjects::Deleted();
  }
}

// Uniforms the linker dropped as unused also give -1, a location glUniform calls silently ignore.
int ShaderProgram::Location(const std::string& uniform) const {
  auto it = uniforms_.find(uniform);
  return it == uniforms_.end() ? -1 : it->second.location;
}

}  // namespace Engine
