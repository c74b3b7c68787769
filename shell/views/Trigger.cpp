/*
 * Translates pointer callbacks and script calls into named events on a view. The pointer methods
 * filter by the trigger's type, and what remains goes through OnTrigger, which finds the view if
 * asked to, plays the sound and reports the data. A long press runs as a chain of routines, each
 * step starting the next, with isPress, pressCount and caller shared between the press, the steps
 * and the release. Drags set isDrag, which suppresses the click that follows, and are handed to
 * the container found in Start.
 */
#include "shell/views/Trigger.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/script/MistakeLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"
#include "shell/views/View.h"

namespace Vestan {

namespace {
const bool kResetRegistered = Engine::ResetRegistry::Add("Trigger", [] { Trigger::ResetClassState(); });
}

// Repeats the initial values given in the header, so a changed default has to be changed in both
// places.
void Trigger::ResetClassState() {
  (void)kResetRegistered;
  defaultSoundSource = nullptr;
  defaultSound.reset();
  pressInterval = 1.0f;
  pressContinuedInterval = 0.5f;
}

// The search begins at the trigger's own object and moves up through the parents, so the nearest
// match wins.
void Trigger::Start() {
  dragHandler = nullptr;
  for (Engine::Transform* t = GetTransform(); t && !dragHandler; t = t->GetParent())
    for (auto& c : t->GetSceneObject()->Components())
      if (c.get() != this && dynamic_cast<Engine::InitializePotentialDragHandler*>(c.get())) {
        dragHandler = c.get();
        break;
      }
}

void Trigger::FindView() {
  // Cleared first, so the search runs once even if it finds nothing; without a view, later events
  // are dropped.
  autoFindView = false;
  if (Engine::SceneObject* object = GetSceneObject())
    if (View* found = object->GetComponentInParent<View>()) {
      view = found;
      return;
    }
  if (Engine::SceneObject* main = Engine::SceneObject::Find("Main")) view = main->GetComponent<View>();
}

void Trigger::PlaySound() {
  Engine::AudioSource* source = defaultSoundSource.Get();
  const std::shared_ptr<Engine::AudioClip>& clip = sound ? sound : defaultSound;
  if (!source) {
    if (clip)
      Engine::MistakeLog::Warn("trigger sound", "",
                               Engine::Log::Format("[Trigger] '{0}' has a click sound but Trigger.defaultSoundSource "
                                                   "is not set: no click sound plays until it names an AudioSource",
                                                   GetSceneObject()->GetName()));
    return;
  }
  if (clip) source->PlayOneShot(clip);
}

void Trigger::OnTrigger() { OnTrigger(TriggerTypeName(type)); }

void Trigger::OnTrigger(const std::string& eventType) {
  if (!view && autoFindView) FindView();
  View* target = view.Get();
  if (!target) return;
  PlaySound();
  // With data "buy", index 3 reports "buy#3", and index -1 reports plain "buy".
  std::string reported = groupIndex != -1 ? data + "#" + std::to_string(groupIndex) : data;
  target->Trigger(GetSceneObject(), eventType, reported);
}

void Trigger::PassClickToGroup(Engine::PointerEventData& eventData) {
  Engine::Component* receiver = group.Get();
  if (auto* taker = dynamic_cast<Engine::PointerClickHandler*>(receiver)) taker->OnPointerClick(eventData);
}

void Trigger::OnPointerClick(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  // The click that ends a drag is not a click.
  if (isDrag) {
    isDrag = false;
    return;
  }
  // A long-press trigger matches neither case: EndPress has already reported its click on release.
  if (type == TriggerType::EventSystems) {
    OnTrigger("OnPointerClick");
    PassClickToGroup(eventData);
  } else if (type == TriggerType::OnClick) {
    OnTrigger("OnClick");
    PassClickToGroup(eventData);
  }
}

void Trigger::OnPointerDown(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  if (type == TriggerType::EventSystems)
    OnTrigger("OnPointerDown");
  else if (type == TriggerType::OnLongPress)
    StartPress();
}

void Trigger::OnPointerUp(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  if (type == TriggerType::EventSystems)
    OnTrigger("OnPointerUp");
  else if (type == TriggerType::OnLongPress)
    EndPress(eventData);
}

// Forwards one drag callback if the container is still there, is active and implements that
// handler interface; otherwise the callback ends here.
template <class H>
void Trigger::PassDrag(Engine::PointerEventData& eventData, void (H::*method)(Engine::PointerEventData&)) {
  Engine::Component* handler = dragHandler.Get();
  if (!handler || !handler->IsActiveAndEnabled()) return;
  if (auto* taker = dynamic_cast<H*>(handler)) (taker->*method)(eventData);
}

void Trigger::OnBeginDrag(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  isDrag = true;
  if (type == TriggerType::EventSystems) OnTrigger("OnBeginDrag");
  PassDrag(eventData, &Engine::BeginDragHandler::OnBeginDrag);
}

void Trigger::OnDrag(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  if (type == TriggerType::EventSystems) OnTrigger("OnDrag");
  PassDrag(eventData, &Engine::DragHandler::OnDrag);
}

void Trigger::OnEndDrag(Engine::PointerEventData& eventData) {
  CurrentPointerEventData = eventData;
  isDrag = false;
  if (type == TriggerType::EventSystems) OnTrigger("OnEndDrag");
  PassDrag(eventData, &Engine::EndDragHandler::OnEndDrag);
}

// The action is taken by value so that the coroutine owns it across the wait.
Engine::Routine Trigger::DelayCall(std::function<void()> action, float seconds) {
  co_await Engine::WaitSeconds{seconds};
  action();
}

void Trigger::StartPress() {
  pressCount = 0;
  isPress = true;
  isLongPress = false;
  // Stops a step left from an earlier press, so that two chains never run side by side.
  caller.Stop();
  caller = StartRoutine(DelayCall([this] { LongPressStep(); }, pressInterval));
}

// With the default intervals, a press held for 2.2 seconds steps at about 1.0, 1.5 and 2.0 seconds
// and reaches a pressCount of 3.
void Trigger::LongPressStep() {
  if (!isPress) return;
  isLongPress = true;
  // The handle names the routine running this step, so it is dropped before the handler runs,
  // which may itself end the press.
  caller = Engine::RoutineHandle{};
  ++pressCount;
  OnTrigger("OnLongPress");
  // The handler may have switched the trigger off: its routines are gone with it.
  if (IsActiveAndEnabled()) caller = StartRoutine(DelayCall([this] { LongPressStep(); }, pressContinuedInterval));
}

// A release before the first step counts as a click, while one after it reports nothing more to
// the view. The group receives the click in both cases, unless the press became a drag.
void Trigger::EndPress(Engine::PointerEventData& eventData) {
  isPress = false;
  caller.Stop();
  caller = Engine::RoutineHandle{};
  if (isDrag) return;
  if (pressCount == 0) OnTrigger("OnClick");
  PassClickToGroup(eventData);
}

void Trigger::TriggerEvent() { TriggerEvent(type); }

void Trigger::TriggerEvent(const std::string& eventData) {
  data = eventData;
  TriggerEvent(type);
}

void Trigger::TriggerEvent(TriggerType eventType, const std::string& eventData) {
  // The new data stays on the trigger, so later pointer events report it as well.
  data = eventData;
  TriggerEvent(eventType);
}

// OnClick imitates a real click: the object's Button or Toggle is clicked first, then the view and
// the group are told. Other types only report their name; OnLongPress, for example, starts no
// press timing.
void Trigger::TriggerEvent(TriggerType eventType) {
  if (eventType != TriggerType::OnClick) {
    OnTrigger(TriggerTypeName(eventType));
    return;
  }
  Engine::PointerEventData eventData(Engine::EventSystem::current());
  eventData.pointerPress = GetSceneObject();
  if (auto* control = GetComponent<Engine::Selectable>()) {
    if (auto* button = dynamic_cast<Engine::Button*>(control))
      button->OnPointerClick(eventData);
    else if (auto* toggle = dynamic_cast<Engine::Toggle*>(control))
      toggle->OnPointerClick(eventData);
  }
  OnTrigger("OnClick");
  PassClickToGroup(eventData);
}

void Trigger::SetSelected(bool selected) {
  // An unchanged value returns early and leaves the toggle untouched.
  if (selected == _selected) return;
  _selected = selected;
  if (auto* toggle = GetComponent<Engine::Toggle>()) toggle->SetIsOn(selected);
}

}  // namespace Vestan
