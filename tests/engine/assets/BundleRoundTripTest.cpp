#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

using namespace Engine;

TEST(BundleWriter, WritesAtTheStreamOffsetAndOpensThere) {
  Testing::TempDir dir;
  BundleWriter writer("app/configs");
  writer.Add("Assets/App/Configs/A.json", AssetKind::Text, std::string_view("{\"a\":1}"));
  writer.Add("assets/app/configs/b.txt", AssetKind::Text, std::string_view("bee"));
  auto path = dir / "pack.bin";
  uint64_t written;
  {
    std::ofstream out(path, std::ios::binary);
    out << "0123456789";
    written = writer.WriteTo(out);
    out << "trailer";
  }
  EXPECT_EQ(written, writer.Size());
  EXPECT_EQ(written, writer.ToBytes().size());

  auto bundle = AssetBundle::LoadFromFile(path, 10);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetName(), "app/configs");
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/app/configs/a.json", "assets/app/configs/b.txt"}));
  auto bytes = bundle->LoadAssetBytes("ASSETS/app/configs/b.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "bee");
  auto text = bundle->LoadAsset<TextAsset>("assets/app/configs/a.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "{\"a\":1}");
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("assets/app/configs/a.json"), text);
}

TEST(BundleWriter, RefusesNamesEqualInLowerCase) {
  BundleWriter writer("b");
  writer.Add("Assets/X.txt", AssetKind::Text, std::string_view("1"));
  EXPECT_THROW(writer.Add("assets/x.TXT", AssetKind::Text, std::string_view("2")), BundleWriteError);
}
