/*
 * Registers views, triggers, controllers and the video player with a script domain. Install runs
 * four helpers that describe the types through ClassBuilder chains, with small lambdas where the
 * script's arguments differ from the C++ signature. Optional texts for views and triggers become
 * "" before the call goes on. Controllers cross as shared_ptr handles, and script changes to their
 * fields or state first pass through ChargedHandle with the old and new byte counts. The Game
 * bridge has to be bound before Install runs, or its view methods are left out.
 */
#include "shell/views/ViewBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/HeldBytes.h"
#include "engine/render/Camera.h"
#include "engine/script/ChargedHandle.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/LuaValue.h"
#include "engine/script/SceneBindings.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"
#include "engine/video/VideoPlayer.h"
#include "shell/script/Game.h"
#include "shell/script/ScriptEnum.h"
#include "shell/script/ScriptFields.h"
#include "shell/views/ControlledObject.h"
#include "shell/views/Controller.h"
#include "shell/views/ControllerScriptValue.h"
#include "shell/views/ExitType.h"
#include "shell/views/Trigger.h"
#include "shell/views/VideoTrigger.h"
#include "shell/views/View.h"

namespace Vestan {

namespace {

using Engine::ClassBuilder;
using Engine::PointerEventData;
using Text = std::optional<std::string>;
using ControllerHandle = std::shared_ptr<Support::Controller>;

// Pointer events cross as copies: what the script reads of the last event, or builds to
// simulate input.
void BindPointerEventData(Engine::ScriptDomain& domain) {
  // A domain that already knows the type keeps its binding, so the class is described here at most
  // once per domain.
  if (domain.Bindings().Find(typeid(PointerEventData))) return;
  // An event built by the script is tied to the event system that is current at that moment, not
  // to the one current when the binding was made.
  ClassBuilder<PointerEventData>(domain, "Engine.PointerEventData")
      .Constructor([] { return PointerEventData(Engine::EventSystem::current()); })
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("button", &PointerEventData::button)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("clickCount", &PointerEventData::clickCount)
      .Field("dragging", &PointerEventData::dragging)
      .Field("pointerEnter", &PointerEventData::pointerEnter)
      .Field("pointerPress", &PointerEventData::pointerPress)
      .Field("pointerDrag", &PointerEventData::pointerDrag);
}

// Visitor handed to Support::Controller::Fields: for each name and member pointer it receives, it
// adds a script property to builder. A field added to Fields thus reaches the script without a
// change here. It keeps a reference, so the builder must outlive it.
struct ControllerFields {
  ClassBuilder<ControllerHandle>& builder;
  template <class M>
  void operator()(std::string_view name, M Support::Controller::*member) {
    // The getter returns a reference into the shared controller, so reading copies nothing at this
    // point. The setter owns its description as a string, which keeps what.c_str() valid on each
    // later call; a field named "x" is described as "the field 'x'".
    builder.Property(
        std::string(name), [member](const ControllerHandle& c) -> const M& { return (*c).*member; },
        [member, what = "the field '" + std::string(name) + "'"](ControllerHandle& c, const M& value) {
          // Has to come before the assignment: the first size is read from the value still stored
          // in the controller, which the next statement overwrites.
          Engine::ChargedHandle::Change(c, Engine::HeldBytes<M>::Of((*c).*member), Engine::HeldBytes<M>::Of(value),
                                        what.c_str());
          (*c).*member = value;
        });
  }
};

// Binds ControlledObject as a component, but Controller through its shared_ptr. The handle the
// script gets from View::GetController therefore shares ownership of the controller with the
// view's own list, and a change through it is seen by both.
void BindControllers(Engine::ScriptDomain& domain) {
  ClassBuilder<Support::ControlledObject>(domain, "Vestan.Support.ControlledObject")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("OnStateChanged", [](Support::ControlledObject& o, const Text& state) { o.OnStateChanged(state); });

  ClassBuilder<ControllerHandle> controller(domain, "Vestan.Support.Controller");
  ControllerFields fields{controller};
  Support::Controller::Fields(fields);
  controller
      .Constructor([] {
        auto made = std::make_shared<Support::Controller>();
        // Counts the object itself plus the characters of its initial name. It is worked out
        // before made is moved into the handle, since the move leaves made null.
        size_t bytes = sizeof(Support::Controller) + made->name.size();
        return Engine::ChargedHandle::Make(std::move(made), bytes, "a controller");
      })
      .Method("GetState", [](ControllerHandle& c) { return c->GetState(); })
      .Method("SetState",
              [](ControllerHandle& c, const Text& state) {
                // Both sizes are taken before SetState runs, so the first one is that of the state
                // held until now. An empty optional is a possible state and is passed on as it is,
                // not turned into "".
                Engine::ChargedHandle::Change(c, Engine::HeldBytes<Text>::Of(c->_state), Engine::HeldBytes<Text>::Of(state),
                                              "a state");
                c->SetState(state);
              })
      .Method("OnStateChanged", [](ControllerHandle& c) { c->OnStateChanged(); })
      .Method("Play", [](ControllerHandle& c) { c->Play(); })
      .Method("ShowAll", [](ControllerHandle& c) { c->ShowAll(); });
}

// Binds the two enumerations, the View component and the bridge's view methods. StartView and
// CloseView are added to Game only when the domain already has a binding for it; otherwise they
// are skipped without a message. Both swap the roles of their arguments: the script calls the
// bridge with a view, and the view announces itself to that bridge.
void BindView(Engine::ScriptDomain& domain) {
  BindScriptEnum<ViewType>(
      domain, "Vestan.ViewType",
      {{"Normal", ViewType::Normal}, {"Bind", ViewType::Bind}, {"ItemRenderer", ViewType::ItemRenderer}});
  BindScriptEnum<State::ExitType>(domain, "Vestan.State.ExitType",
                                  {{"DoNothing", State::ExitType::DoNothing},
                                   {"DisableAnimator", State::ExitType::DisableAnimator},
                                   {"DestoryGameObject", State::ExitType::DestoryGameObject}});

  ClassBuilder<View>(domain, "Vestan.View")
      .Base<Engine::Behaviour>()
      .Fields()
      .Event("handleTrigger", &View::handleTrigger)
      .Method("Trigger", [](View& v, Engine::SceneObject* sender, const std::string& type,
                            const Text& data) { v.Trigger(sender, type, data.value_or("")); })
      .Method("SetViewCamera", [](View& v, Engine::Camera* camera, int distance) { v.SetViewCamera(camera, distance); })
      .Method("GetViewObject", [](View& v, const Text& name) { return v.GetViewObject(name.value_or("")); })
      // The script names the component type as documents do ("Vestan.UI.Button", "Text").
      .Method("GetViewComponent",
              [owner = &domain](View& v, const Text& name, const std::string& typeName) -> Engine::Component* {
                // The C++ template needs the component type at compile time, while the script
                // gives it as text, so the search goes through SceneBindings. The lambda keeps the
                // domain's address, so the domain must outlive the bound method. The object passed
                // on is null when the view has none of that name.
                return Engine::SceneBindings::FindComponent(*owner, v.GetViewObject(name.value_or("")), typeName);
              })
      .Method("GetController", [](View& v, const Text& name) { return v.GetController(name.value_or("")); })
      .Method("PlayAnimatorState",
              [](View& v, const std::string& name, int layerIndex) { return v.PlayAnimatorState(name, layerIndex); })
      .Method("Exit", &View::Exit)
      .Method("Dispose", &View::Dispose)
      .Method("IsDestroyed", &View::IsDestroyed);

  // The bridge announces a view by its component.
  if (domain.Bindings().Find(typeid(Game)))
    ClassBuilder<Game>(domain)
        .Method("StartView", [](Game& g, View& v) { v.AnnounceStart(g); })
        .Method("CloseView", [](Game& g, View& v) { v.AnnounceClose(g); });
}

// Binds Trigger before VideoTrigger, which names it as its base. TriggerEvent is registered three
// times, with no, one and two arguments. The static fields are bound by address to class-wide
// values, so they belong to no single trigger.
void BindTrigger(Engine::ScriptDomain& domain) {
  BindScriptEnum<TriggerType>(domain, "Vestan.TriggerType",
                              {{"OnClick", TriggerType::OnClick},
                               {"OnChanged", TriggerType::OnChanged},
                               {"OnEvent", TriggerType::OnEvent},
                               {"OnLongPress", TriggerType::OnLongPress},
                               {"EventSystems", TriggerType::EventSystems}});

  ClassBuilder<Trigger> trigger(domain, "Vestan.Trigger");
  trigger.Base<Engine::Behaviour>();
  BindScriptFields(trigger)
      .Property("CurrentPointerEventData", [](const Trigger& t) { return t.CurrentPointerEventData; })
      .StaticField("defaultSoundSource", &Trigger::defaultSoundSource)
      .StaticField("defaultSound", &Trigger::defaultSound)
      .StaticField("pressInterval", &Trigger::pressInterval)
      .StaticField("pressContinuedInterval", &Trigger::pressContinuedInterval)
      .Method("TriggerEvent", [](Trigger& t) { t.TriggerEvent(); })
      // One argument: a trigger type (a number) or new data (a text).
      .Method("TriggerEvent",
              [](Trigger& t, const Engine::LuaValue& typeOrData) {
                // Tests the actual Lua type, so a text of digits counts as data: TriggerEvent("3")
                // passes the text "3", while TriggerEvent(3) passes OnLongPress. A value of
                // another type also takes the second branch and is read as a trigger type.
                if (typeOrData.Type() == LUA_TSTRING)
                  t.TriggerEvent(typeOrData.As<std::string>());
                else
                  t.TriggerEvent(typeOrData.As<TriggerType>());
              })
      .Method("TriggerEvent",
              [](Trigger& t, TriggerType type, const Text& data) { t.TriggerEvent(type, data.value_or("")); })
      .Method("OnPointerClick", &Trigger::OnPointerClick)
      .Method("OnPointerDown", &Trigger::OnPointerDown)
      .Method("OnPointerUp", &Trigger::OnPointerUp)
      .Method("OnBeginDrag", &Trigger::OnBeginDrag)
      .Method("OnDrag", &Trigger::OnDrag)
      .Method("OnEndDrag", &Trigger::OnEndDrag);

  // What a video trigger's player shows: a raw image takes its texture.
  using Engine::VideoPlayer;
  // Each property has a getter alone: the script can watch the player's progress here but starts
  // and stops videos through VideoTrigger.
  ClassBuilder<VideoPlayer>(domain, "Engine.VideoPlayer")
      .Base<Engine::Behaviour>()
      .Property("texture", [](const VideoPlayer& p) { return p.texture(); })
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("frame", &VideoPlayer::frame)
      .Property("frameCount", &VideoPlayer::frameCount)
      .Property("frameRate", &VideoPlayer::frameRate)
      .Property("width", &VideoPlayer::width)
      .Property("height", &VideoPlayer::height);

  using Support::VideoTrigger;
  // Play and Stop are static because the script names a video, not a trigger. The three properties
  // are public members in C++ but get no setter here, so the script cannot upset the trigger's own
  // record of what is playing. video yields the player itself rather than the Ref around it.
  ClassBuilder<VideoTrigger>(domain, "Vestan.Support.VideoTrigger")
      .Base<Trigger>()
      .StaticField("defaultObjectName", &VideoTrigger::defaultObjectName)
      .StaticMethod("Play", [](const std::string& name, float speed) { VideoTrigger::Play(name, speed); })
      .StaticMethod("Stop", [] { VideoTrigger::Stop(); })
      .Property("isPlaying", [](const VideoTrigger& t) { return t.isPlaying; })
      .Property("frameCount", [](const VideoTrigger& t) { return t.frameCount; })
      .Property("video", [](const VideoTrigger& t) { return t.video.Get(); });
}

}  // namespace

// Types come before those whose methods mention them: pointer event data before the triggers that
// take and return it, controllers before the views that hand them out.
void ViewBindings::Install(Engine::ScriptDomain& domain) {
  BindPointerEventData(domain);
  BindControllers(domain);
  BindView(domain);
  BindTrigger(domain);
}

}  // namespace Vestan
