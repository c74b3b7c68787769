#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerHandlers.h"
#include "shell/views/TriggerType.h"
#include "shell/views/View.h"

namespace Vestan {

// Turns pointer gestures on a UI element into named events of its view: plain clicks, clicks
// and repeated long presses, every raw pointer event, or only events the script fires. An item
// of a scroll list carries the list as its group: it appends its index to its data and passes
// clicks on to the list. Drags are passed on to the nearest enclosing scroll container, so
// lists stay scrollable through their items.
class Trigger : public Engine::Behaviour,
                public Engine::PointerClickHandler,
                public Engine::PointerDownHandler,
                public Engine::PointerUpHandler,
                public Engine::BeginDragHandler,
                public Engine::DragHandler,
                public Engine::EndDragHandler {
 public:
  static constexpr std::string_view TypeName = "Trigger";
  template <class V>
  static void Fields(V& v) {
    v("view", &Trigger::view);
    v("type", &Trigger::type);
    v("data", &Trigger::data);
    v("sound", &Trigger::sound);
    v("autoFindView", &Trigger::autoFindView);
  }

  // Where trigger sounds play; none keeps every trigger silent.
  static inline Engine::Ref<Engine::AudioSource> defaultSoundSource;
  // The sound of triggers that have none of their own.
  static inline std::shared_ptr<Engine::AudioClip> defaultSound;
  // Seconds held before the first long press, and between the ones after it.
  static inline float pressInterval = 1.0f;
  static inline float pressContinuedInterval = 0.5f;
  static void ResetClassState();

  Engine::Ref<View> view;
  TriggerType type = TriggerType::OnClick;
  // Reported with each event; empty for none.
  std::string data;
  std::shared_ptr<Engine::AudioClip> sound;
  // Look for the view (up the hierarchy, then the object "Main") at the first event.
  bool autoFindView = false;

  // The press of a long-press trigger.
  bool isPress = false;
  bool isLongPress = false;
  int pressCount = 0;
  Engine::RoutineHandle caller;  // the pending long-press step
  bool isDrag = false;
  // The scroll container that takes this trigger's drags; found at start.
  Engine::Ref<Engine::Component> dragHandler;
  // The list this trigger is an item of (a pointer-click taker), and the item's index there.
  Engine::Ref<Engine::Component> group;
  int groupIndex = -1;
  std::optional<Engine::PointerEventData> CurrentPointerEventData;

  // The script's own events: the trigger's type, or another, optionally with new data.
  void TriggerEvent();
  void TriggerEvent(TriggerType eventType);
  void TriggerEvent(TriggerType eventType, const std::string& eventData);
  void TriggerEvent(const std::string& eventData);

  // Shown on the object's toggle, if it has one; set by the scroll list.
  bool IsSelected() const { return _selected; }
  void SetSelected(bool selected);

  // Reports the trigger's type as an event, or the given event, to the view.
  virtual void OnTrigger();
  virtual void OnTrigger(const std::string& eventType);

  void OnPointerClick(Engine::PointerEventData& eventData) override;
  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnBeginDrag(Engine::PointerEventData& eventData) override;
  void OnDrag(Engine::PointerEventData& eventData) override;
  void OnEndDrag(Engine::PointerEventData& eventData) override;

  void Start() override;

 protected:
  // Runs the action once after that many seconds of scaled game time.
  Engine::Routine DelayCall(std::function<void()> action, float seconds);

 private:
  void FindView();
  void PlaySound();
  void PassClickToGroup(Engine::PointerEventData& eventData);
  void StartPress();
  void LongPressStep();
  void EndPress(Engine::PointerEventData& eventData);
  template <class H>
  void PassDrag(Engine::PointerEventData& eventData, void (H::*method)(Engine::PointerEventData&));

  bool _selected = false;
};

}  // namespace Vestan
