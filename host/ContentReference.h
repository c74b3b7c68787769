#pragma once

#include <string>

namespace Host {

// The content format reference as Markdown, read from the component types' field declarations
// (the declarations that read documents are all there is): the shape of scene and template
// documents, then every registered component type with its fields, their document form and
// their defaults, then the members of every JSON asset payload (AssetPayloads.h).
class ContentReference {
 public:
  // The types registered now.
  static std::string Markdown();
  // The reference of the game's types, registered as the app registers them.
  static std::string GameMarkdown();
};

}  // namespace Host
