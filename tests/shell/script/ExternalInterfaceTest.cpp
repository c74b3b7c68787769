#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaError.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/script/ExternalBindings.h"
#include "shell/script/ExternalInterface.h"
#include "shell/script/Game.h"

using namespace Engine;
using Vestan::Game;
using Vestan::External::ExternalBindings;
using Vestan::External::ExternalInterface;

namespace {

// Null when the build supplied no class path; the fixture then leaves the bridge's path alone and
// the JNI tests skip themselves.
const char* JavaClasses() {
#ifdef VESTAN_TEST_JAVA_CLASSES
  return VESTAN_TEST_JAVA_CLASSES;
#else
  return nullptr;
#endif
}

// A game whose "OnMessage" notes each text in `record`, next to what the script notes itself.
const char* kImage = R"(
record = {}
local G = {}
function G.Awake() end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(paused) end
function G.StartView(id, name, object) end
function G.CloseView(id, name) end
function G.OnGlobalException(message, data) end
function G.OnMessage(text) record[#record + 1] = 'OnMessage:' .. text end
return { ['TavroProject.Game'] = G }
)";

// Gives a test a fresh script domain with the small game above and the bindings installed. The
// Game component is left out on purpose: tests that need one call MakeBridge, and one test depends
// on its absence.
class ExternalInterfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    // One Java VM per process, started with the class path set first: every test sets the same.
    if (JavaClasses()) JavaBridge::SetClassPath(JavaClasses());
    Game::appdomain = std::make_shared<ScriptDomain>();
    Game::appdomain->LoadImage(kImage, "TavroProject.dll");
    ExternalBindings::Install(*Game::appdomain);
  }

  // The object's name matters, because native messages are addressed to "Game" by name. It is
  // moved to the persistent scene and so outlives scene loads.
  Game* MakeBridge() {
    auto* object = SceneObject::Create("Game");
    World::Current().DontDestroyOnLoad(*object);
    return object->AddComponent<Game>();
  }

  // Runs the code as a chunk of its own in the shared domain: a value that a later Run is to read
  // must be a global, since locals end with their chunk.
  LuaValue Run(const std::string& code) { return Game::appdomain->Run(code, "test"); }
  // Joins the notes in order with ';', so an empty string means that nothing has been noted yet.
  std::string Record() { return Run("return table.concat(record, ';')").As<std::string>(); }

  // A stand-in activity that notes its calls as "<class>(<type>,<data>)".
  void StandIn(const std::string& className) {
    // The handler writes into this fixture's `calls` through a captured pointer, so it must not be
    // called once the test is over.
    JavaBridge::RegisterClass(className,
                              [this, className](const std::string& method, const std::vector<std::string>& args) {
                                if (method != "call_by_game" || args.size() != 2)
                                  throw JavaMethodNotFound::Of(className, method, args.size());
                                // Noted before the special types are looked at, so calls that
                                // return null or throw are recorded as well: type "null" with
                                // empty data gives "<class>(null,)".
                                calls.push_back(className + "(" + args[0] + "," + args[1] + ")");
                                // The type picks the outcome: "null" returns no value, "throw"
                                // raises an error carrying the data, and others return "ok:" plus
                                // the data.
                                if (args[0] == "null") return std::optional<std::string>();
                                if (args[0] == "throw")
                                  throw std::runtime_error("java.lang.IllegalStateException: " + args[1]);
                                return std::optional<std::string>("ok:" + args[1]);
                              });
  }

  std::vector<std::string> calls;
};

TEST_F(ExternalInterfaceTest, CallsTheActivityClassOfItsPackageByDefault) {
  EXPECT_EQ(ExternalInterface::_javaClassName.rfind("com.vestan.tavro.", 0), 0u) << ExternalInterface::_javaClassName;
  StandIn(ExternalInterface::_javaClassName);
  EXPECT_EQ(ExternalInterface::Call("login", "{\"id\":1}"), "ok:{\"id\":1}");
  EXPECT_EQ(ExternalInterface::Call("null", ""), std::nullopt);
  EXPECT_EQ(calls, (std::vector<std::string>{ExternalInterface::_javaClassName + "(login,{\"id\":1})",
                                             ExternalInterface::_javaClassName + "(null,)"}));
}

