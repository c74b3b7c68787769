/*
 * Makes the presentation components usable from a script domain under their "Vestan.Support"
 * names. Install runs the four binders in turn, then passes the same domain to SurfaceBindings for
 * the helpers that draw through cameras. The components get Engine::Behaviour as their base, and
 * most then take their fields through BindScriptFields and add methods and properties by hand.
 * SiblingLayer, MobileAdaptation and the low-end types list their members one by one instead, so a
 * new member there stays out of reach until it is named here.
 */
#include "shell/support/PresentationBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/script/ClassBuilder.h"
#include "engine/tween/TweenCallbacks.h"
#include "engine/tween/TweenHandle.h"
#include "shell/script/ScriptEnum.h"
#include "shell/script/ScriptFields.h"
#include "shell/support/Billboard.h"
#include "shell/support/MaterialSetter.h"
#include "shell/support/MobileAdaptation.h"
#include "shell/support/MobileInput.h"
#include "shell/support/MobileLowEnd.h"
#include "shell/support/Moving2D.h"
#include "shell/support/Moving3D.h"
#include "shell/support/MovingLayer.h"
#include "shell/support/Point2D.h"
#include "shell/support/SiblingLayer.h"
#include "shell/support/SurfaceBindings.h"

namespace Vestan::Support {

namespace {
// Turns a handle that tests false into an empty optional, so the script receives no tween at all
// instead of a handle to nothing. Moving3D's DOMoveX and DOMoveY go through it, which lets a
// script tell a started animation from a call that had nothing to run.
std::optional<Engine::TweenHandle> Running(Engine::TweenHandle tween) {
  if (!tween) return std::nullopt;
  return tween;
}

// Reading material hands out a shared handle, so the material lives on while the script holds it;
// writing moves the script's handle into the component. TweenValue is bound twice so that it can
// be called with or without a completion callback. Both lambdas return nothing, so the script
// cannot get hold of the tween through them.
void BindMaterialSetter(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<MaterialSetter> setter(domain, "Vestan.Support.MaterialSetter");
  setter.Base<Engine::Behaviour>();
  BindScriptFields(setter)
      .Property(
          "material", [](const MaterialSetter& s) { return s.material; },
          [](MaterialSetter& s, std::shared_ptr<Engine::Material> m) { s.material = std::move(m); })
      .Method("GetCopyMaterial", &MaterialSetter::GetCopyMaterial)
      .Method("GetValue", &MaterialSetter::GetValue)
      .Method("SetValue", &MaterialSetter::SetValue)
      .Method("UpdateValue", &MaterialSetter::UpdateValue)
      .Method("TweenValue",
              [](MaterialSetter& s, float start, float end, float duration) { s.TweenValue(start, end, duration); })
      .Method("TweenValue",
              [](MaterialSetter& s, float start, float end, float duration, Engine::TweenCallback onComplate) {
                s.TweenValue(start, end, duration, std::move(onComplate));
              });
}

// Animating an angle again ends the tween running on it; a jump (no duration) gives none.
void BindMotion(Engine::ScriptDomain& domain) {
  // Moving2D gives the script its fields and no methods: a script can adjust it but not call into
  // it.
  Engine::ClassBuilder<Moving2D> moving2d(domain, "Vestan.Support.Moving2D");
  moving2d.Base<Engine::Behaviour>();
  BindScriptFields(moving2d);

  Engine::ClassBuilder<Moving3D> moving3d(domain, "Vestan.Support.Moving3D");
  moving3d.Base<Engine::Behaviour>();
  BindScriptFields(moving3d)
      .Method("GetX", &Moving3D::GetX)
      .Method("GetY", &Moving3D::GetY)
      .Method("SetX", &Moving3D::SetX)
      .Method("SetY", &Moving3D::SetY)
      .Method("DOMoveX", [](Moving3D& m, float x, float duration) { return Running(m.DOMoveX(x, duration)); })
      .Method("DOMoveY", [](Moving3D& m, float y, float duration) { return Running(m.DOMoveY(y, duration)); })
      .Method("InputAxis", &Moving3D::InputAxis)
      .Method("UpdateInput", &Moving3D::UpdateInput)
      .Method("AfterChanged", &Moving3D::AfterChanged);
}

// The two GenerateNodes overloads go through lambdas because a bare &SiblingLayer::GenerateNodes
// would be ambiguous; SortNodes has one form and binds directly. SiblingLayer does not use
// BindScriptFields, since its Fields function lists values, the very records that are to stay
// hidden. DistanceToScreen is bound with a getter alone, so a script can read it but not assign
// it.
void BindLayering(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<MovingLayer> layer(domain, "Vestan.Support.MovingLayer");
  layer.Base<Engine::Behaviour>();
  BindScriptFields(layer)
      .StaticField("defaultObjectName", &MovingLayer::defaultObjectName)
      .Method("SetTarget", &MovingLayer::SetTarget);

  Engine::ClassBuilder<Point2D> point(domain, "Vestan.Support.Point2D");
  point.Base<Engine::Behaviour>();
  BindScriptFields(point).Property("DistanceToScreen", &Point2D::DistanceToScreen);

  Engine::ClassBuilder<Billboard> billboard(domain, "Vestan.Support.Billboard");
  billboard.Base<Engine::Behaviour>();
  BindScriptFields(billboard).Method("LookAt", &Billboard::LookAt);

  // The sort records stay inside the component.
  Engine::ClassBuilder<SiblingLayer>(domain, "Vestan.Support.SiblingLayer")
      .Base<Engine::Behaviour>()
      .Method("GenerateNodes", [](SiblingLayer& s) { s.GenerateNodes(); })
      .Method("GenerateNodes", [](SiblingLayer& s, Engine::Transform* target) { s.GenerateNodes(target); })
      .Method("SortNodes", &SiblingLayer::SortNodes);
}

// The static members belong to the class and not to one object: a script that sets enable changes
// it for every component of that class at once.
void BindDeviceFitting(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<MobileAdaptation>(domain, "Vestan.Support.MobileAdaptation")
      .Base<Engine::Behaviour>()
      .StaticMethod("Compute", &MobileAdaptation::Compute)
      .StaticField("enable", &MobileAdaptation::enable)
      .StaticField("offsetMin", &MobileAdaptation::offsetMin)
      .StaticField("offsetMax", &MobileAdaptation::offsetMax);

  // The enumerators are listed by name, so a value added to MobileLowFitType has no name in the
  // script until it is added here as well.
  BindScriptEnum<MobileLowFitType>(domain, "Vestan.Support.MobileLowFitType",
                                   {{"replaceMaterial", MobileLowFitType::replaceMaterial},
                                    {"disableBehaviour", MobileLowFitType::disableBehaviour}});
  // A fit crosses as a copy: the script reads the list, changes it and sets it back.
  Engine::ClassBuilder<MobileLowFit>(domain, "Vestan.Support.MobileLowFit")
      .Constructor([] { return MobileLowFit{}; })
      .Field("type", &MobileLowFit::type)
      .Field("target", &MobileLowFit::target)
      .Property(
          "value", [](const MobileLowFit& f) { return f.value; },
          [](MobileLowFit& f, std::shared_ptr<Engine::Asset> a) { f.value = std::move(a); })
      .Property(
          "copy", [](const MobileLowFit& f) { return f.copy; },
          [](MobileLowFit& f, std::shared_ptr<Engine::Asset> a) { f.copy = std::move(a); })
      .Method("GetTarget", [](MobileLowFit& f, Engine::SceneObject* owner) { return f.GetTarget(owner); });

  Engine::ClassBuilder<MobileLowEnd>(domain, "Vestan.Support.MobileLowEnd")
      .Base<Engine::Behaviour>()
      .StaticField("enable", &MobileLowEnd::enable)
      .Field("fits", &MobileLowEnd::fits);

  Engine::ClassBuilder<MobileInput> input(domain, "Vestan.Support.MobileInput");
  input.Base<Engine::Behaviour>();
  BindScriptFields(input);
}
}  // namespace

void PresentationBindings::Install(Engine::ScriptDomain& domain) {
  BindMaterialSetter(domain);
  BindMotion(domain);
  BindLayering(domain);
  BindDeviceFitting(domain);
  SurfaceBindings::Install(domain);
}

}  // namespace Vestan::Support
