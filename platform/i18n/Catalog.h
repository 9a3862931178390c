// A message catalog in GNU gettext's compiled form (.mo): the translations of one language,
// looked up by the English text (and an optional context).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng::i18n {

class Catalog {
 public:
  /// Reads a .mo file's bytes (either byte order). A file that is cut short, points outside
  /// itself or is not UTF-8 gives nullopt and one line in `error` saying what is wrong.
  static std::optional<Catalog> parse(std::string_view bytes, std::string& error);
  /// parse() on the file at `path`; `error` names the file.
  static std::optional<Catalog> load(const std::filesystem::path& path, std::string& error);

  /// The translation of `msgid` in `context` (empty: none), null when the catalog has none.
  /// A plural entry answers for its singular with its first form.
  const std::string* find(std::string_view msgid, std::string_view context = {}) const;
  /// How many messages it translates (the header not counted).
  std::size_t size() const { return messages_.size(); }
  /// Every translation, by its key: the English, after its context and "\x04" when it has one.
  const std::unordered_map<std::string, std::string>& messages() const { return messages_; }
  /// The header's Language field, empty when it has none.
  const std::string& language() const { return language_; }

 private:
  std::unordered_map<std::string, std::string> messages_;  // key: context \x04 msgid, or msgid
  std::string language_;
};

}  // namespace eng::i18n
