#include "engine/assets/AssetDecoder.h"

#include "engine/assets/TextAsset.h"

namespace Engine {

std::shared_ptr<Asset> AssetDecoder::Decode(AssetKind kind, const std::string& name, std::vector<uint8_t> payload,
                                            const Resolver& resolve, std::string& error) {
  (void)resolve;
  switch (kind) {
    case AssetKind::Text:
      return std::make_shared<TextAsset>(name, std::string(payload.begin(), payload.end()));
    default:
      error = "this kind cannot be decoded yet";
      return nullptr;
  }
}

}  // namespace Engine
