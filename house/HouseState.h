// The house's state and its one owner: the coin balance, the stored keys, the need meters, the
// flags the rooms, the mini-games, the adverts and the voice share, what the cat owns and wears,
// its level and the daily gift. One per engine.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "house/Wardrobe.h"
#include "platform/core/Engine.h"
#include "platform/ui/Ui.h"

namespace house {

/// Every key the game keeps in the stored settings, in one place, so all code spells them alike.
namespace keys {
inline constexpr const char* kMoney = "money";              // coin balance
inline constexpr const char* kFoodPrefix = "food";          // + pantry index: count of that food
inline constexpr const char* kFirstTime = "firstTime";      // 1 once the store is set up
inline constexpr const char* kCurrentMain = "currentmain";  // 1 alive house, 2 after the cat's death
inline constexpr const char* kEsqueleto = "esqueleto";      // 1 while the cat is a skeleton
inline constexpr const char* kTumba = "tumba";              // 1 shows the tomb
inline constexpr const char* kSecret1 = "secret1";          // 1 once the sleep secret was found
inline constexpr const char* kHighScore = "HighScore";      // bounce game best score
inline constexpr const char* kMuteMusic = "MuteMusic";      // 1 mutes the bounce game's music
inline constexpr const char* kMuteEfx = "MuteEfx";          // 1 mutes its sound effects
inline constexpr const char* kOwnedPrefix = "owned";        // + item number: 1 once bought
inline constexpr const char* kCatLevel = "catLevel";        // the cat's level, 1 up (absent: 1)
inline constexpr const char* kCatExperience = "catExperience";  // earned towards the next level
inline constexpr const char* kLevelShown = "levelShown";    // the last level whose moment was seen
inline constexpr const char* kGiftDay = "giftDay";          // YYYYMMDD of the last daily gift, 0 never
inline constexpr const char* kGiftStreak = "giftStreak";    // days in a row of gifts up to it, 1 to 7
inline constexpr const char* kHopLearned = "hopLearned";    // 1 once Block Hop's first run taught its rule

/// The pantry key of entry `index`: "food" then the index in decimal, no separator.
inline std::string food(int index) { return kFoodPrefix + std::to_string(index); }
/// The key that says item `number` is owned.
inline std::string owned(int number) { return kOwnedPrefix + std::to_string(number); }
/// The key of what slot `s` wears: "wornHat", "wornGlasses", "wornNeck", "wornBack"; it holds
/// the item's number, 0 for nothing.
std::string worn(Slot s);
}  // namespace keys

/// The rules of the cat's level and of the daily gift, in numbers.
namespace progress {
inline constexpr int kMaxLevel = 50;
/// Experience that takes the cat from `level` to the next.
inline int experienceFor(int level) { return 40 + 20 * level; }
inline constexpr int kMeal = 5;        // a meal that fills the food meter
inline constexpr int kWash = 8;        // water that raised cleanliness by kWashRise at least
inline constexpr float kWashRise = 0.2f;
inline constexpr int kNight = 12;      // a sleep from half empty or less to full
inline constexpr int kMaxRun = 25;     // the most a mini-game's run gives
inline constexpr int kWeek = 7;        // the gift grows for this many days in a row
/// The coins of the gift on the `streak`th day in a row (a longer run keeps the week's).
int giftCoins(int streak);
}  // namespace progress

/// a + b, held at the int limits: a wrap would turn a rich player's balance negative.
int saturatingAdd(int a, int b);

/// The four need meters of the house on screen; each stays within 0..1 on every write.
struct Meters {
  eng::UnitFloat happy{0};
  eng::UnitFloat food{0};
  eng::UnitFloat clean{0};
  eng::UnitFloat sleep{0};
};

class HouseState : public eng::Service {
 public:
  explicit HouseState(eng::Engine& e);

  // --- Coins ---------------------------------------------------------------------------
  /// The balance, loaded from the stored "money" as the settings are set, whatever scene
  /// comes first, and again at each store's start.
  int money() const { return money_; }
  /// Adds coins (negative takes them), within the int limits, and stores the balance at once.
  void AddCoins(int coins);
  /// Takes the balance from the stored "money" again.
  void loadMoney();