TEST_F(ExternalInterfaceTest, TheClassNameCountsUntilTheFirstCallOnly) {
  StandIn("com.vestan.tavro.First");
  StandIn("com.vestan.tavro.Second");
  ExternalInterface::_javaClassName = "com.vestan.tavro.First";
  ExternalInterface::Call("a", "1");
  // Assigned after a successful call, so it has no effect: the class found by the first call is
  // kept, and "b" still goes to First.
  ExternalInterface::_javaClassName = "com.vestan.tavro.Second";
  ExternalInterface::Call("b", "2");
  EXPECT_EQ(calls, (std::vector<std::string>{"com.vestan.tavro.First(a,1)", "com.vestan.tavro.First(b,2)"}));

  // The same from the script.
  ExternalInterface::ResetClassState();
  calls.clear();
  Run("local E = Vestan.External.ExternalInterface\n"
      "E._javaClassName = 'com.vestan.tavro.Second'\n"
      "first = E.Call('c', '3')\n"
      "E._javaClassName = 'com.vestan.tavro.First'\n"
      "second = E.Call('d', '4')\n"
      "nothing = E.Call('null', '') == nil\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"com.vestan.tavro.Second(c,3)", "com.vestan.tavro.Second(d,4)",
                                             "com.vestan.tavro.Second(null,)"}));
  EXPECT_EQ(Run("return first .. ' ' .. second").As<std::string>(), "ok:3 ok:4");
  EXPECT_TRUE(Run("return nothing").As<bool>());
}

TEST_F(ExternalInterfaceTest, BridgeErrorsReachTheCaller) {
  ExternalInterface::_javaClassName = "com.vestan.tavro.Missing";
  // No class of this name is registered yet. The failed lookup must leave nothing behind, or the
  // repeated call after the registration would fail too.
  EXPECT_THROW(ExternalInterface::Call("a", "b"), JavaClassNotFound);
  StandIn("com.vestan.tavro.Missing");
  // A class not found is not kept: once it is there, the next call reaches it.
  EXPECT_EQ(ExternalInterface::Call("a", "b"), "ok:b");
  EXPECT_THROW(ExternalInterface::Call("throw", "no"), JavaException);

  // In the script, as an error of the call.
  Run("local ok, message = pcall(Vestan.External.ExternalInterface.Call, 'throw', 'later')\n"
      "failed = (not ok) and tostring(message) or 'no error'\n");
  EXPECT_NE(Run("return failed").As<std::string>().find("java.lang.IllegalStateException: later"), std::string::npos)
      << Run("return failed").As<std::string>();
}

TEST_F(ExternalInterfaceTest, SendMessageReachesOnMessageBeforeItReturns) {
  MakeBridge();
  // The script adds its own note right after the call. Finding it behind the OnMessage note proves
  // that the message was handled inside SendMessage and not queued.
  Run("Vestan.External.ExternalInterface.SendMessage('{\"coins\":5}')\n"
      "record[#record + 1] = 'returned'\n");
  EXPECT_EQ(Record(), "OnMessage:{\"coins\":5};returned");
}

TEST_F(ExternalInterfaceTest, SendMessageWithoutAGameIsAWarning) {
  ScopedLogCapture log;
  ExternalInterface::SendMessage("lost");
  EXPECT_TRUE(log->Contains("[ExternalInterface] SendMessage: there is no game bridge to take the message; dropped"))
      << log->All();
}

