/*
 * Converts the JSON text of a pack index to an AssetDescribeList and back. For reading, the parser
 * calls ListReader once per JSON event; the reader tracks its position in the text, fills the list
 * directly and steps over members it does not know. Violations of the expected shape are thrown as
 * JsonError with the path of the offending value. Writing builds an ordered document and dumps it.
 */
#include "shell/core/AssetDescribeList.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "shell/utils/JsonUtil.h"

namespace Vestan::Core {

namespace {

using Utils::JsonError;
using json = nlohmann::json;

bool IsSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Never returns, which is why switch cases that end in a call to it need no break.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw JsonError("AssetDescribeList: " + where + ": " + what);
}

// Reads the index straight from the parser's events, without building a document first: start-up
// reads one index per pack, and most of its time would otherwise go to the document's nodes.
class ListReader : public nlohmann::json_sax<json> {
 public:
  // Its items stay absent until an "items" array begins, so an object without that member reads
  // the same as one where it is null.
  AssetDescribeList list;

  bool null() override { return Value(Kind::Null); }
  bool boolean(bool) override { return Value(Kind::Other); }
  bool number_integer(number_integer_t v) override {
    integer_ = v;
    return Value(Kind::Integer);
  }
  bool number_unsigned(number_unsigned_t v) override {
    // Clamped because a plain cast could wrap: 18446744073709551615 would turn into -1 and pass as
    // a valid offset. The clamped value still fails the 32-bit range check in Value.
    integer_ = v > static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(v);
    return Value(Kind::Integer);
  }
  bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
  bool string(string_t& v) override {
    // Points at the parser's own string, so it is good only during this event; Value uses it at
    // once.
    string_ = &v;
    return Value(Kind::String);
  }
  bool binary(binary_t&) override { return Value(Kind::Other); }

