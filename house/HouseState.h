// The house's state and its one owner: the coin balance, the stored keys, the need meters and
// the flags the rooms, the mini-games, the adverts and the voice share. One per engine.
#pragma once

#include <functional>
#include <string>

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

/// The pantry key of entry `index`: "food" then the index in decimal, no separator.
inline std::string food(int index) { return kFoodPrefix + std::to_string(index); }
}  // namespace keys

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
  eng::Engine& engine_;
  int money_ = 0;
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
