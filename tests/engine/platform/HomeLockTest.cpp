/*
 * Checks that a home directory is held by one HomeLock at a time, both inside this process and
 * against a forked one. Refusal turns the IOError of a failed Acquire into its message, and
 * RefusedInAnotherProcess runs Refusal in a child and carries the answer back in the exit status.
 */
#include "engine/platform/HomeLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Error.h"
#include "tests/support/TempDir.h"

using Engine::HomeLock;
using Engine::IOError;

namespace {

// The message of a refused lock, or none when the lock was taken.
std::optional<std::string> Refusal(const std::filesystem::path& home) {
  // The lock lives only inside the try block, so a probe that succeeds gives the home back before
  // returning and does not disturb later checks.
  try {
    HomeLock lock = HomeLock::Acquire(home, 0);
  } catch (const IOError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// Whether another process is refused the home, with a message naming it.
bool RefusedInAnotherProcess(const std::filesystem::path& home) {
  pid_t child = fork();
  if (child == 0) {
    auto refusal = Refusal(home);
    // _exit keeps the child from running the test runner's exit handlers or going on with the
    // tests. Code 1 covers both a lock that was taken and a message without the path.
    _exit(refusal && refusal->find(home.string()) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal fails WIFEXITED, so a crash does not count as a refusal.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HomeLock, AHeldHomeIsRefusedToOthersWithAMessageNamingIt) {
  Testing::TempDir dir;
  const auto home = dir / "home";
  HomeLock held = HomeLock::Acquire(home, 0);
  EXPECT_TRUE(std::filesystem::is_directory(home)) << "a missing home is made";

  auto refusal = Refusal(home);
  ASSERT_TRUE(refusal) << "a second open in this process conflicts too";
  EXPECT_NE(refusal->find("the app home " + home.string() + " is in use by another process"), std::string::npos)
      << *refusal;
  EXPECT_TRUE(RefusedInAnotherProcess(home));

  // Moved, it is still held.
  HomeLock moved = std::move(held);
  EXPECT_TRUE(Refusal(home));
  EXPECT_FALSE(Refusal(dir / "other home")) << "other homes are free";
}

TEST(HomeLock, ALockLetGoLetsTheNextStartThrough) {
  Testing::TempDir dir;
  const auto home = dir / "home";
  {
    HomeLock first = HomeLock::Acquire(home, 0);
    EXPECT_TRUE(RefusedInAnotherProcess(home));
  }
  EXPECT_FALSE(Refusal(home));
  EXPECT_FALSE(RefusedInAnotherProcess(home));

  // A start that waits gets the home once the holder lets go, however long that takes.
  std::thread holder([lock = HomeLock::Acquire(home, 0)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The move into a local frees the home at the end of this body, not when the thread's closure
    // is destroyed.
    HomeLock gone = std::move(lock);
  });
  std::optional<HomeLock> next;
  EXPECT_NO_THROW(next = HomeLock::Acquire(home, 600));
  holder.join();
}

TEST(HomeLock, AHomeThatCannotBeMadeIsAClearError) {
  Testing::TempDir dir;
  dir.Write("file", "not a folder");
  try {
    HomeLock::Acquire(dir / "file", 0);
    FAIL() << "a file taken for a home";
  } catch (const IOError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot make the app home " + (dir / "file").string()), std::string::npos)
        << e.what();
  }
}

}  // namespace
