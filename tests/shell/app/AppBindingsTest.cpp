/*
 * Drives the update component from a Lua script and then checks from C++ that the fields the
 * script set and the calls it made took effect. The bindings have to be installed before the
 * script runs, and the object has to exist before the script looks it up by name. The retry fails
 * within the script's own run, while the download of the pair finishes over later frames that the
 * test steps itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/app/AppBindings.h"
#include "shell/app/AutoUpdate.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/support/SupportBindings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using App::AutoUpdate;

class AppBindingsTest : public Testing::StoreTest {};

TEST_F(AppBindingsTest, TheScriptReachesTheUpdateFlowAndThePairDownload) {
  Engine::ScriptDomain domain;
  Vestan::Support::SupportBindings::Install(domain);
  App::AppBindings::Install(domain);
  Testing::LoopbackHttpServer server;
  server.Start();
  // The smallest description file: a one-byte key and the text "{".
  uint8_t key[] = {7};
  auto des = Vestan::Core::DescriptionFileCodec().Encode(key, "{");
  server.Answer("/p.pack.des", 200, std::string(des.begin(), des.end()));
  server.Answer("/p.pack", 200, "pack bytes");
  auto* object = Engine::SceneObject::Create("Update");
  auto* update = object->AddComponent<AutoUpdate>();
  auto* errPanel = Engine::SceneObject::Create("Err");
  update->errPanel = errPanel;

  domain.Run(
      "update = Engine.SceneObject.Find('Update'):GetComponent('AutoUpdate')\n"
      "update.nextScene = 'Game'\n"
      "update.maxFileCount = 2\n"
      "hasErrPanel = update.errPanel ~= nil\n"
      "update:OnClickTryAgain()\n"
      "update:DownloadAndSave('" +
          server.Url("/p.pack") +
          "', 'p.pack', 10, nil)\n"
          "sizeAtStart = update.DownloadSize\n"
          "speedAtStart = update.DownloadSpeed\n",
      "test");
  EXPECT_EQ(update->nextScene, "Game");
  EXPECT_EQ(update->maxFileCount, 2);
  EXPECT_TRUE(domain.Run("return hasErrPanel", "probe").As<bool>());
  // Without an update address the retry fails at once and shows the panel again.
  EXPECT_TRUE(log_->Contains("[AssetUpdate] UrlEmpty"));
  EXPECT_TRUE(errPanel->IsActive());
  // The script read both numbers in the same run that started the download, before the test
  // stepped a frame, so nothing had been counted yet.
  EXPECT_EQ(domain.Run("return sizeAtStart", "probe").As<int>(), 0);
  EXPECT_EQ(domain.Run("return speedAtStart", "probe").As<int>(), 0);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!log_->Contains("[AssetUpdate] download complete: p.pack") && std::chrono::steady_clock::now() < deadline) {
    Engine::World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Both files of the pair count: the 10 bytes of the pack text and 3 bytes of encoded description
  // make 13.
  EXPECT_EQ(domain.Run("return update.DownloadSize", "probe").As<int>(), 13) << log_->All();
}

}  // namespace
