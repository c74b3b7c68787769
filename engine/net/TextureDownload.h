#pragma once

#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/AsyncOperation.h"
#include "engine/net/WebRequest.h"

namespace Engine {

// The simple picture download: a GET of a web address, a file address or a plain path whose
// body decodes (PNG or JPEG) into a texture. It has no time-out. Like any web request it moves
// on in the frame loop; a routine waits on it with co_await.
class TextureDownload : public AsyncOperation {
 public:
  explicit TextureDownload(std::string url);

  // The downloaded bytes count against the account while held (see WebRequest::ChargeTo).
  void ChargeTo(std::shared_ptr<MemoryAccount> account) { request_.ChargeTo(std::move(account)); }
  // Starts the transfer; throws Engine::Error when called twice.
  void Send();

  bool IsDone() const override { return request_.IsDone(); }
  float GetProgress() const override { return request_.GetProgress(); }

  // Empty unless it failed: the transfer's error, the HTTP status line, or why the body is not
  // a picture. Meaningful once done.
  const std::string& GetError() const;
  // The decoded picture, named after the address; none before it is done and when it failed.
  std::shared_ptr<Texture2D> GetTexture() const;
  // The address as sent.
  const std::string& GetUrl() const { return request_.GetUrl(); }

 private:
  // Decodes once, on the first look after the transfer ended.
  void Finish() const;

  WebRequest request_;
  mutable bool finished_ = false;
  mutable std::string error_;
  mutable std::shared_ptr<Texture2D> texture_;
};

}  // namespace Engine
