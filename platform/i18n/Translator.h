// The engine's language: which one the game speaks now and its catalog, for every text a
// player reads. English is the texts as written and needs no catalog.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/i18n/Catalog.h"
#include "platform/i18n/Language.h"

namespace eng::i18n {

/// One per engine (its service), looked up in constant time: every label asks it every frame.
class Translator : public Service {
 public:
  /// The translator of `e`.
  static Translator* of(const Engine& e) { return &e.service<Translator>(); }
  /// The current engine's, null when there is no engine.
  static Translator* current() { return Engine::hasCurrent() ? of(Engine::current()) : nullptr; }

  /// The folder of the compiled catalogs, CODE.mo each.
  void setDirectory(std::filesystem::path dir) { dir_ = std::move(dir); }
  const std::filesystem::path& directory() const { return dir_; }

  /// Speaks `lang` from now on. A catalog that cannot be read is said once in the log, and its
  /// texts stay in English.
  void setLanguage(const Language& lang);
  const Language& language() const { return *language_; }
  /// Counts language changes, so what keeps a laid-out text knows to lay it out again.
  unsigned revision() const { return revision_; }

  /// `msgid` in the current language (itself when the catalog has no translation).
  const std::string& translate(const std::string& msgid, const std::string& context = {}) const;
  /// The same in any language.
  const std::string& translate(const Language& lang, const std::string& msgid,
                               const std::string& context = {}) const;

 private:
  const Catalog* catalog(const Language& lang) const;

  std::filesystem::path dir_;
  const Language* language_ = &english();
  unsigned revision_ = 0;
  // Read on first use; a language whose file failed keeps nullopt so it is not read again.
  mutable std::map<std::string, std::optional<Catalog>> catalogs_;
};

/// Marks an English text of the code as a catalog text (tools/i18n/extract.py finds it); it is
/// translated where it is shown.
constexpr const char* N_(const char* msgid) { return msgid; }

/// `msgid` in the current engine's language; itself without a translator.
const std::string& tr(const std::string& msgid, const std::string& context = {});

}  // namespace eng::i18n
