#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

namespace Engine {
class Text;
}

namespace Host {

// The errors of the current content on screen: every error line of the log since the last
// Clear, newest last, on a panel over everything (overlay canvas of the highest order, kept
// across scene loads), so a window and a screenshot show what went wrong and where.
class ErrorOverlay {
 public:
  ErrorOverlay();
  ~ErrorOverlay();
  ErrorOverlay(const ErrorOverlay&) = delete;
  ErrorOverlay& operator=(const ErrorOverlay&) = delete;

  void Clear();
  bool Empty() const { return sink_->lines.empty(); }
  // The panel's text: the error lines, each cut to a screenful.
  std::string Message() const;
  // Brings the panel up to date; before a frame is drawn.
  void Show();

  static constexpr size_t kMaxLines = 6;
  static constexpr size_t kMaxLineLength = 1500;

 private:
  struct Sink : Engine::LogSink {
    void Write(const Engine::LogEntry& entry) override;
    std::vector<std::string> lines;
    size_t version = 0;
  };
  void Build();

  std::shared_ptr<Sink> sink_;
  Engine::Ref<Engine::SceneObject> panel_;
  Engine::Ref<Engine::Text> text_;
  size_t shown_ = 0;
};

}  // namespace Host
