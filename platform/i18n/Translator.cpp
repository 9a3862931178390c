// The current language and its catalogs.
#include "platform/i18n/Translator.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng::i18n {

// Languages are compared by address, so choosing the one already spoken neither raises the
// revision nor makes kept texts lay out again.
void Translator::setLanguage(const Language& lang) {
  if (&lang == language_) return;
  language_ = &lang;
  ++revision_;
  catalog(lang);  // read now, so a bad file is said when the language is chosen
}

const Catalog* Translator::catalog(const Language& lang) const {
  if (&lang == &english()) return nullptr;
  // The empty entry goes in before the load, so a failed file leaves it there and the next call
  // finds fresh false.
  auto [it, fresh] = catalogs_.try_emplace(lang.code);
  if (fresh) {
    std::string error;
    it->second = Catalog::load(dir_ / (std::string(lang.code) + ".mo"), error);
    if (!it->second)
      log().error("Language " + std::string(lang.code) + ": " + error +
                  "; its texts stay in English");
  }
  return it->second ? &*it->second : nullptr;
}

const std::string& Translator::translate(const std::string& msgid,
                                         const std::string& context) const {
  return translate(*language_, msgid, context);
}

const std::string& Translator::translate(const Language& lang, const std::string& msgid,
                                         const std::string& context) const {
  const Catalog* c = catalog(lang);
  const std::string* s = c ? c->find(msgid, context) : nullptr;
  // Without a translation the result refers to the caller's own msgid; a temporary made from a
  // literal dies with the full expression, so copy the text to keep it.
  return s ? *s : msgid;
}

const std::string& tr(const std::string& msgid, const std::string& context) {
  const Translator* t = Translator::current();
  return t ? t->translate(msgid, context) : msgid;
}

}  // namespace eng::i18n
