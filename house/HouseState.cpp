// The house's state: the balance and the stored settings it reads and writes.
#include "house/HouseState.h"

#include <limits>

#include "platform/prefs/Preferences.h"
#include "platform/storage/Settings.h"

namespace house {

int saturatingAdd(int a, int b) {
  const long long s = static_cast<long long>(a) + b;
  if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (s < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(s);
}

HouseState::HouseState(eng::Engine& e) : engine_(e) { loadMoney(); }

// A run that drops its store keeps the balance it holds.
void HouseState::settingsChanged(eng::Engine&) {
  if (engine_.settings()) loadMoney();
}

void HouseState::loadMoney() { money_ = stored(keys::kMoney); }

void HouseState::AddCoins(int coins) {
  money_ = saturatingAdd(money_, coins);
  store(keys::kMoney, money_);
}

int HouseState::stored(const std::string& key) const {
  const eng::Settings* s = engine_.settings();
  return s ? s->getInt(key) : 0;
}

void HouseState::store(const std::string& key, int value) {
  if (eng::Settings* s = engine_.settings()) s->setInt(key, value);
}

bool HouseState::isStored(const std::string& key) const {
  const eng::Settings* s = engine_.settings();
  return s && s->hasKey(key);
}

void HouseState::forgetStored() {
  eng::Settings* s = engine_.settings();
  if (!s) return;
  // The player's language and volumes are not the cat's progress: a fresh start keeps them.
  const auto kept = eng::Preferences::storedChoices(*s);
  s->deleteAll();
  for (const auto& [key, value] : kept) s->setInt(key, value);
}

}  // namespace house
