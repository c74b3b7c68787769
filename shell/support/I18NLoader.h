#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vestan::Support {

// One language table: groups of keyed texts, read from a JSON text through the loader
// ({"~": {"title": "..."}, "shop": {"buy": "Buy {0}"}}). Group "~" holds the keys looked up
// without a group.
class I18NLoader {
 public:
  using Table = std::map<std::string, std::map<std::string, std::string>>;

  // The table of a language: dir + "/" + filename for the default language (and for an absent
  // or empty one), dir + "@" + lang + "/" + filename for any other.
  static I18NLoader Get(const std::string& dir, const std::optional<std::string>& lang, const std::string& filename);

  // Loads Loader::LoadText(name, ".json"). A missing table (warning) or one that does not read
  // (error, naming it and the reason) leaves the table empty and IsLoaded false.
  explicit I18NLoader(const std::string& name);

  // The text of key ("item", or "group/item" where the item may hold further "/"), with {0},
  // {1}, ... replaced by args when given ("{{" and "}}" are braces); the key itself when the
  // table has no such text. A text whose placeholders do not fit the args is returned as stored,
  // with a warning.
  std::string Load(const std::string& key, const std::optional<std::vector<std::string>>& args = std::nullopt) const;

  // The table of a JSON text; throws for bad JSON or a group or text of another shape.
  static Table ReadTable(std::string_view text);

  const Table& data() const { return data_; }
  bool IsLoaded() const { return loaded_; }
  const std::string& name() const { return name_; }

  // Composite formatting of strings: {index}, {index,alignment} and {index:format} (the format
  // is ignored, as for texts); "{{" and "}}" stand for braces. Throws Engine::Error for a brace
  // out of place or an index beyond args.
  static std::string Format(const std::string& text, const std::vector<std::string>& args);

 private:
  std::string name_;
  Table data_;
  bool loaded_ = false;
};

}  // namespace Vestan::Support
