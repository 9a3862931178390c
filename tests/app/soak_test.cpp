// A seeded monkey through the real binary: pointer moves, presses, keys, clicks on the house's
// controls and calls of its operations, over launches of "Main1" and "Main2" that share their
// data. Every launch must end cleanly, with no error line, and every dump must hold sane values.
// MIMICAT_SOAK_FRAMES sets the length (default 10000 frames).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr long kFramesPerLaunch = 5000;
constexpr long kDumpEvery = 1000;
constexpr unsigned kSeed = 20261224;
// The cat's mouth in window pixels, where a dragged food is eaten.
constexpr int kMouthX = 270, kMouthY = 646;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int runBinary(const std::string& args, const fs::path& errFile) {
  const std::string cmd = std::string(MIMICAT_BIN) + " --headless " + args + " 2>" + errFile.string() + " >/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// What the monkey may touch: controls and components present in both houses, since the game
/// itself can switch from one to the other in the middle of a launch.
struct Reach {
  std::vector<std::string> controls;  // objects with a Button
  std::string meters, bathroom;       // the FeaturesController/StoreController object, the ShowerController one
  int pantry = 0;                     // pantry entries in both
  std::vector<int> spawnable;         // pantry entries with a food template in both
  struct Door {
    float x0, y0, x1, y1;  // window pixels
  };
  std::vector<Door> doors;  // controls that leave the house: no press of the monkey's lands there
  bool onADoor(int x, int y) const {
    for (const Door& d : doors)
      if (static_cast<float>(x) >= d.x0 && static_cast<float>(x) <= d.x1 && static_cast<float>(y) >= d.y0 && static_cast<float>(y) <= d.y1)
        return true;
    return false;
  }
};

Reach reachOf(const std::vector<Json>& dumps) {
  Reach r;
  std::map<std::string, int> buttons;
  std::map<int, int> templates;
  r.pantry = 1 << 30;
  for (const Json& d : dumps) {
    for (const Json& o : d["objects"]) {
      const Json& c = o["components"];
      const std::string path = o["path"];
      // The house is what the monkey walks; a control that opens a mini-game or the effects
      // gallery would leave it.
      const std::string onClick = c.contains("Button") ? c["Button"]["onClick"].dump() : "";
      const bool leaves = onClick.find("LoadScene.LoadLevel") != std::string::npos ||
                          onClick.find("DemoScript.GoFade") != std::string::npos;
      if (c.contains("Button") && !leaves) ++buttons[path];
      if (leaves && c.contains("RectTransform")) {
        // The canvas is at its reference size, so the rectangle is as the scene gives it.
        const float cx = o["screen"][0], cy = o["screen"][1];
        const float w = c["RectTransform"]["size"][0], h = c["RectTransform"]["size"][1];
        r.doors.push_back({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
      }
      if (c.contains("FeaturesController") && c.contains("StoreController")) {
        r.meters = path;
        r.pantry = std::min(r.pantry, static_cast<int>(c["StoreController"]["foodCount"].size()));
        const Json& food = c["StoreController"]["food"];
        for (std::size_t i = 0; i < food.size(); ++i)
          if (!food[i].is_null()) ++templates[static_cast<int>(i)];
      }
      if (c.contains("ShowerController")) r.bathroom = path;
    }
  }
  // The banner at the top opens the mini-game it shows: a 320 x 50 advert at 1.2 pixels a unit,
  // 2 units below the top of the 540-pixel-wide picture.
  r.doors.push_back({76, 0, 464, 66});
  // A click lands on the control's middle, and on a hidden control's on whatever is under it
  // there: one over a door would leave the house.
  std::map<std::string, std::pair<float, float>> centres;
  for (const Json& d : dumps)
    for (const Json& o : d["objects"]) centres[o["path"]] = {o["screen"][0].get<float>(), o["screen"][1].get<float>()};
  for (const auto& [path, n] : buttons) {
    const auto [x, y] = centres[path];
    if (n == static_cast<int>(dumps.size()) && !r.onADoor(static_cast<int>(x), static_cast<int>(y)))
      r.controls.push_back(path);
  }
  for (const auto& [i, n] : templates)
    if (n == static_cast<int>(dumps.size()) && i < r.pantry) r.spawnable.push_back(i);
  return r;
}

/// One launch's script: `frames` frames of random input from `rng`, a dump every kDumpEvery and at frame 2.
std::string monkeyScript(std::mt19937& rng, const Reach& reach, long frames, const fs::path& dumps) {
  std::ostringstream s;
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto anywhere = [&] {
    int x = pick(kWidth), y = pick(kHeight);
    while (reach.onADoor(x, y)) x = pick(kWidth), y = pick(kHeight);
    return std::to_string(x) + " " + std::to_string(y);
  };
  // Not Space: in the play room it opens the bounce game, a door like those above.
  const std::vector<std::string> keys = {"A", "D", "Left", "Right", "Up", "Down", "Return", "Escape", "Shift",
                                         "C", "M", "N", "R", "Y", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const int dirs[] = {1, -1, 2, -2, 5, -7, 1000, -1000, 2147483647, -2147483647 - 1};
  const std::vector<std::string> houseOps = {"FeaturesController.sleep", "FeaturesController.WakeUp",
                                             "FeaturesController.saveValues", "StoreController.rewardedMoney"};
  const std::vector<std::string> bathOps = {"ShowerController.OpenWater", "ShowerController.CutWater",
                                            "ShowerController.Spawncalcetin", "ShowerController.dropCalcetin",
                                            "ShowerController.spawnBubbles"};
  std::multimap<long, std::string> later;  // releases and ends of drags, by frame
  for (long f = 1; f <= frames; ++f) {
    const std::string F = std::to_string(f) + " ";
    for (auto it = later.begin(); it != later.end() && it->first == f; it = later.erase(it)) s << F << it->second << "\n";
    if (chance(0.3)) s << F << "pointer " << anywhere() << "\n";
    if (chance(0.03)) s << F << "down " << anywhere() << "\n";
    if (chance(0.03)) s << F << "up " << anywhere() << "\n";
    if (chance(0.01) && !reach.controls.empty())
      s << F << "click " << reach.controls[pick(static_cast<int>(reach.controls.size()))] << "\n";
    if (chance(0.01)) {
      const std::string key = keys[pick(static_cast<int>(keys.size()))];
      s << F << "key " << key << " down\n";
      later.emplace(f + 1 + pick(30), "key " + key + " up");
    }
    if (chance(0.01))
      s << F << "call " << reach.meters << " FeaturesController.ChangeRoom " << dirs[pick(10)] << "\n";
    if (chance(0.005)) s << F << "call " << reach.meters << " StoreController.Buy " << pick(reach.pantry) << "\n";
    if (chance(0.005)) s << F << "call " << reach.meters << " " << houseOps[pick(4)] << "\n";
    if (chance(0.005) && !reach.bathroom.empty())
      s << F << "call " << reach.bathroom << " " << bathOps[pick(5)] << "\n";
    if (chance(0.003) && !reach.spawnable.empty()) {
      // A meal: take a food from the pantry and let go of it at the mouth or anywhere. (The
      // pointer's presses on the pantry bring out the others.)
      s << F << "call " << reach.meters << " StoreController.SpawnFood "
        << reach.spawnable[pick(static_cast<int>(reach.spawnable.size()))] << "\n";
      const long at = f + 1 + pick(60);
      later.emplace(at, "pointer " + (chance(0.5) ? std::to_string(kMouthX) + " " + std::to_string(kMouthY) : anywhere()));
      later.emplace(at + 1, "call " + reach.meters + " StoreController.BackFood");
    }
    // Also once the first frame has chosen the house, so it is seen even if the monkey soon
    // brings the cat back or starts over.
    if (f % kDumpEvery == 0 || f == 2) s << F << "dump " << (dumps / ("f" + std::to_string(f) + ".json")).string() << "\n";
  }
  return s.str();
}

/// Values no play may reach; each failure names the dump and the field.
void expectSane(const Json& d, const std::string& where) {
  const std::string scene = d["scene"];
  EXPECT_TRUE(scene == "Main1" || scene == "Main2") << where << ": scene " << scene;
  for (const auto& [key, v] : d["settings"].items())
    if (key == "money" || key.rfind("food", 0) == 0) {
      EXPECT_GE(v.get<long>(), 0) << where << ": setting " << key;
    }
  const Json& statics = d["statics"];
  if (statics.contains("StoreController.money")) {
    EXPECT_GE(statics["StoreController.money"].get<long>(), 0) << where;
  }
  for (const char* k : {"FeaturesController.sleepValue", "FeaturesController.foodValue", "FeaturesController.cleanValue"})
    if (statics.contains(k)) {
      EXPECT_GE(statics[k].get<double>(), 0.0) << where << ": " << k;
      EXPECT_LE(statics[k].get<double>(), 1.0) << where << ": " << k;
    }
  for (const Json& o : d["objects"]) {
    const Json& c = o["components"];
    const std::string at = where + ": " + o["path"].get<std::string>();
    if (c.contains("Image")) {
      const double fill = c["Image"]["fillAmount"];
      EXPECT_GE(fill, 0.0) << at;
      EXPECT_LE(fill, 1.0) << at;
    }
    if (c.contains("StoreController")) {
      for (const Json& n : c["StoreController"]["foodCount"]) EXPECT_GE(n.get<long>(), 0) << at << ": foodCount";
    }
    if (c.contains("FeaturesController")) {
      const int room = c["FeaturesController"]["currentRoom"];
      EXPECT_GE(room, 0) << at;
      EXPECT_LT(room, static_cast<int>(c["FeaturesController"]["Rooms"].size())) << at;
    }
  }
}

/// Lines of stderr that show a fault: any error line of the game's log, a failure that ends the
/// run, a sanitizer's report.
std::vector<std::string> faultLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("error: ", 0) == 0 || line.rfind("mimicat: ", 0) == 0 || line.find("Sanitizer") != std::string::npos ||
        line.find("runtime error") != std::string::npos || line.find("terminate") != std::string::npos)
      out.push_back(line);
  return out;
}

long soakFrames() {
  const char* v = std::getenv("MIMICAT_SOAK_FRAMES");
  return v && *v ? std::atol(v) : 10000;
}

}  // namespace

TEST(Soak, AMonkeyOverBothHousesFindsNothingWrong) {
  const fs::path dir = fs::temp_directory_path() / ("mimicat-soak-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string data = " --data-dir " + (dir / "data").string();

  // What both houses offer, from a dump of each at its first frame.
  std::vector<Json> first;
  for (const char* main : {"1", "2"}) {
    const fs::path dump = dir / ("main" + std::string(main) + ".json");
    ASSERT_EQ(runBinary("--frames 1 --pref currentmain=" + std::string(main) + data + " --dump " + dump.string(),
                        dir / "err.txt"), 0)
        << readAll(dir / "err.txt");
    first.push_back(Json::parse(readAll(dump)));
    ASSERT_EQ(first.back()["scene"], "Main" + std::string(main));
  }
  const Reach reach = reachOf(first);
  ASSERT_FALSE(reach.controls.empty());
  ASSERT_FALSE(reach.meters.empty());
  ASSERT_GT(reach.pantry, 0);

  std::mt19937 rng(kSeed);
  const long total = soakFrames();
  int launch = 0;
  std::set<std::string> scenes;
  for (long done = 0; done < total; done += kFramesPerLaunch, ++launch) {
    const long frames = std::min(kFramesPerLaunch, total - done);
    const fs::path dumps = dir / ("launch" + std::to_string(launch));
    fs::create_directories(dumps);
    std::ofstream(dir / "in.txt") << monkeyScript(rng, reach, frames, dumps);
    // The house to open: the living one, the dead one, or whichever the last launch stored (not
    // a fresh install, which would open the living one: "Start over" may have forgotten it).
    const char* prefs[] = {" --pref firstTime=1 --pref currentmain=1", " --pref firstTime=1 --pref currentmain=2", ""};
    const std::string args = "--frames " + std::to_string(frames) + " --seed " + std::to_string(launch + 1) +
                             prefs[launch % 3] + data + " --input " + (dir / "in.txt").string() + " --dump " +
                             (dumps / "end.json").string();
    const std::string where = "launch " + std::to_string(launch);
    const int code = runBinary(args, dir / "err.txt");
    const std::string err = readAll(dir / "err.txt");
    ASSERT_EQ(code, 0) << where << ":\n" << err;
    const auto faults = faultLines(err);
    EXPECT_TRUE(faults.empty()) << where << ":\n" << err;
    for (const auto& e : fs::directory_iterator(dumps)) {
      const Json d = Json::parse(readAll(e.path()));
      const std::string name = e.path().filename().string();
      if (name != "end.json") {
        EXPECT_EQ("f" + std::to_string(d["frame"].get<long>()) + ".json", name) << where;
      }
      expectSane(d, where + " " + name);
      scenes.insert(d["scene"].get<std::string>());
    }
    EXPECT_EQ(Json::parse(readAll(dumps / "end.json"))["frame"], frames) << where;
    fs::remove_all(dumps);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(scenes, (std::set<std::string>{"Main1", "Main2"})) << "the monkey saw both houses";
  fs::remove_all(dir);
}