TEST_F(ExternalInterfaceTest, NativeTextsReachTheGameThroughDispatchMessageOnly) {
  MakeBridge();
  // Exists but has no Game component, so its message is dropped for want of a bridge and not for
  // want of an object.
  SceneObject::Create("Main");
  ScopedLogCapture log;
  // The two messages to be dropped stand between two good ones, so the test also shows that a
  // refusal neither stops the queue nor changes the order of the rest.
  JavaBridge::QueueMessage("Game", "DispatchMessage", "first");
  JavaBridge::QueueMessage("Game", "Quit", "refused");
  JavaBridge::QueueMessage("Main", "DispatchMessage", "no bridge there");
  JavaBridge::QueueMessage("Game", "DispatchMessage", "second");
  EXPECT_EQ(Record(), "") << "texts wait for the next frame";
  World::Current().Step();
  EXPECT_EQ(Record(), "OnMessage:first;OnMessage:second");
  EXPECT_TRUE(log->Contains("[ExternalInterface] 'Game' takes no native message for method 'Quit'; dropped"))
      << log->All();
  EXPECT_TRUE(log->Contains("[ExternalInterface] 'Main' has no game bridge for a native message; dropped"))
      << log->All();
}

// Against the Java activity in tests/shell/script/java, compiled at build time.
class ExternalInterfaceJniTest : public ExternalInterfaceTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the base set-up below is not run and the test body is left
    // out. Both checks therefore have to come first.
    if (!JavaBridge::HasJavaVm()) GTEST_SKIP() << "no JDK was found at configure time, so the JNI backend is not built";
    if (!JavaClasses())
      GTEST_SKIP() << "javac was not found at configure time, so the test's Java classes are not built";
    ExternalInterfaceTest::SetUp();
    ExternalInterface::_javaClassName = "com.vestan.tavro.test.GameActivity";
  }
};

TEST_F(ExternalInterfaceJniTest, TheScriptCallsTheJavaActivityAndHearsBackFromIt) {
  MakeBridge();
  // The accented letter leaves Lua as the UTF-8 bytes C3 A9 and must come back as the same two
  // bytes after passing through a Java string. The results are stored in globals for the checks
  // that follow.
  Run("local E = Vestan.External.ExternalInterface\n"
      "echoed = E.Call('echo', 'caf\\u{E9}')\n"
      "nothing = E.Call('null', 'x') == nil\n"
      "sent = E.Call('send', '{\"from\":\"java\"}')\n"
      "local ok, message = pcall(E.Call, 'throw', 'this')\n"
      "failed = tostring(message)\n");
  EXPECT_EQ(Run("return echoed").As<std::string>(), "echo:caf\xC3\xA9");
  EXPECT_TRUE(Run("return nothing").As<bool>());
  EXPECT_EQ(Run("return sent").As<std::string>(), "sent");
  EXPECT_NE(Run("return failed").As<std::string>().find("java.lang.IllegalArgumentException: refused this"),
            std::string::npos)
      << Run("return failed").As<std::string>();

  // Differs from the script's own SendMessage, which is handled at once: a text sent from Java is
  // queued even when Java sends it in the middle of a call from the script.
  EXPECT_EQ(Record(), "") << "the text sent during the call waits for the next frame";
  World::Current().Step();
  EXPECT_EQ(Record(), "OnMessage:{\"from\":\"java\"}");
}

TEST_F(ExternalInterfaceJniTest, AMissingJavaClassIsAnErrorNamingIt) {
  ExternalInterface::_javaClassName = "com.vestan.tavro.test.NoSuchActivity";
  // Written as try and catch because the exception's text is examined too; it has to name the
  // class that was looked for.
  try {
    ExternalInterface::Call("a", "b");
    FAIL() << "the call went through";
  } catch (const JavaClassNotFound& e) {
    EXPECT_NE(std::string(e.what()).find("com.vestan.tavro.test.NoSuchActivity"), std::string::npos) << e.what();
  }
}

}  // namespace
