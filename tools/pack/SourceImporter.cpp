/*
 * Decides from a file's extension which asset kind it becomes, and checks that its first bytes fit
 * that extension. One table drives the lookup and the extension lists given as text. CheckFormat
 * reads the source once and can hand its content back, which spares the caller a second read of
 * small files.
 */
#include "tools/pack/SourceImporter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/assets/AssetName.h"
#include "tools/pack/PackError.h"
#include "tools/pack/SourceFile.h"

namespace Vestan::Pack {

using Engine::AssetKind;

namespace {

// Extensions are lower case with their dot, the form Extension returns; an upper-case entry would
// never match. Table order is also the order of the listed extensions.
constexpr std::array<std::pair<const char*, AssetKind>, 22> kExtensions{{
    {".txt", AssetKind::Text},
    {".json", AssetKind::Text},
    {".lua", AssetKind::Text},
    {".bytes", AssetKind::Text},
    {".bin", AssetKind::Text},
    {".csv", AssetKind::Text},
    {".xml", AssetKind::Text},
    {".png", AssetKind::Texture2D},
    {".jpg", AssetKind::Texture2D},
    {".jpeg", AssetKind::Texture2D},
    {".wav", AssetKind::AudioClip},
    {".ogg", AssetKind::AudioClip},
    {".ttf", AssetKind::Font},
    {".otf", AssetKind::Font},
    {".prefab", AssetKind::ObjectTemplate},
    {".mat", AssetKind::Material},
    {".sprite", AssetKind::Sprite},
    {".spriteatlas", AssetKind::SpriteAtlas},
    {".shader", AssetKind::Shader},
    {".rendertexture", AssetKind::RenderTexture},
    {".controller", AssetKind::AnimatorController},
    {".skeleton", AssetKind::SkeletonData},
}};

// Takes the last dot only, so "a.b.PNG" gives ".png". A name that merely starts with its one dot,
// such as ".json", has no extension.
std::string Extension(const std::string& fileName) {
  auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return Engine::AssetName::Lower(fileName.substr(dot));
}

bool StartsWith(const std::string& bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::string_view(bytes).substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<AssetKind> SourceImporter::KindOf(const std::string& fileName) {
  std::string ext = Extension(fileName);
  for (const auto& [e, kind] : kExtensions)
    if (ext == e) return kind;
  return std::nullopt;
}

std::string SourceImporter::KnownExtensions() {
  std::string out;
  for (const auto& [e, kind] : kExtensions) out += std::string(out.empty() ? "" : " ") + e;
  return out;
}

std::string SourceImporter::ExtensionsOf(AssetKind kind) {
  std::string out;
  for (const auto& [e, of] : kExtensions)
    if (of == kind) out += (out.empty() ? "`" : ", `") + std::string(e) + "`";
  return out;
}

// The default makes a newly added kind a document unless it is listed above.
bool SourceImporter::IsDocument(AssetKind kind) {
  switch (kind) {
    case AssetKind::Text:
    case AssetKind::Texture2D:
    case AssetKind::AudioClip:
    case AssetKind::Font:
      return false;
    default:
      return true;
  }
}

bool SourceImporter::IsJsonText(const std::string& fileName) { return Extension(fileName) == ".json"; }

// Returns the file's size and throws PackError if it cannot be read or its signature does not fit.
// Kinds without a case below, text among them, pass with any content, even empty.
uint64_t SourceImporter::CheckFormat(const std::filesystem::path& file, const std::string& displayPath, AssetKind kind,
                                     std::optional<std::string>* kept, uint64_t keepLimit) {
  auto unreadable = [&]() { throw PackError(displayPath + ": cannot read the source file"); };
  SourceFile in(file);
  const std::optional<uint64_t> fileSize = in.Size();
  if (!fileSize) unreadable();
  const uint64_t size = *fileSize;
  // With a limit of 1000, a 1000-byte file is read whole, while for one of 1001 bytes only the
  // first 12 are read and *kept stays as the caller left it.
  const bool keep = kept && size <= keepLimit;
  std::string bytes(keep ? static_cast<size_t>(size) : std::min<size_t>(12, size), '\0');
  const std::optional<size_t> read = in.Read(bytes.data(), bytes.size());
  if (!read) unreadable();
  const size_t got = *read;
  // The file became shorter after its size was taken; keeping it would hand on trailing zero bytes
  // as content.
  if (keep && got != size) unreadable();
  // Cut to what was really read, so the buffer's zero filling cannot pass for file content.
  const std::string head = bytes.substr(0, std::min<size_t>(12, got));
  std::string ext = Extension(displayPath);
  auto fail = [&](const char* what) { throw PackError(displayPath + ": not " + std::string(what) + " file"); };
  switch (kind) {
    case AssetKind::Texture2D:
      if (ext == ".png" && !StartsWith(head, "\x89PNG\r\n\x1a\n")) fail("a PNG");
      // Covers both .jpg and .jpeg, the other texture extensions in the table.
      if (ext != ".png" && !StartsWith(head, "\xFF\xD8\xFF")) fail("a JPEG");
      break;
    case AssetKind::AudioClip:
      // RIFF is a general container whose content type stands in bytes 8 to 11, hence the need for
      // 12 bytes.
      if (ext == ".wav" && !(StartsWith(head, "RIFF") && head.size() >= 12 && head.substr(8, 4) == "WAVE"))
        fail("a WAV");
      if (ext == ".ogg" && !StartsWith(head, "OggS")) fail("an Ogg");
      break;
    case AssetKind::Font:
      // The explicit length 4 matters: the signature starts with a zero byte, so a plain literal
      // would become an empty prefix that every file matches.
      if (!StartsWith(head, std::string_view("\x00\x01\x00\x00", 4)) && !StartsWith(head, "OTTO") &&
          !StartsWith(head, "true") && !StartsWith(head, "ttcf"))
        fail("a TrueType or OpenType");
      break;
    default:
      break;
  }
  // Moved out last, so a file that failed its check never reaches the caller.
  if (keep) *kept = std::move(bytes);
  return size;
}

}  // namespace Vestan::Pack
