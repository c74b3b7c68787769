#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/assets/Asset.h"

namespace Engine {

// An object template as its parsed document; the scene's document reader instantiates it.
class ObjectTemplate : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::ObjectTemplate;
  ObjectTemplate(std::string name, nlohmann::json document) : Asset(std::move(name)), document_(std::move(document)) {}
  AssetKind Kind() const override { return kKind; }

  const nlohmann::json& document() const { return document_; }

 protected:
  void ReleaseData() override { document_ = nlohmann::json(); }

 private:
  nlohmann::json document_;
};

}  // namespace Engine
