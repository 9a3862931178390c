// The house's state: the balance, the wardrobe, the level and the gift, and the stored settings
// they are read from and written to.
#include "house/HouseState.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/storage/Settings.h"

namespace house {

std::string keys::worn(Slot s) {
  switch (s) {
    case Slot::Hat: return "wornHat";
    case Slot::Glasses: return "wornGlasses";
    case Slot::Neck: return "wornNeck";
    case Slot::Back: return "wornBack";
  }
  return "wornHat";
}

int progress::giftCoins(int streak) {
  // The clamp comes before the subtraction, so the index stays within the table: a streak of 0
  // gives 10 coins, 3 gives 20 and 9 gives 50.
  static constexpr int kCoins[kWeek] = {10, 15, 20, 25, 30, 40, 50};
  return kCoins[std::clamp(streak, 1, kWeek) - 1];
}

namespace {
// Only logs: the caller picks the value to hold, and the stored one stays until something writes
// that key.
void badValue(const std::string& key, int value, const std::string& readsAs) {
  eng::log().error("setting '" + key + "' holds " + std::to_string(value) + "; it reads as " + readsAs);
}

/// YYYYMMDD, the stored form of a day.
int storedDay(long day) {
  const eng::CivilDate d = eng::civilFromDays(day);
  // 9 March 2024 becomes 2024 * 10000 + 3 * 100 + 9 = 20240309.
  return d.year * 10000 + d.month * 100 + d.day;
}

// Undoes storedDay: 20240309 is split into "2024-03-09" for parseDay. Zero, the absent value, and
// negatives give no day.
std::optional<long> dayOfStored(int yyyymmdd) {
  if (yyyymmdd <= 0) return std::nullopt;
  char text[16];
  // The largest int prints as 214748-36-47, 12 characters, so the buffer holds it even before the
  // upper limit is tested.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
  if (yyyymmdd > 99991231) return std::nullopt;
  return eng::parseDay(text);
}
}  // namespace

int saturatingAdd(int a, int b) {
  // The sum is made in the wider type, since an int overflow could not be tested for afterwards.
  const long long s = static_cast<long long>(a) + b;
  if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (s < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(s);
}

// `owned_` must have its full size before loadProgress runs, which writes to it by catalogue
// index.
HouseState::HouseState(eng::Engine& e) : engine_(e), owned_(catalogue().size(), false) {
  loadMoney();
  loadProgress();
}

// A run that drops its store keeps the balance and the progress it holds.
void HouseState::settingsChanged(eng::Engine&) {
  // Without a store every key would read as 0 and wipe what is held.
  if (!engine_.settings()) return;
  loadMoney();
  loadProgress();
}

// Works by address, so `item` must be an element of the catalogue itself; a copy would give a
// meaningless index.
std::size_t HouseState::index(const Item& item) { return static_cast<std::size_t>(&item - catalogue().data()); }

void HouseState::loadProgress() {
  for (const Item& item : catalogue()) {
    const std::string key = keys::owned(item.number);
    const int v = stored(key);
    if (v != 0 && v != 1) badValue(key, v, v > 0 ? "1 (owned)" : "0 (not owned)");
    owned_[index(item)] = v > 0;
  }
  // An item number no catalogue knows (a later release's, or a slip) owns nothing here.
  if (const eng::Settings* s = engine_.settings()) {
    const std::string prefix = keys::kOwnedPrefix;
    for (const auto& [key, value] : s->all()) {
      if (key.compare(0, prefix.size(), prefix) != 0 || value == 0) continue;
      const std::string digits = key.substr(prefix.size());
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      // Nine digits always fit an int, so the length test, made first, keeps std::stoi from
      // throwing on a longer number.
      if (digits.size() > 9 || !itemByNumber(std::stoi(digits)))
        eng::log().error("setting '" + key + "' names no item of the wardrobe; it is passed over");
    }
  }
  // Needs the owned flags filled above, since a slot may only hold an owned item.
  for (int i = 0; i < kSlots; ++i) {
    const Slot slot = static_cast<Slot>(i);
    const std::string key = keys::worn(slot);
    const int v = stored(key);
    const Item* item = itemByNumber(v);
    worn_[i] = nullptr;
    if (v == 0) continue;
    if (!item || item->slot != slot)
      badValue(key, v, "nothing (no such item for this slot)");
    else if (!owned_[index(*item)])
      badValue(key, v, "nothing (the item is not owned)");
    else
      worn_[i] = item;
  }
  const int storedLevel = stored(keys::kCatLevel);
  // The level is settled before the experience and the level shown, because both take their upper
  // limit from it.
  level_ = std::clamp(storedLevel, 1, progress::kMaxLevel);
  // Absent reads as 0, a cat that has not levelled up yet.
  if (storedLevel != 0 && storedLevel != level_) badValue(keys::kCatLevel, storedLevel, std::to_string(level_));
  const int storedExperience = stored(keys::kCatExperience);
  // Level 1 needs 60, so a stored 75 reads as 59, one short of a level-up. At the top level the
  // need is 0 and only 0 is left.
  experience_ = std::clamp(storedExperience, 0, std::max(0, experienceToNext() - 1));
  if (storedExperience != experience_) badValue(keys::kCatExperience, storedExperience, std::to_string(experience_));
  const int shown = stored(keys::kLevelShown);
  levelShown_ = std::clamp(shown, 1, level_);
  if (shown != 0 && shown != levelShown_) badValue(keys::kLevelShown, shown, std::to_string(levelShown_));
  const int day = stored(keys::kGiftDay);
  giftDay_ = dayOfStored(day);
  if (day != 0 && !giftDay_) badValue(keys::kGiftDay, day, "0 (no gift yet)");
  const int streak = stored(keys::kGiftStreak);
  // The streak counts only beside a valid gift day: without one it is 0, with one at least 1.
  giftStreak_ = giftDay_ ? std::clamp(streak, 1, progress::kWeek) : 0;
  if (streak != giftStreak_ && (giftDay_ || streak != 0)) badValue(keys::kGiftStreak, streak, std::to_string(giftStreak_));
}

// The order of the tests decides the answer: an item both locked and too dear is reported as
// Locked. A balance equal to the price is enough.
HouseState::Purchase HouseState::buy(const Item& item) {
  if (owns(item)) return Purchase::AlreadyOwned;
  if (level_ < item.level) return Purchase::Locked;
  if (money_ < item.price) return Purchase::TooPoor;
  AddCoins(-item.price);
  owned_[index(item)] = true;
  store(keys::owned(item.number), 1);
  return Purchase::Bought;
}

bool HouseState::wear(const Item& item) {
  if (!owns(item)) return false;
  // Keeps a pointer to the item, not a copy, so it has to outlive this state, as catalogue entries
  // do.
  worn_[static_cast<int>(item.slot)] = &item;
  store(keys::worn(item.slot), item.number);
  return true;
}

void HouseState::takeOff(Slot s) {
  worn_[static_cast<int>(s)] = nullptr;
  store(keys::worn(s), 0);
}

// One call can cross several levels: at level 1 with 50, earning 100 makes 150; 60 go to reach
// level 2, 80 to reach level 3, and 10 remain, so it returns 2.
int HouseState::earnExperience(int amount) {
  if (amount <= 0 || catDead() || level_ >= progress::kMaxLevel) return 0;
  int gained = 0;
  long total = static_cast<long>(experience_) + amount;
  // The level limit is needed here: at the top experienceToNext is 0, so the second test alone
  // would never stop the climb.
  while (level_ < progress::kMaxLevel && total >= experienceToNext()) {
    total -= experienceToNext();
    ++level_;
    ++gained;
  }
  // Experience left over at the top level is dropped.
  experience_ = level_ >= progress::kMaxLevel ? 0 : static_cast<int>(total);
  store(keys::kCatExperience, experience_);
  if (gained) store(keys::kCatLevel, level_);
  return gained;
}

int HouseState::earnForPoints(int points, int perPoint) {
  if (points <= 0 || perPoint <= 0) return 0;
  // Whole division drops the remainder: 29 points at 10 a piece earn 2.
  return earnExperience(std::min(points / perPoint, progress::kMaxRun));
}

void HouseState::setLevelShown(int level) {
  levelShown_ = std::clamp(level, 1, level_);
  store(keys::kLevelShown, levelShown_);
}

int HouseState::giftStreakOn(long today) const {
  // A streak of 6 becomes 7 and then stays there. A missed day, or no gift before, starts again at
  // 1.
  if (giftDay_ && today == *giftDay_ + 1) return std::min(giftStreak_ + 1, progress::kWeek);
  return 1;
}

int HouseState::claimGift(long today) {
  if (!giftWaiting(today)) return 0;
  // Must come before `giftDay_` changes, as the streak is worked out from the previous gift's day.
  giftStreak_ = giftStreakOn(today);
  giftDay_ = today;
  const int coins = progress::giftCoins(giftStreak_);
  AddCoins(coins);
  store(keys::kGiftDay, storedDay(today));
  store(keys::kGiftStreak, giftStreak_);
  return coins;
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

// The balance held in `money_` is not read again here, so the next AddCoins builds on it and
// stores it anew.
void HouseState::forgetStored() {
  eng::Settings* s = engine_.settings();
  if (!s) return;
  // The player's language and volumes are not the cat's progress: a fresh start keeps them.
  const auto kept = eng::Preferences::storedChoices(*s);
  // The choices are collected before the wipe and written back after it; the other order would
  // lose them.
  s->deleteAll();
  for (const auto& [key, value] : kept) s->setInt(key, value);
  // A fresh start has nothing to wear, a kitten's level and no gift yet.
  loadProgress();
}

}  // namespace house
