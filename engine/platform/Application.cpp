/*
 * Holds the run state of the application in one shared ApplicationState and tells the registered
 * listeners about a quit or a change of pause. Quit and SetPaused store the new value first and
 * then run their list through Notify, so a listener that asks for the state sees the new value.
 * Both lists draw their ids from one counter, which lets RemoveListener search both without being
 * told the kind.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/PreferenceStore.h"

namespace Engine {

namespace {
template <class F>
struct Listener {
  Application::ListenerId id;
  F call;
};

struct ApplicationState {
  bool playing = false;
  bool quitRequested = false;
  bool paused = false;
  Application::ListenerId nextId = 1;
  std::vector<Listener<std::function<void()>>> quitListeners;
  std::vector<Listener<std::function<void(bool)>>> pauseListeners;
};
// The first call builds the state and registers a reset that assigns a fresh one: the listeners
// are dropped and ids start at 1 again.
ApplicationState& State() {
  static ApplicationState state;
  static bool registered = ResetRegistry::Add("Application", [] { State() = ApplicationState{}; });
  (void)registered;
  return state;
}

template <class L>
bool Contains(const std::vector<L>& listeners, Application::ListenerId id) {
  return std::any_of(listeners.begin(), listeners.end(), [&](const L& l) { return l.id == id; });
}

// Calls each listener of a copy of the list, skipping those removed meanwhile. A listener that
// throws is logged and the others still hear the news.
template <class L, class... A>
void Notify(std::vector<L> ApplicationState::*list, const char* what, A... args) {
  // Looping over a copy keeps the iteration valid while a listener adds or removes listeners. One
  // added during the round is not in the copy and first hears the next notice.
  auto listeners = State().*list;
  for (auto& listener : listeners) {
    if (!Contains(State().*list, listener.id)) continue;
    try {
      listener.call(args...);
    } catch (const std::exception& e) {
      Log::ErrorFormat("Application: a {0} listener failed: {1}", what, e.what());
    }
  }
}
}  // namespace

bool Application::isPlaying() { return State().playing; }
void Application::SetPlaying(bool playing) { State().playing = playing; }

void Application::Quit() {
  auto& state = State();
  if (state.quitRequested) return;
  // Set before the save and the listeners run, so a listener that calls Quit again returns at the
  // check above instead of starting a second round.
  state.quitRequested = true;
  PreferenceStore::Save();
  Notify(&ApplicationState::quitListeners, "quit");
}

bool Application::quitRequested() { return State().quitRequested; }

Application::ListenerId Application::AddQuitListener(std::function<void()> listener) {
  auto& state = State();
  state.quitListeners.push_back({state.nextId, std::move(listener)});
  return state.nextId++;
}

bool Application::isPaused() { return State().paused; }

void Application::SetPaused(bool paused) {
  auto& state = State();
  if (state.paused == paused) return;
  state.paused = paused;
  Notify(&ApplicationState::pauseListeners, "pause", paused);
}

Application::ListenerId Application::AddPauseListener(std::function<void(bool)> listener) {
  auto& state = State();
  state.pauseListeners.push_back({state.nextId, std::move(listener)});
  return state.nextId++;
}

void Application::RemoveListener(ListenerId id) {
  auto& state = State();
  std::erase_if(state.quitListeners, [&](const auto& l) { return l.id == id; });
  std::erase_if(state.pauseListeners, [&](const auto& l) { return l.id == id; });
}

}  // namespace Engine
