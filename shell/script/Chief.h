#pragma once

#include <exception>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptLog.h"
#include "shell/script/DisplayText.h"

namespace Vestan {

// Calls a callback for the framework so that an error it throws (usually from a script method)
// is logged instead of unwinding the code that raised the event. A none callback does nothing.
class Chief {
 public:
  template <class F>
  static void Invoke(const F& cb) {
    if (!cb) return;
    try {
      cb();
    } catch (const std::exception& e) {
      Fail("Invoke(0) ERROR!", e);
    }
  }

  template <class F, class T>
  static void Invoke(const F& cb, const T& data) {
    if (!cb) return;
    try {
      cb(data);
    } catch (const std::exception& e) {
      Fail(Engine::Log::Format("Invoke(1) ERROR!\n{0}", DisplayText::Of(data)), e);
    }
  }

  template <class F, class T1, class T2>
  static void Invoke(const F& cb, const T1& data1, const T2& data2) {
    if (!cb) return;
    try {
      cb(data1, data2);
    } catch (const std::exception& e) {
      Fail(Engine::Log::Format("Invoke(2) ERROR!\n{0}\n{1}", DisplayText::Of(data1), DisplayText::Of(data2)), e);
    }
  }

  template <class F, class T1, class T2, class T3>
  static void Invoke(const F& cb, const T1& data1, const T2& data2, const T3& data3) {
    if (!cb) return;
    try {
      cb(data1, data2, data3);
    } catch (const std::exception& e) {
      Fail(Engine::Log::Format("Invoke(3) ERROR!\n{0}\n{1}\n{2}", DisplayText::Of(data1), DisplayText::Of(data2),
                               DisplayText::Of(data3)),
           e);
    }
  }

 private:
  static void Fail(const std::string& message, const std::exception& e) {
    Engine::ScriptLog::Error(message);
    auto* scriptError = dynamic_cast<const Engine::ScriptError*>(&e);
    Engine::ScriptLog::Error(scriptError ? scriptError->WithTraceback() : std::string(e.what()));
  }
};

}  // namespace Vestan
