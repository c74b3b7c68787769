#include "shell/core/AssetDescribeList.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "shell/utils/JsonUtil.h"

namespace Vestan::Core {

namespace {

using Utils::JsonError;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw JsonError("AssetDescribeList: " + where + ": " + what);
}

std::string ItemPlace(size_t index) { return "$.items[" + std::to_string(index) + "]"; }

int32_t ReadInt32(const nlohmann::json& value, size_t index, const char* member) {
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return static_cast<int32_t>(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(v);
  }
  Fail(ItemPlace(index) + "." + member, "must be a whole number from -2147483648 to 2147483647");
}

AssetDescribeItem ReadItem(const nlohmann::json& object, size_t index) {
  if (!object.is_object()) Fail(ItemPlace(index), "must be an object");
  AssetDescribeItem item;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& name = it.key();
    if (it->is_null()) continue;
    if (name == "key") {
      if (!it->is_string()) Fail(ItemPlace(index) + ".key", "must be a string");
      item.key = it->get<std::string>();
    } else if (name == "off") {
      item.off = ReadInt32(*it, index, "off");
    } else if (name == "len") {
      item.len = ReadInt32(*it, index, "len");
    }
  }
  return item;
}

}  // namespace

AssetDescribeList AssetDescribeList::FromJson(std::string_view json) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(json);
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonError(std::string("AssetDescribeList: not valid JSON: ") + e.what());
  }
  if (!root.is_object()) Fail("$", "the text is not a JSON object");
  AssetDescribeList list;
  auto items = root.find("items");
  if (items == root.end() || items->is_null()) return list;
  if (!items->is_array()) Fail("$.items", "must be an array");
  list.items.emplace();
  list.items->reserve(items->size());
  for (size_t i = 0; i < items->size(); ++i) list.items->push_back(ReadItem((*items)[i], i));
  return list;
}

std::string AssetDescribeList::ToJson() const {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  if (items) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& item : *items) {
      array.push_back({{"key", item.key ? nlohmann::ordered_json(*item.key) : nlohmann::ordered_json(nullptr)},
                       {"off", item.off},
                       {"len", item.len}});
    }
    root["items"] = std::move(array);
  } else {
    root["items"] = nullptr;
  }
  return root.dump();
}

}  // namespace Vestan::Core
