#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "shell/net/Network.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace Testing {

// What a transfer's callbacks received.
struct Outcome {
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::shared_ptr<Engine::Texture2D>> textures;
  std::vector<std::string> failures;

  Vestan::Network::TextCallback Text() {
    return [this](std::string text) { texts.push_back(std::move(text)); };
  }
  Vestan::Network::BytesCallback Bytes() {
    return [this](std::vector<uint8_t> data) { bytes.push_back(std::move(data)); };
  }
  Vestan::Network::TextureCallback Texture() {
    return [this](std::shared_ptr<Engine::Texture2D> texture) { textures.push_back(std::move(texture)); };
  }
  Vestan::Network::TextCallback Fail() {
    return [this](std::string error) { failures.push_back(std::move(error)); };
  }
  size_t Calls() const { return texts.size() + bytes.size() + textures.size() + failures.size(); }
};

// A loopback server, the shared facade and a log capture; frames run on the manual clock while
// the transfers move on in real time.
class NetworkTest : public testing::Test {
 protected:
  void SetUp() override {
    server.Start();
    network = Vestan::Network::SharedNetwork();
  }

  // Runs frames until the condition holds or the real-time deadline passes.
  static bool RunUntil(const std::function<bool()>& done, double seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Engine::World::Current().Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static bool Finish(const Outcome& outcome, size_t calls = 1) {
    return RunUntil([&] { return outcome.Calls() >= calls; });
  }
  // A few more frames, so that a second callback would have shown.
  static void Settle() { Engine::World::Current().Run(5); }

  static std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

  Engine::ScopedLogCapture log;
  LoopbackHttpServer server;
  TempDir dir;
  Vestan::Network* network = nullptr;
};

}  // namespace Testing
