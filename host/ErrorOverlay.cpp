/*
 * Gathers error log entries and shows them on a UI panel over the game. A sink registered with the
 * log for the overlay's lifetime keeps the lines and a version number that rises with every stored
 * error and every clear. Show compares that number with the one it last drew, so an unchanged
 * frame costs a comparison, and the panel is built only once there is an error to show.
 */
#include "host/ErrorOverlay.h"

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace Host {

using namespace Engine;

namespace {
// The cast holds only for objects made by UIRect::CreateObject.
UIRect* Stretch(SceneObject* object, float margin) {
  auto* rect = static_cast<UIRect*>(object->GetTransform());
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetOffsetMin({margin, margin});
  rect->SetOffsetMax({-margin, -margin});
  return rect;
}
}  // namespace

void ErrorOverlay::Sink::Write(const LogEntry& entry) {
  if (entry.level != LogLevel::Error) return;
  // With six lines stored, a seventh error pushes out the oldest.
  if (lines.size() == kMaxLines) lines.erase(lines.begin());
  lines.push_back(Log::Cut(entry.text, kMaxLineLength));
  ++version;
}

ErrorOverlay::ErrorOverlay() : sink_(std::make_shared<Sink>()) { Log::AddSink(sink_); }

ErrorOverlay::~ErrorOverlay() { Log::RemoveSink(sink_); }

void ErrorOverlay::Clear() {
  sink_->lines.clear();
  ++sink_->version;
}

std::string ErrorOverlay::Message() const {
  std::string text;
  for (const auto& line : sink_->lines) text += (text.empty() ? "" : "\n\n") + line;
  return text;
}

void ErrorOverlay::Build() {
  SceneObject* root = UIRect::CreateObject("DevErrorOverlay");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceOverlay);
  canvas->SetSortingOrder(32767);
  SceneObject* back = UIRect::CreateObject("Panel", root->GetTransform());
  Stretch(back, 16);
  back->AddComponent<Image>()->SetColor(Color(0.35f, 0.02f, 0.05f, 0.92f));
  SceneObject* label = UIRect::CreateObject("Message", back->GetTransform());
  Stretch(label, 20);
  Text* text = label->AddComponent<Text>();
  text->SetColor(Color(1, 1, 1, 1));
  text->SetFontSize(22);
  World::Current().DontDestroyOnLoad(*root);
  panel_ = root;
  text_ = text;
}

void ErrorOverlay::Show() {
  // Equal versions are not enough: if the panel is gone while errors remain, it is built again.
  if (shown_ == sink_->version && (panel_.Get() || Empty())) return;
  shown_ = sink_->version;
  if (!panel_.Get()) {
    if (Empty()) return;
    Build();
  }
  if (Text* text = text_.Get()) text->SetText(Message());
  panel_->SetActive(!Empty());
}

}  // namespace Host
