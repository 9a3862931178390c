// The real game killed at random moments while it buys food every frame and the wardrobe's items
// now and then: whenever the kill lands, the stored coins plus what the stored pantry and the
// items owned are worth stay what they were at the start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/Settings.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::int64_t kStartMoney = 1000000000;

// The pantry's prices, as the house scene sets them.
std::vector<std::int64_t> scenePrices() {
  std::ifstream in(std::string(MIMICAT_ASSET_DIR) + "/scenes/Main1.json");
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, /*ignore_comments=*/true);
  std::vector<std::int64_t> prices;
  std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& j) {
    if (!prices.empty()) return;
    if (j.is_object()) {
      if (auto it = j.find("prices"); it != j.end() && it->is_array()) {
        prices = it->get<std::vector<std::int64_t>>();
        return;
      }
    }
    if (j.is_structured())
      for (const auto& child : j) find(child);
  };
  find(scene);
  return prices;
}

struct Item {
  std::string id;
  int number;  // its stored key is "owned" and this
  std::int64_t price;
};

// The wardrobe's items as the game's dump lists them, in the catalogue's order (numbers from 1).
std::vector<Item> dumpedItems(const fs::path& dump) {
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  std::vector<Item> items;
  for (const auto& i : d["statics"]["Wardrobe.items"])
    items.push_back({i["id"], static_cast<int>(items.size()) + 1, i["price"]});
  return items;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PurchaseKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mimicat-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the game headless on the test's data folder; its stderr goes to a file. With
  // `control`, it runs under --control: *control is its standard input, *dumps its output.
  pid_t start(const std::vector<std::string>& extra, std::FILE** control = nullptr, std::FILE** dumps = nullptr) const {
    std::vector<std::string> args = {MIMICAT_BIN, "--headless", "--data-dir",
                                     (dir_ / "data").string()};
    if (control) args.push_back("--control");
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (control && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) return -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (control) {
      posix_spawn_file_actions_adddup2(&files, in[0], 0);
      posix_spawn_file_actions_adddup2(&files, out[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    }
    const std::string err = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, MIMICAT_BIN, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (control) {
      ::close(in[0]);
      ::close(out[1]);
      *control = ::fdopen(in[1], "w");
      *dumps = ::fdopen(out[0], "r");
    }
    return rc == 0 ? pid : -1;
  }

  // Runs the game to its end; returns the exit code (-1 when it did not exit).
  int runToEnd(const std::vector<std::string>& extra) const {
    const pid_t pid = start(extra);
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(PurchaseKillTest, CoinsPantryAndWardrobeAreConservedWhereverAKillLands) {
  const std::vector<std::int64_t> prices = scenePrices();
  ASSERT_FALSE(prices.empty());
  // Every item unlocked, so each of its purchases goes through.
  const std::vector<std::string> fresh = {"--frames", "1", "--pref", "money=" + std::to_string(kStartMoney),
                                          "--pref", "catLevel=50"};
  std::vector<std::string> listing = fresh;
  listing.insert(listing.end(), {"--dump", (dir_ / "items.json").string()});
  ASSERT_EQ(runToEnd(listing), 0) << readAll(dir_ / "stderr.txt");
  const std::vector<Item> items = dumpedItems(dir_ / "items.json");
  ASSERT_GE(items.size(), 16u);
  // One food every frame, cycling through the pantry, for longer than any run lasts, and the
  // wardrobe's items one after another, one every `itemEvery` frames.
  const auto writeScript = [&](long itemEvery) {
    std::ofstream script(dir_ / "buy.txt");
    for (long f = 1; f <= 30000; ++f) {
      script << f << " call GameController StoreController.Buy " << f % static_cast<long>(prices.size()) << "\n";
      if (f % itemEvery == 0 && f / itemEvery <= static_cast<long>(items.size()))
        script << f << " call BedroomUI/WardrobeButton Wardrobe.Buy " << items[f / itemEvery - 1].id << "\n";
    }
  };
  writeScript(30000);
  const std::vector<std::string> buying = {"--frames", "1000000", "--input",
                                           (dir_ / "buy.txt").string()};

  ASSERT_EQ(runToEnd(fresh), 0) << readAll(dir_ / "stderr.txt");
  // How long the game takes to reach its first frame, so the kills spread over start-up and
  // the frames after it rather than all landing in one or the other.
  std::vector<double> starts;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> one = buying;
    one[1] = "1";
    ASSERT_EQ(runToEnd(one), 0) << readAll(dir_ / "stderr.txt");
    starts.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(starts.begin(), starts.end());
  const double startup = starts[1];
  // And how many frames it runs a millisecond after that, so that the items' purchases spread over
  // the time in which the kills land, up to two start-ups and 150 ms after the launch.
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> many = buying;
  many[1] = "20000";
  ASSERT_EQ(runToEnd(many), 0) << readAll(dir_ / "stderr.txt");
  const double running = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double framesPerMs = 20000 / std::max(running - startup, 1.0);
  const long itemEvery = std::max(
      1L, std::lround(framesPerMs * (startup + 150.0) / static_cast<double>(items.size() + 2)));
  writeScript(itemEvery);
  fs::remove_all(dir_ / "data");
  ASSERT_EQ(runToEnd(fresh), 0) << readAll(dir_ / "stderr.txt");

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", start-up " + std::to_string(startup) + " ms");
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> delay(0.3 * startup, 2.0 * startup + 150.0);
  std::uniform_int_distribution<int> framesFirst(2, 40);
  std::uniform_real_distribution<double> amidFrames(0.0, 30.0);

  // Every other kill lands anywhere from the start on. The rest land only once the game has
  // said (through --control) that frames of purchases have run, and so were stored, so that
  // many kills come after a purchase however loaded the machine is.
  const int kills = kSanitized ? 60 : 250;
  int midRun = 0, midWardrobe = 0;
  std::int64_t lastMoney = kStartMoney;
  for (int k = 0; k < kills; ++k) {
    const bool afterPurchases = k % 2 == 1;
    std::FILE* control = nullptr;
    std::FILE* dumps = nullptr;
    const pid_t pid = afterPurchases ? start(buying, &control, &dumps) : start(buying);
    ASSERT_GT(pid, 0);
    if (afterPurchases) {
      std::fprintf(control, "run %d\ndump\n", framesFirst(rng));
      std::fflush(control);
      int c = 0;
      while ((c = std::fgetc(dumps)) != EOF && c != '\n') {
      }
      ASSERT_EQ(c, '\n') << "kill " << k << ": the game sent no dump: " << readAll(dir_ / "stderr.txt");
      std::fputs("run 1000000\n", control);
      std::fflush(control);
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(amidFrames(rng)));
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (control) std::fclose(control);
    if (dumps) std::fclose(dumps);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << k << ": the game ended on its own: " << readAll(dir_ / "stderr.txt");

    std::string error;
    auto s = eng::Settings::open(dir_ / "data", error);
    ASSERT_NE(s, nullptr) << error;
    ASSERT_TRUE(s->recovery().empty()) << "kill " << k << ": " << s->recovery();
    const std::int64_t money = s->getInt("money");
    std::int64_t worth = 0, wardrobe = 0;
    std::size_t owned = 0;
    for (std::size_t i = 0; i < prices.size(); ++i)
      worth += s->getInt("food" + std::to_string(i)) * prices[i];
    for (const Item& item : items)
      if (s->getInt("owned" + std::to_string(item.number)) == 1) {
        wardrobe += item.price;
        ++owned;
      }
    ASSERT_EQ(money + worth + wardrobe, kStartMoney)
        << "kill " << k << ": money " << money << ", pantry worth " << worth << ", items worth " << wardrobe;
    midRun += money < lastMoney;
    midWardrobe += owned > 0 && owned < items.size();
    // The items go back for what they cost, so the next run buys them again.
    lastMoney = money + wardrobe;
    s->setInt("money", static_cast<std::int32_t>(lastMoney));
    for (const Item& item : items) s->setInt("owned" + std::to_string(item.number), 0);
    for (const char* slot : {"wornHat", "wornGlasses", "wornNeck", "wornBack"}) s->setInt(slot, 0);
    ASSERT_TRUE(s->commit()) << s->lastError();
  }
  // Enough kills must land after the run has bought something, or the test proves little.
  EXPECT_GE(midRun, kills / 2) << midRun << " of " << kills << " kills landed after a purchase";
  EXPECT_GT(midWardrobe, 0) << "no kill landed while the wardrobe was being bought";
  std::printf("%d of %d kills landed after purchases, %d of them among the items' (one every %ld frames); "
              "start-up %.0f ms\n",
              midRun, kills, midWardrobe, itemEvery, startup);
}

}  // namespace
