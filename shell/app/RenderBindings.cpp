/*
 * Exposes drawing to the script: rectangles, textures, render textures, materials, cameras and
 * blits. Most entries pass straight to the engine; the constructors do more, checking sizes before
 * anything is allocated, attaching the script's memory account to pixel storage and passing new
 * assets through ScriptAssets::Made. A usual path is to make a render texture, set it as a
 * camera's target or as the active one, render, and read the pixels back into a Texture2D. Render
 * targets travel as shared handles to RenderTextureDescription, named Target here.
 */
#include "shell/app/RenderBindings.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/MemoryAccount.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "shell/core/ScriptAssets.h"

namespace App {

namespace {
using Engine::Asset;
using Engine::Camera;
using Engine::Color;
using Engine::Material;
using Engine::Rect;
using Engine::RenderTexture;
using Engine::RenderTextureDescription;
using Engine::Texture2D;
using Vestan::Core::ScriptAssets;
using Target = std::shared_ptr<RenderTextureDescription>;
}  // namespace

// Registers the classes one after another on the given domain. The memory account is fetched once
// and captured by value in the two constructors that allocate pixels, so it remains valid for
// textures made long after this returns.
void RenderBindings::Install(Engine::ScriptDomain& domain) {
  using Engine::ClassBuilder;

  // Rect is bound by its plain fields and has two constructors, one empty and one taking four
  // floats. It comes first here and is then used by ReadPixels and by the camera's rect property.
  ClassBuilder<Rect>(domain, "Engine.Rect")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);

  // Pixels and targets made here count against the script's memory cap while they live.
  std::shared_ptr<Engine::MemoryAccount> memory = domain.Budget().Memory();

  // GetPixel, SetPixel, Apply and EncodeToPNG go straight to the texture, while ReadPixels is
  // turned around: the script calls it on the texture that receives the pixels, and the engine
  // takes that texture as the first argument of a Graphics call.
  ClassBuilder<Texture2D>(domain, "Engine.Texture2D")
      .Base<Engine::Object>()
      .Constructor([memory](int width, int height) {
        // Runs before the allocation, so a bad size reaches the script as an error instead of
        // becoming a huge or negative request for memory. Zero is accepted: 0 by 10 passes, -1 by
        // 10 is refused.
        if (width < 0 || height < 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize)
          throw Engine::ScriptError(
              Engine::Log::Format("a texture's sides must be 0 to {0} pixels", Texture2D::kMaxSize));
        // The account is given to the constructor, so the pixels can be counted from the start.
        // RGBA32 takes four bytes a pixel, so a 1024 by 1024 texture holds 4,194,304 bytes at its
        // base size.
        auto texture = std::make_shared<Texture2D>(width, height, Engine::TextureFormat::RGBA32, false, memory);
        return ScriptAssets::Made(std::move(texture));
      })
      .Property("width", &Texture2D::width)
      .Property("height", &Texture2D::height)
      .Method("GetPixel", &Texture2D::GetPixel)
      .Method("SetPixel", &Texture2D::SetPixel)
      .Method("Apply", &Texture2D::Apply)
      .Method("ReadPixels",
              [](Texture2D& t, Rect source, int x, int y) { Engine::Graphics::ReadPixels(t, source, x, y); })
      .Method("EncodeToPNG", &Texture2D::EncodeToPNG);

  // The script knows this class as RenderTexture, but the bound C++ type is the description, and
  // width and height are read from its fields. The static "active" property is one setting for the
  // whole engine, not one per texture, so a script that changes it should put the earlier target
  // back.
  ClassBuilder<RenderTextureDescription>(domain, "Engine.RenderTexture")
      .Base<Engine::Object>()
      .Constructor([memory](int width, int height, int depth) {
        // Stricter than the Texture2D check at the low end: a side of 0 is refused here, while 1
        // and 8192 are both accepted.
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
          throw Engine::ScriptError("a render texture's sides must be 1 to 8192 pixels");
        auto texture = std::make_shared<RenderTexture>(width, height, depth);
        // Charged while the pointer still has its concrete type, before the next line hands it out
        // as a description.
        texture->ChargeTo(memory);
        // The cast shares ownership with the original pointer, so the RenderTexture lives as long
        // as the script's handle does.
        return ScriptAssets::Made(std::static_pointer_cast<RenderTextureDescription>(texture));
      })
      .Property("width", [](const RenderTextureDescription& t) { return t.width; })
      .Property("height", [](const RenderTextureDescription& t) { return t.height; })
      .StaticProperty(
          "active", [] { return RenderTexture::active(); }, [](Target t) { RenderTexture::SetActive(std::move(t)); });

