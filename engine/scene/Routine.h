#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>

#include "engine/core/AsyncOperation.h"

namespace Engine {

struct RoutineState;

// A frame routine: a coroutine started on a behaviour with StartRoutine. It runs at once up to
// its first wait, then resumes on later frames:
//   co_await NextFrame{};        the next frame's routine phase
//   co_await WaitSeconds{1.5};   the first routine phase at least 1.5 s of scaled time later
//   co_await EndOfFrame{};       this frame's end-of-frame phase
//   co_await someOperation;      the first routine phase after the operation reports done
//   co_await OtherRoutine();     runs the other routine to its end first
class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (auto p = h.promise().parent) return p;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine from another routine runs it as a child of the same frame routine.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct OperationAwaiter {
  const AsyncOperation* operation;
  bool await_ready() const noexcept { return operation == nullptr || operation->IsDone(); }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline OperationAwaiter operator co_await(const AsyncOperation& op) { return {&op}; }
// The formatter of this toolchain breaks requires clauses apart.
// clang-format off
template <class T>
  requires std::is_base_of_v<AsyncOperation, T>
OperationAwaiter operator co_await(const std::shared_ptr<T>& op) {
  return {op.get()};
}
template <class T>
  requires std::is_base_of_v<AsyncOperation, T>
OperationAwaiter operator co_await(const std::unique_ptr<T>& op) {
  return {op.get()};
}
// clang-format on

// A handle to a running routine; stopping a finished or stopped routine does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  void Stop();

 private:
  std::weak_ptr<RoutineState> state_;
};

}  // namespace Engine
