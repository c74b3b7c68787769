/*
 * Reads and writes one manifest entry. Reading checks member types through ManifestJson and then
 * the form of both digests, so an entry that is returned has well-formed digests or none.
 */
#include "shell/app/UpdateDataItem.h"

#include "shell/app/ManifestJson.h"

namespace App {

namespace {
// Upper-case digits fail too, which leaves one spelling per digest and lets digests be compared as
// plain text.
bool IsSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
}  // namespace

UpdateDataItem UpdateDataItem::FromJson(const nlohmann::json& json, const std::string& where) {
  if (!json.is_object()) throw UpdateDataError(where + ": an entry must be a JSON object");
  UpdateDataItem item;
  item.file = ManifestJson::ReadText(json, "file", std::nullopt, where);
  item.size = ManifestJson::ReadInt32(json, "size", 0, where);
  item.ver = ManifestJson::ReadText(json, "ver", std::nullopt, where);
  item.sha256 = ManifestJson::ReadText(json, "sha256", std::nullopt, where);
  item.desSize = ManifestJson::ReadInt32(json, "desSize", 0, where);
  item.desSha256 = ManifestJson::ReadText(json, "desSha256", std::nullopt, where);
  // One loop checks both digests through pointers to the optionals. An absent digest is skipped,
  // but an empty string is present, has length 0 and is refused.
  for (const auto& [key, digest] : {std::pair{"sha256", &item.sha256}, std::pair{"desSha256", &item.desSha256}}) {
    if (*digest && !IsSha256Hex(**digest)) {
      throw UpdateDataError(where + ": \"" + key + "\" must be 64 lower-case hexadecimal digits");
    }
  }
  return item;
}

nlohmann::ordered_json UpdateDataItem::ToJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["file"] = ManifestJson::TextOrNull(file);
  json["size"] = size;
  json["ver"] = ManifestJson::TextOrNull(ver);
  // Digests and a zero desSize are omitted, while "size" is written even when 0. Reading back an
  // omitted desSize gives 0 again.
  if (sha256) json["sha256"] = *sha256;
  if (desSize != 0) json["desSize"] = desSize;
  if (desSha256) json["desSha256"] = *desSha256;
  return json;
}

}  // namespace App
