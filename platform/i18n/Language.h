// The languages the game speaks, and finding the player's among the ones a system prefers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng::i18n {

/// The typeface a language's texts are drawn in.
enum class Face { Latin, Japanese, Chinese };

struct Language {
  const char* code;    // the catalog's name: "de", "pt_BR"
  int id;              // stored as the player's choice; never reused
  const char* native;  // its name in itself, as the settings panel lists it
  Face face;
};

/// Every language, English (the texts as written) first.
const std::vector<Language>& languages();
const Language& english();
/// The language with this catalog code, null when none.
const Language* byCode(std::string_view code);
/// The language stored as `id`, null when none.
const Language* byId(int id);
/// The language for a locale name or a browser's language tag ("de_AT.UTF-8", "pt-PT",
/// "zh-Hans-CN"), null when the game has none for it. A language is found by its own code
/// whatever the region, except Chinese, where only the simplified script is ours.
const Language* match(std::string_view tag);
/// The first of `tags` the game speaks, else English.
const Language& firstMatch(const std::vector<std::string>& tags);
/// The languages the system prefers, best first: the page's navigator.languages in the browser;
/// on the desktop the locale (LANGUAGE's list, then LC_ALL, LC_MESSAGES, LANG, as gettext reads
/// them).
std::vector<std::string> systemLanguages();

}  // namespace eng::i18n
