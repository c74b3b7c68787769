/*
 * Converts an update manifest between JSON text and UpdateData. Parse checks the outer structure,
 * hands each list entry to UpdateDataItem::FromJson and reports failures as UpdateDataError
 * prefixed with the source name; ToJson writes the members back in a fixed order.
 */
#include "shell/app/UpdateData.h"

#include "shell/app/ManifestJson.h"

namespace App {

UpdateData UpdateData::Parse(std::string_view text, std::string_view source) {
  std::string where(source);
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Every error of the parser, a number out of range ("1e999") as much as bad syntax.
    throw UpdateDataError(where + ": not valid JSON: " + e.what());
  }
  if (!json.is_object()) throw UpdateDataError(where + ": the manifest must be a JSON object");

  UpdateData data;
  data.version = ManifestJson::ReadText(json, "version", std::nullopt, where);
  // A missing or null "list" leaves the optional empty, whereas [] gives a list with no entries.
  // ToJson keeps the two apart as null and [].
  if (auto it = json.find("list"); it != json.end() && !it->is_null()) {
    if (!it->is_array()) throw UpdateDataError(where + ": \"list\" must be an array or null");
    data.list.emplace();
    for (size_t i = 0; i < it->size(); ++i) {
      // The index goes into the error prefix, so a fault in the third entry is reported at
      // "list[2]".
      data.list->push_back(UpdateDataItem::FromJson((*it)[i], where + ": list[" + std::to_string(i) + "]"));
    }
  }
  data.downloadRoot = ManifestJson::ReadText(json, "downloadRoot", std::nullopt, where);
  data.updateURL = ManifestJson::ReadText(json, "updateURL", std::nullopt, where);
  data.tag = ManifestJson::ReadText(json, "tag", "_", where);
  data.signature = ManifestJson::ReadText(json, "signature", std::nullopt, where);
  data.publicKey = ManifestJson::ReadText(json, "publicKey", std::nullopt, where);
  return data;
}

std::string UpdateData::ToJson(int indent) const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["version"] = ManifestJson::TextOrNull(version);
  if (list) {
    json["list"] = nlohmann::ordered_json::array();
    for (const auto& item : *list) json["list"].push_back(item.ToJson());
  } else {
    json["list"] = nullptr;
  }
  json["downloadRoot"] = ManifestJson::TextOrNull(downloadRoot);
  json["updateURL"] = ManifestJson::TextOrNull(updateURL);
  json["tag"] = ManifestJson::TextOrNull(tag);
  // Signature and key are left out when absent, unlike the members above, whose keys are always
  // written.
  if (signature) json["signature"] = *signature;
  if (publicKey) json["publicKey"] = *publicKey;
  // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
  // default handler would throw.
  return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace App
