#pragma once

#include <string>
#include <unordered_map>

namespace Engine {

// One linked GLSL ES program and its active uniforms by name.
class ShaderProgram {
 public:
  struct Uniform {
    int location = -1;
    unsigned type = 0;  // GL_FLOAT, GL_FLOAT_VEC4, GL_FLOAT_MAT4, GL_SAMPLER_2D, ...
  };
  // Vertex attributes every program reads.
  static constexpr int kPosition = 0, kColor = 1, kUV = 2;

  // Throws Engine::Error with the compiler's log when the sources do not build.
  ShaderProgram(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  unsigned name() const { return program_; }
  const std::unordered_map<std::string, Uniform>& uniforms() const { return uniforms_; }
  // -1 when the program has no such uniform.
  int Location(const std::string& uniform) const;

 private:
  unsigned program_ = 0;
  std::unordered_map<std::string, Uniform> uniforms_;
};

}  // namespace Engine