  bool start_object(std::size_t) override {
    // Inside an ignored value only the depth is counted. For {"meta":{"a":[1]}} skip_ goes 1, 2,
    // 1, 0, and normal reading resumes after the last bracket.
    if (skip_ > 0) return ++skip_, true;
    switch (place_) {
      case Place::Start:
        place_ = Place::Root;
        return true;
      case Place::RootMember:
        if (member_ == Member::Items) Fail("$.items", "must be an array");
        // Counts the bracket just opened; the matching end event brings the depth back to 0. The
        // place is already set to what follows the ignored value.
        skip_ = 1;
        place_ = Place::Root;
        return true;
      case Place::Items:
        list.items->emplace_back();
        place_ = Place::Item;
        return true;
      case Place::ItemMember:
        // Must run while skip_ is still 0, or Value would return at once. It refuses a nested
        // value for a known member and moves the place back to the item, so only unknown members
        // go on to be skipped.
        Value(Kind::Other);
        skip_ = 1;
        return true;
      default:
        return true;
    }
  }
  bool end_object() override {
    if (skip_ > 0) return --skip_, true;
    if (place_ == Place::Item) {
      place_ = Place::Items;
      // Counts finished items, so that error messages name the position of the current one.
      ++index_;
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (skip_ > 0) return ++skip_, true;
    switch (place_) {
      case Place::Start:
        Fail("$", "the text is not a JSON object");
      case Place::RootMember:
        place_ = Place::Root;
        if (member_ != Member::Items) {
          skip_ = 1;
          return true;
        }
        // A second "items" array in the same object replaces the first, and the numbering starts
        // over.
        list.items.emplace();
        index_ = 0;
        place_ = Place::Items;
        return true;
      case Place::Items:
        Fail(ItemPlace(), "must be an object");
      case Place::ItemMember:
        Value(Kind::Other);
        skip_ = 1;
        return true;
      default:
        return true;
    }
  }
  bool end_array() override {
    if (skip_ > 0) return --skip_, true;
    if (place_ == Place::Items) place_ = Place::Root;
    return true;
  }
  bool key(string_t& name) override {
    // Names inside an ignored value must not change member_ or place_, which already describe what
    // comes after it.
    if (skip_ > 0) return true;
    if (place_ == Place::Root) {
      member_ = name == "items" ? Member::Items : Member::Other;
      place_ = Place::RootMember;
    } else if (place_ == Place::Item) {
      member_ = name == "key"      ? Member::Key
                : name == "off"    ? Member::Off
                : name == "len"    ? Member::Len
                : name == "sha256" ? Member::Sha256
                                   : Member::Other;
      place_ = Place::ItemMember;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // Throws instead of returning false, so malformed text ends the parse right here.
    throw JsonError(std::string("AssetDescribeList: not valid JSON: ") + e.what());
  }

 private:
  // RootMember and ItemMember mean that a name has been read and its value is due; taking the
  // value leads back to Root or Item, or into Items for the array.
  enum class Place { Start, Root, RootMember, Items, Item, ItemMember };
  enum class Member { Items, Key, Off, Len, Sha256, Other };
  enum class Kind { Null, Integer, String, Other };

  std::string ItemPlace() const { return "$.items[" + std::to_string(index_) + "]"; }

  // A scalar, or the start of a nested value in an item member.
  bool Value(Kind kind) {
    if (skip_ > 0) return true;
    switch (place_) {
      case Place::Start:
        Fail("$", "the text is not a JSON object");
      case Place::RootMember:
        place_ = Place::Root;
        // Null clears the list, including one read from an earlier "items" member.
        if (member_ == Member::Items && kind == Kind::Null) list.items.reset();
        if (member_ == Member::Items && kind != Kind::Null) Fail("$.items", "must be an array");
        return true;
      case Place::Items:
        Fail(ItemPlace(), "must be an object");
      case Place::ItemMember:
        place_ = Place::Item;
        // A null leaves the field at its default: no key, no digest, or 0 for off and len. Values
        // of unknown members are dropped here.
        if (kind == Kind::Null || member_ == Member::Other) return true;
        if (member_ == Member::Key) {
          if (kind != Kind::String) Fail(ItemPlace() + ".key", "must be a string");
          // Moving from the parser's string saves a copy; the event hands it over as a mutable
          // reference.
          list.items->back().key = std::move(*string_);
        } else if (member_ == Member::Sha256) {
          if (kind != Kind::String || !IsSha256Hex(*string_))
            Fail(ItemPlace() + ".sha256", "must be 64 lower-case hexadecimal digits");
          list.items->back().sha256 = std::move(*string_);
        } else {
          // Only off and len get this far, since the other members were dealt with above.
          int32_t& field = member_ == Member::Off ? list.items->back().off : list.items->back().len;
          // A number written as 1.0 arrives as a float and is refused, as is 2147483648, one above
          // the limit.
          if (kind != Kind::Integer || integer_ < std::numeric_limits<int32_t>::min() ||
              integer_ > std::numeric_limits<int32_t>::max())
            Fail(ItemPlace() + (member_ == Member::Off ? ".off" : ".len"),
                 "must be a whole number from -2147483648 to 2147483647");
          field = static_cast<int32_t>(integer_);
        }
        return true;
      default:
        return true;
    }
  }

  Place place_ = Place::Start;
  Member member_ = Member::Other;
  int skip_ = 0;  // depth inside a value that is not read
  size_t index_ = 0;
  int64_t integer_ = 0;
  string_t* string_ = nullptr;
};

}  // namespace

AssetDescribeList AssetDescribeList::FromJson(std::string_view text) {
  ListReader reader;
  // The result can be ignored: the reader's events return true or throw, so a normal return means
  // the whole text was read.
  json::sax_parse(text, &reader);
  return std::move(reader.list);
}

std::string AssetDescribeList::ToJson() const {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  // An absent list is written as null and an empty one as [], and FromJson keeps the two apart.
  if (items) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& item : *items) {
      nlohmann::ordered_json entry = {
          {"key", item.key ? nlohmann::ordered_json(*item.key) : nlohmann::ordered_json(nullptr)},
          {"off", item.off},
          {"len", item.len}};
      // Left out entirely when absent, whereas a missing key is written as null.
      if (item.sha256) entry["sha256"] = *item.sha256;
      array.push_back(std::move(entry));
    }
    root["items"] = std::move(array);
  } else {
    root["items"] = nullptr;
  }
  return root.dump();
}

}  // namespace Vestan::Core
