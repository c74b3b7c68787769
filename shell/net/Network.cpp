#include "shell/net/Network.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/net/TextureDownload.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/script/Chief.h"

namespace Vestan {

using Engine::Log;
using Engine::WebRequest;

namespace {

// The whole file, or nothing with the reason in error.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& file, std::string& error) {
  std::error_code ec;
  // A folder is turned away here with its own message. The error_code overloads keep a file system
  // error from being thrown.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "cannot read " + file + ": " + (std::filesystem::exists(file, ec) ? "not a file" : "no such file");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

std::vector<uint8_t> Utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

Network* Network::SharedNetwork() {
  static const bool registered = Engine::ResetRegistry::Add("Network", [] { inst.Reset(); });
  (void)registered;
  // A facade whose object goes at the end of this frame would drop the requests started on it.
  if (!inst || inst->GetSceneObject()->IsDestroyPending() || inst->IsDestroyPending()) {
    Engine::SceneObject* object = Engine::SceneObject::Create("Network");
    inst = object->AddComponent<Network>();
    // The shared object must outlive scene changes, as the routines of its running requests belong
    // to it.
    Engine::World::Current().DontDestroyOnLoad(*object);
  }
  return inst.Get();
}

void Network::Post(const std::string& uri, const std::optional<std::string>& postData, TextCallback success,
                   TextCallback fail, int timeout, bool enableEncryption,
                   std::shared_ptr<Engine::MemoryAccount> account) {
  std::unique_ptr<WebRequest> request;
  if (postData) {
    std::vector<uint8_t> body;
    if (enableEncryption && encryption) {
      // The scrambler gives nothing for an empty text or a missing key table: an empty body.
      body = encryption->GetBytes(postData).value_or(std::vector<uint8_t>{});
    } else {
      body = Utf8Bytes(*postData);
    }
    request = WebRequest::Post(uri, std::move(body), "application/json");
  } else {
    request = WebRequest::Post(uri);
  }
  request->SetTimeout(timeout);
  request->ChargeTo(std::move(account));
  StartRoutine(SendRequest(std::move(request), std::move(success), std::move(fail)));
}

void Network::Send(std::shared_ptr<WebRequest> request, TextCallback success, TextCallback fail) {
  if (!request) throw Engine::Error("Network.Send: no request to send");
  StartRoutine(SendRequest(std::move(request), std::move(success), std::move(fail)));
}

void Network::Load(const std::string& uri, BytesCallback success, TextCallback fail,
                   std::shared_ptr<Engine::MemoryAccount> account) {
  StartRoutine(LoadRequest(uri, std::move(success), std::move(fail), std::move(account)));
}

void Network::LoadTexture(const std::string& uri, TextureCallback success, TextCallback fail,
                          std::shared_ptr<Engine::MemoryAccount> account) {
  StartRoutine(LoadTextureRequest(uri, std::move(success), std::move(fail), std::move(account)));
}

void Network::Upload(const std::string& uri, const std::string& file, TextCallback success, TextCallback fail,
                     std::shared_ptr<Engine::MemoryAccount> account) {
  StartRoutine(UploadRequest(uri, file, std::move(success), std::move(fail), std::move(account)));
}

std::string Network::ContentTypeOf(const std::string& fileName) {
  // The last dot decides: "a.tar.png" counts as ".png", and a name without a dot gets the general
  // type. The comparison is case-sensitive, so ".PNG" gets the general type too.
  auto dot = fileName.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

bool Network::ReportFailure(const WebRequest& request, const TextCallback& fail) {
  // An HTTP error counts as a failure just like a broken connection. The result tells the routines
  // whether to call success, so one of the two callbacks is chosen, not both.
  if (!request.IsNetworkError() && !request.IsHttpError()) return false;
  Log::Warning(request.GetError());
  Chief::Invoke(fail, request.GetError());
  return true;
}

// This and the other routines take their parameters by value, because the coroutine goes on after
// the starting call has returned and references to the caller's arguments would dangle.
Engine::Routine Network::SendRequest(std::shared_ptr<WebRequest> request, TextCallback success, TextCallback fail) {
  // Send accepts a request that is already under way, which must not be sent a second time.
  if (!request->IsSent()) request->Send();
  co_await request;
  if (!ReportFailure(*request, fail)) Chief::Invoke(success, request->GetText());
  // Gives up the routine's share right after the callback; a script that holds its own handle can
  // still read the request.
  request.reset();
}

Engine::Routine Network::LoadRequest(std::string uri, BytesCallback success, TextCallback fail,
                                     std::shared_ptr<Engine::MemoryAccount> account) {
  Log::Info("WWW Request: " + uri);
  auto request = WebRequest::Get(uri);
  // Local files and shipped-folder paths answer at once or not at all: no time-out for them.
  if (uri.starts_with("http")) request->SetTimeout(requestTimeout);
  request->ChargeTo(std::move(account));
  request->Send();
  co_await request;
  if (!ReportFailure(*request, fail)) Chief::Invoke(success, request->GetData());
  request.reset();
}

Engine::Routine Network::LoadTextureRequest(std::string uri, TextureCallback success, TextCallback fail,
                                            std::shared_ptr<Engine::MemoryAccount> account) {
  Log::Info("WWW Request: " + uri);
  auto download = std::make_unique<Engine::TextureDownload>(uri);
  download->ChargeTo(std::move(account));
  download->Send();
  co_await *download;
  if (download->GetError().empty()) {
    Chief::Invoke(success, download->GetTexture());
  } else {
    Log::Warning(download->GetError());
    Chief::Invoke(fail, download->GetError());
  }
  download.reset();
}

Engine::Routine Network::UploadRequest(std::string uri, std::string file, TextCallback success, TextCallback fail,
                                       std::shared_ptr<Engine::MemoryAccount> account) {
  std::string error;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, error);
  if (!bytes) {
    // No request exists yet; the caller still hears why nothing was sent.
    Log::Warning(error);
    Chief::Invoke(fail, error);
    co_return;
  }
  std::string fileName = std::filesystem::path(file).filename().string();
  Engine::FormSection section{"file", std::move(*bytes), fileName, ContentTypeOf(fileName)};
  std::vector<Engine::FormSection> sections;
  sections.push_back(std::move(section));
  std::shared_ptr<WebRequest> request = WebRequest::PostForm(uri, std::move(sections));
  request->SetTimeout(requestTimeout);
  request->ChargeTo(std::move(account));
  co_await SendRequest(std::move(request), std::move(success), std::move(fail));
}

}  // namespace Vestan
