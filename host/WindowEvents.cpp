/*
 * Empties SDL's event queue once per Pump call and translates each event it knows. Pointer events
 * are posted to the engine's input with y turned to count from the bottom, while text and editing
 * keys go straight to the focused field. A window marked lost by LostWindowWatch leads to the same
 * quit as a close request.
 */
#include "host/WindowEvents.h"

#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"
#include "engine/platform/Application.h"
#include "engine/ui/InputField.h"
#include "host/LostWindowWatch.h"

namespace Host {

using namespace Engine;

namespace {
// SDL counts pixels from the top; the engine from the bottom.
Vector2 FromWindow(float x, float y, int height) { return {x, static_cast<float>(height) - y}; }

// The left button and any extra ones count as 0.
int ButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

// The height must be in the units of SDL's mouse coordinates, as y is subtracted from it; the
// width only scales touches.
void WindowEvents::Pump(int width, int height) {
  if (LostWindowWatch::Lost()) Application::Quit();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Made anew for each event, so no id, position or delta carries over from the one before.
    InputEvent event;
    switch (e.type) {
      case SDL_QUIT:
        Application::Quit();
        break;
      case SDL_MOUSEMOTION:
        // SDL can also report a touch as a mouse event under this id. The finger cases below
        // already post the touch, so passing this on would count it twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        event.kind = InputEvent::Kind::MouseMove;
        event.position = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), height);
        Input::Post(event);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
        event.id = ButtonOf(e.button.button);
        event.position = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), height);
        Input::Post(event);
        break;
      case SDL_MOUSEWHEEL: {
        event.kind = InputEvent::Kind::Scroll;
        // A scroll view moves by the delta in its canvas's units: a notch must be a step a
        // person sees, not one unit.
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // One notch up (preciseY 1) gives a delta of 40, or -40 when the direction is flipped.
        event.delta = Vector2{e.wheel.preciseX, e.wheel.preciseY} * (flip * kScrollPerWheelNotch);
        Input::Post(event);
        break;
      }
      // At height 1280, a touch at y 0.25 lies 320 below the top and is posted as 960.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        event.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::TouchDown
                     : e.type == SDL_FINGERUP ? InputEvent::Kind::TouchUp
                                              : InputEvent::Kind::TouchMove;
        event.id = static_cast<int>(e.tfinger.fingerId);
        // Touch positions arrive as fractions of the window.
        event.position = FromWindow(e.tfinger.x * width, e.tfinger.y * height, height);
        Input::Post(event);
        break;
      case SDL_TEXTINPUT:
        // The focus is looked up for each event, since a Return handled earlier in the same loop
        // may have ended it.
        if (InputField* field = InputField::Focused()) field->TypeText(e.text.text);
        break;
      // Backspace and Return arrive as keys, not as text input, so they are handled apart from
      // typing.
      case SDL_KEYDOWN:
        if (InputField* field = InputField::Focused()) {
          if (e.key.keysym.sym == SDLK_BACKSPACE) field->DeleteBackward();
          if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) field->DeactivateInputField();
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace Host
