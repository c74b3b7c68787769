/*
 * Wraps a GET request and turns its body into a texture lazily. Both getters go through Finish(),
 * which leaves everything alone until the request is done and then settles texture or error once,
 * so the first getter call afterwards pays for the decoding.
 */
#include "engine/net/TextureDownload.h"

namespace Engine {

TextureDownload::TextureDownload(std::string url) : request_("GET", std::move(url)) {}

void TextureDownload::Send() { request_.Send(); }

const std::string& TextureDownload::GetError() const {
  Finish();
  return error_;
}

std::shared_ptr<Texture2D> TextureDownload::GetTexture() const {
  Finish();
  return texture_;
}

void TextureDownload::Finish() const {
  if (finished_ || !request_.IsDone()) return;
  finished_ = true;
  if (request_.IsNetworkError() || request_.IsHttpError()) {
    error_ = request_.GetError();
    return;
  }
  std::string reason;
  texture_ = Texture2D::Decode(request_.GetUrl(), request_.GetData(), reason);
  if (!texture_) error_ = "cannot decode the picture from " + request_.GetUrl() + ": " + reason;
}

}  // namespace Engine
