#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Ref.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "shell/net/NetWorkEncryption.h"

namespace Vestan {

// The HTTP facade of the host and the script: JSON posts (optionally scrambled), requests the
// caller built, downloads of bytes and pictures, and file uploads. Each call starts a frame
// routine on this component and returns at once; exactly one of its callbacks runs later on
// the main thread, through Chief, so a callback that throws is logged and nothing else stops.
//
// A transfer that fails (no answer, time-out, status 400 or above, a body that is not a
// picture) logs one warning with the error text and passes the same text to `fail`.
class Network : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Network";
  template <class V>
  static void Fields(V& v) {
    v("requestTimeout", &Network::requestTimeout);
  }

  using TextCallback = std::function<void(std::string)>;
  using BytesCallback = std::function<void(std::vector<uint8_t>)>;
  // Whoever keeps the texture holds it; the network keeps none (the script's bindings hand it
  // over through ScriptAssets, which has the engine hold it until the unused-asset sweep).
  using TextureCallback = std::function<void(std::shared_ptr<Engine::Texture2D>)>;

  // The shared instance; none until SharedNetwork makes it, and again once it is destroyed.
  static inline Engine::Ref<Network> inst;

  // Scrambles Post bodies when the caller asks; shared with the script that set it.
  std::shared_ptr<NetWorkEncryption> encryption;
  // Seconds; the time-out of Load requests to "http" addresses and of uploads (0: none).
  int requestTimeout = 30;

  // The shared instance, first made on a new persistent scene object "Network" when it is
  // absent or was destroyed.
  static Network* SharedNetwork();

  // Each transfer may take a memory account: the answer's body then counts against it while
  // held (the script's cap, for transfers the script starts); one that outgrows it fails.

  // POST of postData as JSON ("Content-Type: application/json"), scrambled when
  // enableEncryption is true and an encryption is set; without postData, the engine's plain
  // POST (an empty form). timeout in seconds, 0: none (requestTimeout does not apply).
  void Post(const std::string& uri, const std::optional<std::string>& postData, TextCallback success, TextCallback fail,
            int timeout, bool enableEncryption, std::shared_ptr<Engine::MemoryAccount> account = nullptr);
  // Sends a request the caller built (or waits on one it sent already) and drops its hold on
  // it once done. Throws Engine::Error for no request.
  void Send(std::shared_ptr<Engine::WebRequest> request, TextCallback success, TextCallback fail);
  // GET of a web address ("http..." gets requestTimeout), file address or plain path.
  void Load(const std::string& uri, BytesCallback success, TextCallback fail,
            std::shared_ptr<Engine::MemoryAccount> account = nullptr);
  // Downloads and decodes a picture (web address, file address or plain path; no time-out).
  void LoadTexture(const std::string& uri, TextureCallback success, TextCallback fail,
                   std::shared_ptr<Engine::MemoryAccount> account = nullptr);
  // Uploads a local file as the form section "file", typed by its extension: ".jpg" as
  // "image/jpeg", ".png" as "image/png" (exact case), anything else "application/octet-stream".
  void Upload(const std::string& uri, const std::string& file, TextCallback success, TextCallback fail,
              std::shared_ptr<Engine::MemoryAccount> account = nullptr);

  // The section content type Upload gives a file name.
  static std::string ContentTypeOf(const std::string& fileName);

 private:
  Engine::Routine SendRequest(std::shared_ptr<Engine::WebRequest> request, TextCallback success, TextCallback fail);
  Engine::Routine LoadRequest(std::string uri, BytesCallback success, TextCallback fail,
                              std::shared_ptr<Engine::MemoryAccount> account);
  Engine::Routine LoadTextureRequest(std::string uri, TextureCallback success, TextCallback fail,
                                     std::shared_ptr<Engine::MemoryAccount> account);
  Engine::Routine UploadRequest(std::string uri, std::string file, TextCallback success, TextCallback fail,
                                std::shared_ptr<Engine::MemoryAccount> account);

  // Logs the request's failure and tells fail; true when it failed.
  static bool ReportFailure(const Engine::WebRequest& request, const TextCallback& fail);
};

}  // namespace Vestan
