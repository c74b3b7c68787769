#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaClass.h"
#include "engine/bridge/JavaError.h"
#include "engine/core/Log.h"
#include "tests/engine/bridge/BridgeTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define VESTAN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESTAN_TEST_ASAN 1
#endif
#endif

using namespace Engine;

namespace {

constexpr const char* Activity = "com.vestan.tavro.test.Activity";
constexpr rlim_t kMiB = rlim_t{1} << 20;

// The Java VM under an address-space limit. The VM is one per process and starts once, so each
// case runs in a process of its own (the death test's, started afresh), which sets the limit on
// itself, makes its first bridge calls, and reports on stderr how they went.
class JavaVmStart : public Testing::BridgeTest {
 protected:
  void SetUp() override {
    if (!JavaBridge::HasJavaVm()) GTEST_SKIP() << "no JDK was found at configure time, so the JNI backend is not built";
    if (!Testing::TestJavaClasses())
      GTEST_SKIP() << "javac was not found at configure time, so the test's Java classes are not built";
#ifdef VESTAN_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory at start, so a process of this build "
                    "cannot run under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BridgeTest::SetUp();
  }

  static rlim_t AddressSpaceUsed() {
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  }

  static void LimitAddressSpace(rlim_t bytes) {
    rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
      std::perror("setrlimit");
      std::_Exit(2);
    }
  }

  // Two calls, as a script retrying would make: what each gave and how often the VM's failure
  // was logged. Then the process ends as an app does, through exit().
  [[noreturn]] static void CallTwiceAndReport() {
    ScopedLogCapture log;
    for (int call = 0; call < 2; ++call) {
      try {
        auto echoed = JavaClass(Activity).CallStatic("call_by_game", {"echo", "under the limit"});
        std::fprintf(stderr, "call %d: %s\n", call, echoed.value_or("(none)").c_str());
      } catch (const JavaClassNotFound& e) {
        std::fprintf(stderr, "call %d: not found: %s\n", call, e.what());
      }
    }
    std::fprintf(stderr, "logged %zu time(s)\n", log->Count(LogLevel::Warning));
    std::exit(0);
  }
};

TEST_F(JavaVmStart, AVmSizedForTheBridgeStartsUnderATwoGibLimit) {
  EXPECT_EXIT(
      {
        LimitAddressSpace(2048 * kMiB);
        CallTwiceAndReport();
      },
      testing::ExitedWithCode(0), "call 0: under the limit\ncall 1: under the limit\nlogged 0 time");
}

TEST_F(JavaVmStart, TooLittleAddressSpaceToTryIsTheNotFoundPathLoggedOnce) {
  EXPECT_EXIT(
      {
        LimitAddressSpace(AddressSpaceUsed() + 256 * kMiB);
        CallTwiceAndReport();
      },
      testing::ExitedWithCode(0),
      "call 0: not found: Java class 'com.vestan.tavro.test.Activity' is not registered as a stand-in, and the "
      "Java VM is unavailable: the address-space limit leaves [0-9]+ MiB.*\n"
      "call 1: not found: .*the address-space limit leaves.*\n"
      "logged 1 time");
}

TEST_F(JavaVmStart, AVmThatEndsItsOwnStartLeavesTheProcessRunning) {
  // A heap larger than the limit, asked for the way a user's own VM options would: the VM
  // reserves it only after the point where it ends the process on failure.
  EXPECT_EXIT(
      {
        ::setenv("_JAVA_OPTIONS", "-Xms3g -Xmx3g", 1);
        LimitAddressSpace(2048 * kMiB);
        CallTwiceAndReport();
      },
      testing::ExitedWithCode(0),
      "call 0: not found: .*the Java VM is unavailable: the VM gave up while starting: .*"
      "Could not reserve enough space for .*object heap.*\n"
      "call 1: not found: .*\n"
      "logged 1 time");
}

}  // namespace