  // --- Stored settings (they reach the file with the frame's commit) ---------------------
  /// The stored value of `key`; 0 when absent or when the run keeps no settings.
  int stored(const std::string& key) const;
  /// Stores `value` under `key` (nothing when the run keeps no settings).
  void store(const std::string& key, int value);
  bool isStored(const std::string& key) const;
  /// Forgets every stored key but the player's settings (language, volumes). What is held here
  /// stays, and is written back as it changes.
  void forgetStored();
  /// The stored count of pantry entry `index`, and its store.
  int pantry(int index) const { return stored(keys::food(index)); }
  void storePantry(int index, int count) { store(keys::food(index), count); }

  // --- The wardrobe (stored at once: a purchase is one unit with its payment) -------------
  bool owns(const Item& item) const { return owned_[index(item)]; }
  /// What slot `s` wears, or null.
  const Item* worn(Slot s) const { return worn_[static_cast<int>(s)]; }
  enum class Purchase { Bought, AlreadyOwned, Locked, TooPoor };
  /// Buys `item` when the cat's level has unlocked it and the balance covers its price.
  Purchase buy(const Item& item);
  /// Wears an owned item in its slot, in place of what was there; false when it is not owned.
  bool wear(const Item& item);
  void takeOff(Slot s);

  // --- The cat's level ------------------------------------------------------------------
  int level() const { return level_; }
  /// Experience towards the next level.
  int experience() const { return experience_; }
  /// Experience the next level takes in all (0 at the top level).
  int experienceToNext() const { return level_ >= progress::kMaxLevel ? 0 : progress::experienceFor(level_); }
  /// Adds experience, levelling up as it fills; returns the levels gained. A dead cat earns
  /// nothing.
  int earnExperience(int amount);
  /// Experience for a mini-game's run of `points`, one a `perPoint` points, at most kMaxRun.
  int earnForPoints(int points, int perPoint);
  /// The cat is dead: the house after its death is the one to load.
  bool catDead() const { return stored(keys::kCurrentMain) == 2; }
  /// The last level whose level-up moment the player has seen.
  int levelShown() const { return levelShown_; }
  void setLevelShown(int level);

  // --- The daily gift (days are Calendar.h's day numbers) -------------------------------
  /// The day of the last gift, if any.
  std::optional<long> lastGiftDay() const { return giftDay_; }
  int giftStreak() const { return giftStreak_; }
  /// Whether a gift waits on `today`: never twice on one day, nor on a day before the last one
  /// (a clock turned back).
  bool giftWaiting(long today) const { return !giftDay_ || today > *giftDay_; }
  /// The streak a gift taken on `today` would make: one more after yesterday's, else 1.
  int giftStreakOn(long today) const;
  /// Takes today's gift: the coins are paid and the day stored in one unit. Returns the coins,
  /// 0 when no gift waits.
  int claimGift(long today);

  // --- Shared by the house, the mini-games and the voice; never stored ------------------
  bool sleeping = false;     // the cat is asleep: the sleep meter fills, the microphone rests
  bool isplaying = false;    // back from a mini-game: the next house start fills happiness
  bool cleaning = false;     // the shower runs: the cleanliness meter fills
  bool readytohear = false;  // the microphone may be listened to
  bool inarea = false;       // the sock touches the cat
  Meters meters;
  // Food, cleanliness and sleep kept for the next house (happiness is not).
  float sleepValue = 0;
  float foodValue = 0;
  float cleanValue = 0;

  void settingsChanged(eng::Engine& e) override;

 private:
  static std::size_t index(const Item& item);
  /// Takes the wardrobe, the level and the gift from the stored settings; a stored value that
  /// makes no sense reads as the nearest one that does, with one error line naming its key.
  void loadProgress();

  eng::Engine& engine_;
  int money_ = 0;
  std::vector<bool> owned_;  // by catalogue index
  std::array<const Item*, kSlots> worn_{};
  int level_ = 1;
  int experience_ = 0;
  int levelShown_ = 1;
  std::optional<long> giftDay_;
  int giftStreak_ = 0;
};

/// The house of `e`.
inline HouseState& state(const eng::Engine& e) { return e.service<HouseState>(); }
/// The house of the current engine.
inline HouseState& state() { return state(eng::engine()); }

/// One of the house's shared values as a component type shows it in the dump's statics.
template <class F>
std::function<eng::Json(const eng::Engine&)> shown(F HouseState::*member) {
  return [member](const eng::Engine& e) { return eng::FieldCodec<F>::write(state(e).*member); };
}

}  // namespace house
