#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/math/Color.h"
#include "tests/support/store/StoreFixture.h"

namespace Testing {

// Content written below content/Assets/, packed by the packer into one shipped pack and
// mounted by the content store, as the start-up flow leaves it.
class PackedStoreTest : public StoreTest {
 protected:
  // A file below Assets/ ("App/Arts/hero.png").
  void Write(const std::string& rel, const std::string& bytes);
  // Packs the content into the given bundles (pack.json's "bundles") and starts the store.
  void Mount(const nlohmann::json& bundles);
  // A single-bundle web file the packer wrote for a bundle declared with "web": true.
  std::string WebFile(const std::string& bundleName) const;

  // A PNG picture of one colour.
  static std::string Png(int width, int height, Engine::Color color = Engine::Color::white());
  // A mono 16-bit WAV file at 8 kHz.
  static std::string Wav(int samples);
};

}  // namespace Testing
