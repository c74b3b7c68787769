/*
 * Puts the HTTP classes within reach of the script, with small lambdas standing between the
 * script's arguments and the engine's calls. Addresses given as text go through ContentFiles
 * first: ReadAddress where something is fetched, WebAddress where data is sent. The lambdas that
 * create or start a request also hand over the domain's memory account, so what comes back is
 * counted against the script. Requests and scramblers are shared handles, which lets the script
 * and the facade hold the same object at once.
 */
#include "shell/app/NetBindings.h"

#include <memory>
#include <optional>

#include "engine/core/HeldBytes.h"
#include "engine/platform/ContentFiles.h"
#include "engine/scene/SceneObject.h"
#include "engine/script/ChargedHandle.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "shell/core/ScriptAssets.h"
#include "shell/net/NetWorkEncryption.h"
#include "shell/net/Network.h"

namespace App {

namespace {
using Engine::ContentFiles;
using Engine::WebRequest;
using Vestan::Network;
using Vestan::NetWorkEncryption;
using Vestan::Core::ScriptAssets;
using RequestHandle = std::shared_ptr<WebRequest>;
using EncryptionHandle = std::shared_ptr<NetWorkEncryption>;

// Turns the sole ownership a request factory returns into the shared handle the script holds. The
// account is attached first, so a request made by Get or Post reaches the script with its account
// already set.
RequestHandle Charged(std::unique_ptr<WebRequest> request, const std::shared_ptr<Engine::MemoryAccount>& memory) {
  request->ChargeTo(memory);
  return RequestHandle(std::move(request));
}
}  // namespace

// The account is captured by value as a shared pointer, so the bound lambdas can go on using it
// long after Install has returned. A new binding that starts a transfer should capture it too, or
// its answer is not counted.
void NetBindings::Install(Engine::ScriptDomain& domain) {
  // Downloaded pictures count against the script's memory cap while they live.
  std::shared_ptr<Engine::MemoryAccount> memory = domain.Budget().Memory();

  // Both cross as shared handles: a scrambler set on the facade and then given its keys by the
  // script is the same scrambler, and a request stays readable after the facade let it go.
  Engine::ClassBuilder<RequestHandle>(domain, "Engine.WebRequest")
      // Addresses from the script are checked by the rule for script file names: a request
      // reads files only inside the content folders and sends data to web addresses only.
      // Their answers count against the script's memory cap while held.
      .StaticMethod(
          "Get",
          [memory](const std::string& url) { return Charged(WebRequest::Get(ContentFiles::ReadAddress(url)), memory); })
      .StaticMethod(
          "Post",
          [memory](const std::string& url) { return Charged(WebRequest::Post(ContentFiles::WebAddress(url)), memory); })
      .StaticMethod("Post",
                    [memory](const std::string& url, const std::vector<uint8_t>& body, const std::string& contentType) {
                      // The request is built from the address that WebAddress returns, not from
                      // the script's own text. The bound class has no constructor and its url has
                      // no setter, so the script cannot swap the address of a finished request.
                      return Charged(WebRequest::Post(ContentFiles::WebAddress(url), body, contentType), memory);
                    })
      .Method("SetRequestHeader", [](RequestHandle& r, const std::string& name,
                                     const std::string& value) { r->SetRequestHeader(name, value); })
      .Method("SetTimeout", [](RequestHandle& r, int seconds) { r->SetTimeout(seconds); })
      .Property("timeout", [](const RequestHandle& r) { return r->GetTimeout(); })
      .Property("isDone", [](const RequestHandle& r) { return r->IsDone(); })
      .Property("isNetworkError", [](const RequestHandle& r) { return r->IsNetworkError(); })
      .Property("isHttpError", [](const RequestHandle& r) { return r->IsHttpError(); })
      .Property("error", [](const RequestHandle& r) { return r->GetError(); })
      .Property("responseCode", [](const RequestHandle& r) { return r->GetResponseCode(); })
      .Property("text", [](const RequestHandle& r) { return r->GetText(); })
      .Property("data", [](const RequestHandle& r) { return r->GetData(); })
      .Property("url", [](const RequestHandle& r) { return r->GetUrl(); })
      .Property("method", [](const RequestHandle& r) { return r->GetMethod(); });

  // A scrambler's cost is counted in two parts: the object itself when it is constructed, and its
  // key table whenever the keys are set. The script reads the keys as an optional value, so a
  // scrambler without keys gives none, and setting none removes the table.
  Engine::ClassBuilder<EncryptionHandle>(domain, "Vestan.NetWorkEncryption")
      .Constructor([] {
        // Only the fixed size of the object is charged here, since a new scrambler has not yet
        // been given a table by the script.
        return Engine::ChargedHandle::Make(std::make_shared<NetWorkEncryption>(), sizeof(NetWorkEncryption),
                                           "a scrambler");
      })
      .Property(
          "keys", [](const EncryptionHandle& e) { return e->keys; },
          [](EncryptionHandle& e, const std::optional<NetWorkEncryption::KeyTable>& keys) {
            using Held = Engine::HeldBytes<std::optional<NetWorkEncryption::KeyTable>>;
            // Has to run before the assignment: Held::Of(e->keys) must still measure the old
            // table, so that the charge goes from the old size to the new one. After the
            // assignment both measurements would describe the new keys and the change would be
            // lost.
            Engine::ChargedHandle::Change(e, Held::Of(e->keys), Held::Of(keys), "a key table");
            e->keys = keys;
          })
      .Method("GetBytes",
              [](EncryptionHandle& e, const std::optional<std::string>& input) { return e->GetBytes(input); });

  // The encryption property translates between a null pointer and the script's missing value: with
  // no scrambler set it reads as none, and assigning none clears the pointer. Send is bound
  // directly because it takes no address text from the script to check here.
  Engine::ClassBuilder<Network>(domain, "Vestan.Network")
      .Base<Engine::Behaviour>()
      .Fields()
      // A facade of its own on a new object "Network" of the active scene: not the shared one,
      // and gone with the scene.
      .Constructor([] { return Engine::SceneObject::Create("Network")->AddComponent<Network>(); })
      .StaticMethod("SharedNetwork", &Network::SharedNetwork)
      .Property(
          "encryption",
          [](const Network& n) { return n.encryption ? std::optional<EncryptionHandle>(n.encryption) : std::nullopt; },
          [](Network& n, const std::optional<EncryptionHandle>& e) { n.encryption = e.value_or(nullptr); })
      .Method("Post",
              [memory](Network& n, const std::string& uri, const std::optional<std::string>& postData,
                       Network::TextCallback success, Network::TextCallback fail, int timeout, bool enableEncryption) {
                // The account goes along as the last argument because the facade makes the request
                // itself, so Charged has no part in it.
                n.Post(ContentFiles::WebAddress(uri), postData, std::move(success), std::move(fail), timeout,
                       enableEncryption, memory);
              })
      .Method("Send", &Network::Send)
      .Method("Load",
              [memory](Network& n, const std::string& uri, Network::BytesCallback success, Network::TextCallback fail) {
                // ReadAddress rather than WebAddress, because a load may also read from the
                // content folders; Post and Upload send data and so accept web addresses only.
                n.Load(ContentFiles::ReadAddress(uri), std::move(success), std::move(fail), memory);
              })
      .Method("LoadTexture",
              [memory](Network& n, const std::string& uri,
                       std::function<void(std::shared_ptr<Engine::Texture2D>)> success, Network::TextCallback fail) {
                Network::TextureCallback onTexture;
                // The hand-off is given fail before the next line moves it into LoadTexture; in
                // the other order it would receive a moved-from callback. Without a success
                // callback no hand-off is built and onTexture stays empty.
                if (success) onTexture = ScriptAssets::TextureHandOff(std::move(success), fail, memory);
                n.LoadTexture(ContentFiles::ReadAddress(uri), std::move(onTexture), std::move(fail), memory);
              })
      .Method("Upload", [memory](Network& n, const std::string& uri, const std::string& file,
                                 Network::TextCallback success, Network::TextCallback fail) {
        // Upload has two inputs to check: the target as a web address, and the file name through
        // ForRead, since the file's content leaves the device.
        n.Upload(ContentFiles::WebAddress(uri), ContentFiles::ForRead(file), std::move(success), std::move(fail),
                 memory);
      });
}

}  // namespace App
