// The language table and locale matching.
#include "platform/i18n/Language.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng::i18n {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// The subtags of a tag, lower case, split at '-' and '_' up to its charset or modifier.
std::vector<std::string> subtags(std::string_view tag) {
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= tag.size()) {
    const std::size_t end = std::min(tag.find_first_of("-_", at), tag.size());
    if (end > at) out.push_back(lower(tag.substr(at, end - at)));
    at = end + 1;
  }
  return out;
}

#ifdef __EMSCRIPTEN__
// The browser's languages, best first, joined by commas into `out`.
// clang-format off
EM_JS(void, navigatorLanguages, (char* out, int size), {
  const list = (typeof navigator !== "undefined" && (navigator.languages || [navigator.language])) || [];
  stringToUTF8(list.filter(Boolean).join(","), out, size);
});
// clang-format on
#endif

}  // namespace

const std::vector<Language>& languages() {
  // Made at build time from po/languages.txt.
  static const std::vector<Language> all = {
#include "platform/i18n/Languages.inc"
  };
  return all;
}

const Language& english() { return languages().front(); }

const Language* byCode(std::string_view code) {
  for (const Language& l : languages())
    if (code == l.code) return &l;
  return nullptr;
}

const Language* byId(int id) {
  for (const Language& l : languages())
    if (l.id == id) return &l;
  return nullptr;
}

const Language* match(std::string_view tag) {
  const std::vector<std::string> parts = subtags(tag);
  if (parts.empty()) return nullptr;
  const std::string& lang = parts[0];
  if (lang == "zh") {
    // Traditional characters are a script of their own, told by the script or the region.
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo")
        return nullptr;
    return byCode("zh_CN");
  }
  if (lang == "pt") return byCode("pt_BR");  // our only Portuguese
  for (const Language& l : languages())
    if (lang == l.code) return &l;
  return nullptr;
}

const Language& firstMatch(const std::vector<std::string>& tags) {
  for (const std::string& t : tags)
    if (const Language* l = match(t)) return *l;
  return english();
}

std::vector<std::string> systemLanguages() {
  std::vector<std::string> out;
#ifdef __EMSCRIPTEN__
  char list[512] = "";
  navigatorLanguages(list, sizeof list);
  const std::string_view s(list);
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t end = std::min(s.find(',', at), s.size());
    if (end > at) out.emplace_back(s.substr(at, end - at));
    at = end + 1;
  }
#else
  const auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  std::string locale = env("LC_ALL");
  if (locale.empty()) locale = env("LC_MESSAGES");
  if (locale.empty()) locale = env("LANG");
  // As gettext: LANGUAGE's list counts only where a locale other than the plain one is set.
  const std::string base = locale.substr(0, locale.find_first_of(".@"));
  if (!locale.empty() && base != "C" && base != "POSIX") {
    const std::string list = env("LANGUAGE");
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = std::min(list.find(':', at), list.size());
      if (end > at) out.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  if (!locale.empty()) out.push_back(locale);
#endif
  return out;
}

}  // namespace eng::i18n
