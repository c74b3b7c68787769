#pragma once

#include <chrono>

namespace Engine {

// Where frame deltas come from. Tests and headless runs step a manual clock; live runs read
// the system clock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the previous call (the first call: since construction).
  virtual double Advance() = 0;
  // Seconds since the clock began.
  virtual double Realtime() const = 0;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double step = 1.0 / 60.0) : step_(step) {}
  double Advance() override {
    elapsed_ += step_;
    return step_;
  }
  double Realtime() const override { return elapsed_; }
  double Step() const { return step_; }
  void SetStep(double step) { step_ = step; }

 private:
  double step_;
  double elapsed_ = 0;
};

class SystemClock : public Clock {
 public:
  SystemClock() : start_(Now()), last_(start_) {}
  double Advance() override {
    auto now = Now();
    double d = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return d;
  }
  double Realtime() const override { return std::chrono::duration<double>(Now() - start_).count(); }

 private:
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace Engine
