// The wardrobe, the cat's level and the daily gift through the real game, launch after launch on
// one data folder, as a player (or a bot) meets them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ControlledGame.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testsupport::ControlledGame;

namespace {

const char* const kWardrobe = "BedroomUI/WardrobeButton";

// Each test gets its own folder, and each launch() starts the game anew on it, so what one launch
// stores is what the next one reads. A test queues event lines with at() or call(), lets frames
// run with step(), and reads the JSON state that step() returns through the lookups below.
class WardrobeGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the process id keep tests that run side by side from sharing stored
    // data.
    dir = fs::temp_directory_path() /
          ("mimicat-wardrobe-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    // A folder left behind under the same name would hand its stored values to the first launch.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// A launch of the game on the test's data folder, its standard error kept.
  std::unique_ptr<ControlledGame> launch(std::vector<std::string> extra = {}) {
    // The game's data sits in a subfolder, so a test can erase it between cases without touching
    // stderr.txt beside it.
    std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ControlledGame>(args, errFile());
  }
  /// An event line for the frame the game runs next.
  static void at(ControlledGame& g, const std::string& event) { g.send(std::to_string(g.frame() + 1) + " " + event); }
  static void call(ControlledGame& g, const std::string& what) { at(g, "call " + what); }

  std::string errFile() const { return (dir / "stderr.txt").string(); }
  std::string errors() const {
    std::ifstream in(errFile());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The result refers into `d`, so the state must be kept in a variable for as long as the result
  // is used. A path that is not there throws with its name, which ends the test instead of reading
  // as null.
  static const Json& object(const Json& d, const std::string& path) {
    for (const auto& o : d["objects"])
      if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
  }
  static int money(const Json& d) { return d["statics"]["StoreController.money"].get<int>(); }
  static const Json& item(const Json& d, const std::string& id) {
    for (const auto& i : d["statics"]["Wardrobe.items"])
      if (i["id"] == id) return i;
    throw std::runtime_error("no item " + id);
  }
  // One entry for each of hat, glasses, neck and back: the id of the item worn there, or null for
  // a bare place.
  static const Json& worn(const Json& d) { return d["statics"]["Wardrobe.worn"]; }
  // The renderer of one wearable's object. `enabled` tells whether anything is drawn there,
  // `sprite` which picture.
  static const Json& mount(const Json& d, const std::string& path) {
    return object(d, path)["components"]["SpriteRenderer"];
  }

  fs::path dir;
};

}  // namespace

TEST_F(WardrobeGame, AnItemCostsItsPriceExactlyOnceItsLevelIsReached) {
  // The hat costs 150 and needs level 4. The cases are the exact price at the exact level, one
  // coin short, and plenty of money one level short. A refusal must leave the money whole.
  const struct {
    const char* money;
    const char* level;
    bool bought;
    int left;
  } cases[] = {{"150", "4", true, 0}, {"149", "4", false, 149}, {"1000", "3", false, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("money ") + c.money + ", level " + c.level);
    // Without this the hat bought in the first case would already be owned in the next.
    fs::remove_all(dir / "data");
    auto g = launch({"--pref", std::string("money=") + c.money, "--pref", std::string("catLevel=") + c.level});
    g->step();
    call(*g, std::string(kWardrobe) + " Wardrobe.Buy top_hat");
    const Json d = g->step();
    EXPECT_EQ(item(d, "top_hat")["price"], 150);
    EXPECT_EQ(item(d, "top_hat")["owned"], c.bought);
    EXPECT_EQ(money(d), c.left);
    // The running count and the stored one are compared separately: a purchase that changed just
    // one of them would come undone, or be paid again, at the next launch.
    EXPECT_EQ(d["settings"]["money"], c.left);
    // Bought is worn at once, and its key is stored in the same frame as the payment.
    EXPECT_EQ(worn(d)["hat"], c.bought ? Json("top_hat") : Json(nullptr));
    // After a refusal the key may be absent, which the default reads as 0.
    EXPECT_EQ(d["settings"].value("owned4", 0), c.bought ? 1 : 0);
    EXPECT_EQ(g->finish(), 0);
  }
}

TEST_F(WardrobeGame, WhatTheCatWearsComesBackAtTheNextLaunchOnEachPictureAndStartingOverClearsIt) {
  {
    // The braces end this launch before the next one opens the same folder.
    auto g = launch({"--pref", "money=500", "--pref", "catLevel=4"});
    g->step();
    // All six calls are queued before the step, so they carry the same frame number and run in
    // this order. The sunglasses come off before the round glasses are tried, which is why the
    // glasses place ends up bare.
    for (const char* op : {"Buy top_hat", "Buy sunglasses", "Buy bow_tie", "TakeOff glasses", "Wear round_glasses",
                           "TakeOff neck"})
      call(*g, std::string(kWardrobe) + " Wardrobe." + op);
    const Json d = g->step();
    // 240 is left: three purchases are charged, while taking a thing off refunds nothing and the
    // refused Wear costs nothing.
    EXPECT_EQ(money(d), 500 - 150 - 70 - 40);
    EXPECT_EQ(g->finish(), 0);
  }
  // No --pref this time: everything checked below has to come from the data folder.
  auto g = launch();
  Json d = g->step(2);
  EXPECT_EQ(worn(d), Json({{"hat", "top_hat"}, {"glasses", nullptr}, {"neck", nullptr}, {"back", nullptr}}))
      << "the round glasses were never bought, so the glasses came off for good";
  // Taking a thing off keeps it owned.
  EXPECT_TRUE(item(d, "sunglasses")["owned"]);
  // `hat` refers into `d`, so it must not be used once the next step assigns `d` anew.
  const Json& hat = mount(d, "Cat/WearHat");
  EXPECT_TRUE(hat["enabled"]);
  EXPECT_EQ(hat["sprite"], "wear_top_hat.svg");
  EXPECT_FALSE(mount(d, "Cat/WearGlasses")["enabled"]);
  // Heights are compared with the cat's own position, so the checks hold wherever the scene puts
  // the cat.
  const double catY = object(d, "Cat")["position"][1].get<double>();
  const double sitting = object(d, "Cat/WearHat")["position"][1].get<double>();
  EXPECT_GT(sitting, catY + 2) << "on the head, near the top of the picture";

  // Curled up asleep, the hat goes down with the head.
  call(*g, "GameController FeaturesController.sleep");
  d = g->step(2);
  EXPECT_EQ(object(d, "Cat")["components"]["Outfit"]["picture"], "cat_sleeping.svg");
  EXPECT_TRUE(mount(d, "Cat/WearHat")["enabled"]);
  EXPECT_LT(object(d, "Cat/WearHat")["position"][1].get<double>(), catY) << "the sleeping head is low";

  // "Start over" forgets it with the rest.
  call(*g, "GameController StoreController.ClearCache");
  // Queued after the clearing, so the house is loaded from settings that are already empty.
  call(*g, "ToFreshHouse LoadScene.LoadLevel");
  d = g->step(2);
  EXPECT_EQ(worn(d)["hat"], nullptr);
  EXPECT_FALSE(item(d, "top_hat")["owned"]);
  EXPECT_FALSE(mount(d, "Cat/WearHat")["enabled"]);
  EXPECT_EQ(g->finish(), 0);
  EXPECT_EQ(errors(), "");
}

// The balloon is bought in the house, and each jumper scene is then launched directly on the same
// folder. The stored settings are all that carries it over.
TEST_F(WardrobeGame, TheJumpersCatWearsItToo) {
  {
    auto g = launch({"--pref", "money=100", "--pref", "catLevel=2"});
    g->step();
    call(*g, std::string(kWardrobe) + " Wardrobe.Buy balloon");
    // A queued call waits for its frame, so the game has to run one before it is told to finish.
    g->step();
    EXPECT_EQ(g->finish(), 0);
  }
  for (const char* scene : {"Game_Horizontal", "Game_Vertical", "DuskDashMenu"}) {
    SCOPED_TRACE(scene);
    auto g = launch({"--scene", scene});
    const Json d = g->step(3);
    // The menu's cat is an object of its own, while in both games the cat is the body under the
    // player.
    const std::string body = std::string(scene) == "DuskDashMenu" ? "MenuCat" : "Player/Body";
    EXPECT_TRUE(mount(d, body + "/WearBack")["enabled"]);
    EXPECT_EQ(mount(d, body + "/WearBack")["sprite"], "wear_balloon.svg");
    // A place with nothing on it keeps its object but must not draw.
    EXPECT_FALSE(mount(d, body + "/WearHat")["enabled"]);
    EXPECT_EQ(g->finish(), 0);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(WardrobeGame, TheGiftGrowsDayByDayAMissedDayStartsAgainAndAClockTurnedBackGivesNothing) {
  // The rows depend on their order, since all launches share one data folder and each reads the
  // last gift's day and the streak left by the row before. On 2026-03-04 the gift falls back to 10
  // because 03-03 was missed, and the two rows after it pay nothing and leave the streak at 1.
  // From 2027-01-20 the gifts climb through 10, 15, 20, 25, 30, 40 to 50, and the eighth day pays
  // 50 again with the streak held at 7.
  const struct {
    const char* today;
    int coins;  // 0: no box today
    int streak;
  } days[] = {
      {"2026-03-01", 10, 1}, {"2026-03-01", 0, 1},  // once a day, launch again or not
      {"2026-03-02", 15, 2}, {"2026-03-04", 10, 1},  // a missed day starts again
      {"2026-03-03", 0, 1},  {"2026-03-04", 0, 1},  // the clock turned back: not even on the last gift's day
      {"2027-01-20", 10, 1},                         // far ahead: one gift, not a month's
      {"2027-01-21", 15, 2}, {"2027-01-22", 20, 3}, {"2027-01-23", 25, 4}, {"2027-01-24", 30, 5},
      {"2027-01-25", 40, 6}, {"2027-01-26", 50, 7}, {"2027-01-27", 50, 7},  // a week's is the most
  };
  // The total expected over all launches so far. It reaches 275 after the last row.
  int coins = 0;
  for (const auto& day : days) {
    SCOPED_TRACE(day.today);
    auto g = launch({"--today", day.today});
    Json d = g->step();
    EXPECT_EQ(object(d, "TalkRoomUI/DailyGift/Box")["activeSelf"], day.coins > 0);
    EXPECT_EQ(d["statics"]["DailyGift.gift"]["coins"], day.coins > 0 ? Json(day.coins) : Json(nullptr));
    // The same two events are sent on days without a box, where they must leave the coins alone.
    at(*g, "click TalkRoomUI/DailyGift/Box");
    call(*g, "TalkRoomUI/DailyGift DailyGift.Open");  // a second try the same day does nothing
    d = g->step(3);
    coins += day.coins;
    EXPECT_EQ(money(d), coins);
    // On a day without a gift this is the stored streak, unchanged by the launch.
    EXPECT_EQ(d["statics"]["DailyGift.gift"]["streak"], day.streak);
    EXPECT_FALSE(d["statics"]["DailyGift.gift"]["waiting"]);
    // Without a gift the last gift's day stays what it was, which need not be today, and no card
    // is due.
    if (day.coins) {
      EXPECT_EQ(d["statics"]["DailyGift.gift"]["lastGift"], day.today);
      EXPECT_TRUE(object(d, "Notice/Card")["activeSelf"]);
      EXPECT_EQ(object(d, "Notice/Card/Title")["components"]["Text"]["text"], "+" + std::to_string(day.coins) + " coins");
    }
    EXPECT_EQ(g->finish(), 0);
  }
}

TEST_F(WardrobeGame, CareEarnsExperienceALevelIsCelebratedAndADeadCatEarnsNothing) {
  const std::string fc = "call GameController FeaturesController.";
  // The event goes to the next frame, and `framesAfter` frames then run before the following event
  // is sent.
  struct Step {
    std::string event;
    int framesAfter;
  };
  // From a fresh cat 2 short of its first level (60), each with its own launch.
  const struct {
    const char* what;
    std::vector<std::string> prefs;
    std::vector<Step> steps;
    // Reaching 60 moves the cat to level 2 and the count goes on from the remainder. The meal
    // earns 5, as 58 + 5 = 63 leaves 3; the wash earns 8 and leaves 6; the night and nap together
    // earn 12 and leave 10. The deadly meal and the splash leave 58 as it was.
    int level, experience;
  } deeds[] = {
      {"a meal", {"food1=1"}, {{fc + "ChangeRoom -3", 1}, {"key 2 down", 1}, {"key 2 up", 2}}, 2, 3},
      {"a deadly meal", {"food6=1"}, {{fc + "ChangeRoom -3", 1}, {"key 7 down", 1}, {"key 7 up", 2}}, 1, 58},
      {"a wash",
       {},
       {{fc + "ChangeRoom -2", 1}, {"call Rooms/Bathroom ShowerController.OpenWater", 90},
        {"call Rooms/Bathroom ShowerController.CutWater", 2}},
       2, 6},
      {"a splash", {}, {{fc + "ChangeRoom -2", 1}, {"call Rooms/Bathroom ShowerController.OpenWater", 20},
                        {"call Rooms/Bathroom ShowerController.CutWater", 2}}, 1, 58},
      // A whole night once; sleeping again as soon as it wakes, already rested, is only a nap.
      {"a night and a nap",
       {},
       {{fc + "sleep", 330}, {fc + "WakeUp", 70}, {fc + "sleep", 30}, {fc + "WakeUp", 70}},
       2, 10},
  };
  for (const auto& deed : deeds) {
    SCOPED_TRACE(deed.what);
    // Each deed starts from the same 58 points, with no level or food left by the deed before.
    fs::remove_all(dir / "data");
    std::vector<std::string> args = {"--pref", "catExperience=58"};
    for (const auto& p : deed.prefs) args.insert(args.end(), {"--pref", p});
    auto g = launch(args);
    Json d = g->step();
    for (const auto& step : deed.steps) {
      at(*g, step.event);
      d = g->step(step.framesAfter);
    }
    EXPECT_EQ(d["statics"]["LevelBar.level"], deed.level);
    EXPECT_EQ(d["statics"]["LevelBar.experience"], deed.experience);
    // A cat that never rose may have no stored level, which counts as 1.
    EXPECT_EQ(d["settings"].value("catLevel", 1), deed.level);
    if (deed.level == 2) {
      EXPECT_EQ(d["statics"]["LevelBar.levelShown"], 2);
      EXPECT_EQ(object(d, "HUD/Level/Label")["components"]["Text"]["text"], "Level 2");
      EXPECT_EQ(object(d, "Notice/Card/Title")["components"]["Text"]["text"], "Level 2!");
      EXPECT_EQ(object(d, "Notice/Card/Line")["components"]["Text"]["text"], "New things in the wardrobe!");
    }
    EXPECT_EQ(g->finish(), 0);
  }
}

// 50 points of experience and a tenth of a score of 100 make exactly 60, so the level must rise on
// reaching the threshold and not just beyond it.
TEST_F(WardrobeGame, AMiniGamesPointsRaiseTheLevelWhichTheHouseCelebratesWhenItShows) {
  auto g = launch({"--scene", "Game_Horizontal", "--pref", "catExperience=50"});
  g->step();
  // The score has to stand before the death, which ends the run and turns the points into
  // experience.
  call(*g, "HUD/Run/ScorePlate/Value Hoplark.Horizontal.Score.SetScore 100");
  call(*g, "Player Hoplark.Horizontal.Player.OnDeath");
  Json d = g->step();
  EXPECT_EQ(d["statics"]["LevelBar.level"], 2) << "a tenth of the points";
  // The level reached and the level already celebrated are kept apart, so a rise earned in another
  // scene waits for the house.
  EXPECT_EQ(d["statics"]["LevelBar.levelShown"], 1) << "nobody has seen it yet";
  call(*g, "Run LoadScene.GoToMain");
  d = g->step(3);
  EXPECT_EQ(d["scene"], "Main1");
  EXPECT_EQ(d["statics"]["LevelBar.levelShown"], 2);
  EXPECT_TRUE(object(d, "Notice/Card")["activeSelf"]);
  EXPECT_EQ(g->finish(), 0);
}

TEST_F(WardrobeGame, StoredValuesThatMakeNoSenseReadAsTheNearestSoundOnesWithALineEach) {
  // A level above the range becomes 50 with no experience left over. At level 3 the experience is
  // cut to 99, and the surplus does not lift the cat to level 4.
  const struct {
    std::vector<std::string> prefs;
    int level, experience;
    std::vector<std::string> keys;  // each named in one error line
  } cases[] = {
      {{"wornHat=99", "wornGlasses=4", "owned7=5", "owned99=1", "wornNeck=11", "catLevel=-3", "catExperience=-7",
        "giftDay=20261340", "giftStreak=12"},
       1, 0,
       {"wornHat", "wornGlasses", "owned7", "owned99", "wornNeck", "catLevel", "catExperience", "giftDay", "giftStreak"}},
      {{"catLevel=99", "catExperience=5000", "levelShown=80"}, 50, 0, {"catLevel", "catExperience", "levelShown"}},
      {{"catLevel=3", "catExperience=5000"}, 3, 99, {"catExperience"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefs.front());
    fs::remove_all(dir / "data");
    std::vector<std::string> args;
    for (const auto& p : c.prefs) args.insert(args.end(), {"--pref", p});
    auto g = launch(args);
    const Json d = g->step(2);
    EXPECT_EQ(d["statics"]["LevelBar.level"], c.level);
    EXPECT_EQ(d["statics"]["LevelBar.experience"], c.experience);
    // `c` refers to the array's own element, so comparing addresses picks out the first case.
    if (&c == &cases[0]) {
      // Item 4 is the top hat, as its key owned4 shows, so it cannot be worn as glasses.
      EXPECT_EQ(worn(d), Json({{"hat", nullptr}, {"glasses", nullptr}, {"neck", nullptr}, {"back", nullptr}}));
      EXPECT_TRUE(item(d, "sunglasses")["owned"]) << "5 reads as owned";
      EXPECT_EQ(d["statics"]["DailyGift.gift"]["lastGift"], nullptr);
      EXPECT_EQ(d["statics"]["DailyGift.gift"]["streak"], 0);
    }
    EXPECT_EQ(g->finish(), 0);
    const std::string err = errors();
    // The count is exact, so the file must hold this launch's lines alone: the second case expects
    // 3 after the first one wrote 9.
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), c.keys.size()) << err;
    // The quotes make the whole key match, not a part of a longer one.
    for (const auto& k : c.keys) EXPECT_NE(err.find("'" + k + "'"), std::string::npos) << k << " in " << err;
  }
}
