/*
 * Matches tagged sprites with atlases through one shared state: handlers under running ids, and a
 * map from tag to atlas. Bind looks in the map first and otherwise asks the handlers in the order
 * they were added. The map holds atlases weakly, so somebody else must keep them alive.
 */
#include "engine/assets/SpriteAtlasManager.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
struct AtlasState {
  int nextId = 1;
  std::vector<std::pair<int, SpriteAtlasManager::RequestHandler>> handlers;
  std::unordered_map<std::string, std::weak_ptr<SpriteAtlas>> atlases;
};
AtlasState& State() {
  static AtlasState state;
  // A reset also puts nextId back to 1, so an id from before it can be given out again.
  static bool registered = ResetRegistry::Add("SpriteAtlasManager", [] { state = AtlasState{}; });
  (void)registered;
  return state;
}
}  // namespace

int SpriteAtlasManager::AddAtlasRequestHandler(RequestHandler handler) {
  auto& s = State();
  s.handlers.emplace_back(s.nextId, std::move(handler));
  return s.nextId++;
}

void SpriteAtlasManager::RemoveAtlasRequestHandler(int id) {
  auto& h = State().handlers;
  h.erase(std::remove_if(h.begin(), h.end(), [id](const auto& e) { return e.first == id; }), h.end());
}

size_t SpriteAtlasManager::HandlerCount() { return State().handlers.size(); }

void SpriteAtlasManager::Register(const std::shared_ptr<SpriteAtlas>& atlas) {
  // A later atlas with the same tag replaces the earlier one.
  if (atlas && !atlas->IsDestroyed()) State().atlases[atlas->tag()] = atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::Find(const std::string& tag) {
  auto& atlases = State().atlases;
  auto it = atlases.find(tag);
  if (it == atlases.end()) return nullptr;
  auto atlas = it->second.lock();
  if (!atlas || atlas->IsDestroyed()) {
    atlases.erase(it);
    return nullptr;
  }
  return atlas;
}

void SpriteAtlasManager::Bind(const std::shared_ptr<Sprite>& sprite) {
  if (!sprite || sprite->atlasTag().empty()) return;
  if (auto atlas = Find(sprite->atlasTag())) {
    // Once an atlas of the tag is alive no handler is asked, even if it has no sprite of this
    // name.
    sprite->BindToAtlas(*atlas);
    return;
  }
  // Held weakly, so a handler that keeps the callback for later does not keep the sprite alive.
  std::weak_ptr<Sprite> weak = sprite;
  // A handler may add or remove handlers while answering.
  auto handlers = State().handlers;
  for (auto& [id, handler] : handlers) {
    handler(sprite->atlasTag(), [weak](std::shared_ptr<SpriteAtlas> atlas) {
      if (!atlas) return;
      // The atlas is filed under its own tag, which need not be the tag asked for.
      Register(atlas);
      auto s = weak.lock();
      if (s && !s->IsDestroyed()) s->BindToAtlas(*atlas);
    });
    if (sprite->texture()) break;  // answered at once
  }
}

}  // namespace Engine