  // The script names only a shader, and that one name fills both constructor arguments. Values are
  // then set by property name, and "color" is a shortcut beside the general GetColor and SetColor.
  ClassBuilder<Material>(domain, "Engine.Material")
      .Base<Engine::Object>()
      .Constructor(
          [](const std::string& shader) { return ScriptAssets::Made(std::make_shared<Material>(shader, shader)); })
      .Property(
          "shader", [](const Material& m) { return m.shaderName(); },
          [](Material& m, const std::string& shader) { m.SetShaderName(shader); })
      .Property(
          "color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.SetColor(c); })
      .Method("GetFloat", [](const Material& m, const std::string& name) { return m.GetFloat(name); })
      .Method("SetFloat", [](Material& m, const std::string& name, float value) { m.SetFloat(name, value); })
      .Method("GetColor", [](const Material& m, const std::string& name) { return m.GetColor(name); })
      .Method("SetColor", [](Material& m, const std::string& name, Color c) { m.SetColor(name, c); })
      .Method("SetTexture", [](Material& m, const std::string& name, std::shared_ptr<Texture2D> t) {
        // The texture arrives as a shared handle and is moved on, so the material is given a share
        // in its ownership and not a bare pointer.
        m.SetTexture(name, std::move(t));
      });

  // No constructor is bound: a script reaches a camera that exists on an object, for instance by
  // name through Find. The two matrix resets and ResetReplacementShader undo overrides, so a
  // script that sets a replacement shader for one Render should reset it afterwards.
  ClassBuilder<Camera>(domain, "Engine.Camera")
      .Base<Engine::Behaviour>()
      .Property("depth", &Camera::GetDepth, &Camera::SetDepth)
      .Property("clearFlags", &Camera::GetClearFlags, &Camera::SetClearFlags)
      .Property("backgroundColor", &Camera::GetBackgroundColor, &Camera::SetBackgroundColor)
      .Property("cullingMask", &Camera::GetCullingMask, &Camera::SetCullingMask)
      .Property("orthographic", &Camera::IsOrthographic, &Camera::SetOrthographic)
      .Property("orthographicSize", &Camera::GetOrthographicSize, &Camera::SetOrthographicSize)
      .Property("fieldOfView", &Camera::GetFieldOfView, &Camera::SetFieldOfView)
      .Property("nearClipPlane", &Camera::GetNearClipPlane, &Camera::SetNearClipPlane)
      .Property("farClipPlane", &Camera::GetFarClipPlane, &Camera::SetFarClipPlane)
      .Property("rect", &Camera::GetRect, &Camera::SetRect)
      .Property(
          "targetTexture", [](const Camera& c) { return c.GetTargetTexture(); },
          [](Camera& c, Target t) { c.SetTargetTexture(std::move(t)); })
      .Method("Render", &Camera::Render)
      .Method("SetReplacementShader", [](Camera& c, const std::string& shader) { c.SetReplacementShader(shader); })
      .Method("ResetReplacementShader", &Camera::ResetReplacementShader)
      .Method("ResetWorldToCameraMatrix", &Camera::ResetWorldToCameraMatrix)
      .Method("ResetProjectionMatrix", &Camera::ResetProjectionMatrix)
      .StaticMethod("Find", [](const std::string& name) { return Camera::Find(name); });

  // The three Blit forms differ in their number of arguments: two for a plain copy, three to add a
  // material, four to choose a pass of that material. The source and the material are borrowed as
  // raw pointers for the call, while the destination is a shared handle.
  ClassBuilder<Engine::Graphics>(domain, "Engine.Graphics")
      .StaticMethod("Blit",
                    [](Asset* source, Target destination) { Engine::Graphics::Blit(source, std::move(destination)); })
      .StaticMethod("Blit",
                    [](Asset* source, Target destination, Material* material) {
                      // No pass is given here, so the choice is left to the engine's own
                      // three-argument Blit.
                      Engine::Graphics::Blit(source, std::move(destination), material);
                    })
      .StaticMethod("Blit", [](Asset* source, Target destination, Material* material, int pass) {
        // The pass number goes on exactly as the script gave it, with no range check at this
        // level.
        Engine::Graphics::Blit(source, std::move(destination), material, pass);
      });
}

}  // namespace App
