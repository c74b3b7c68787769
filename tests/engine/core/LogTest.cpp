/*
 * Checks the positional formatting and capturing of log texts, and that a Ref notices when its
 * object is destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

using namespace Engine;

TEST(Log, FormatsPositionalPlaceholdersAndKeepsBadPatterns) {
  EXPECT_EQ(Log::Format("[AssetBundleLoader] {0} -> {1}", "a", 3), "[AssetBundleLoader] a -> 3");
  EXPECT_EQ(Log::Format("{1}{0}", "x", "y"), "yx");
  EXPECT_EQ(Log::Format("no args {0}"), "no args {0}");
  // Index 2 has no argument when only one is given, so the placeholder stays as written instead of
  // failing.
  EXPECT_EQ(Log::Format("{2}", 1), "{2}");
}

TEST(Log, CaptureSinkSeesLevels) {
  ScopedLogCapture log;
  Log::Info("hello");
  Log::WarningFormat("w {0}", 1);
  Log::Error("bad");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "w 1"));
  EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST(Ref, ReadsAsNoneAfterDestruction) {
  auto obj = std::make_unique<Object>("x");
  Ref<Object> ref(obj.get());
  Ref<Object> copy = ref;
  EXPECT_TRUE(ref);
  EXPECT_EQ(ref->GetName(), "x");
  // Read while the object still exists, for the comparison with a later object's id below.
  int32_t id = obj->GetInstanceID();
  obj.reset();
  EXPECT_FALSE(ref);
  EXPECT_TRUE(copy == nullptr);
  EXPECT_NE(Object().GetInstanceID(), id);
}
