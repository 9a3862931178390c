// The real binary through its headless interface: the dump, scripts, settings and bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "tests/app/ControlledGame.h"
#include "platform/prefs/WindowKeeper.h"
#include "platform/storage/DataDirLock.h"
#include "platform/storage/Settings.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Set by how this test program itself is built, since GCC defines the macro under
// -fsanitize=address. Its one reader is the self-spawning template test, which leaves out its
// `ulimit -v` when this is true.
constexpr bool kSanitized = true;  // its shadow memory needs more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

// What one run of the game leaves for a test to check. `code` is the exit status, or -1 when the
// command did not end by a normal exit; `err` is all it wrote to standard error.
struct RunResult {
  int code = -1;
  std::string err;
};

// Gives each test a folder of its own for scripts, dumps and the game's data. The data directory
// lives through all the runs of one test, so a second run() starts from what the first one stored;
// a test that needs a fresh start between runs removes `data` itself.
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the process id together keep tests that run at the same time in separate
    // processes out of each other's folders.
    dir = fs::temp_directory_path() /
          ("mimicat-bin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    // A folder left by a killed run could carry the same name once process ids come round again,
    // and its old store would change what a "fresh launch" shows.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  // A file that cannot be opened reads as an empty string, with no error raised here. Binary mode
  // keeps each byte as written, which the WAV, PNG and byte-for-byte comparisons need.
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Throws when the file is missing or is not JSON, because an empty text does not parse.
  // GoogleTest reports the exception as a failure of the test, so a dump that was never written
  // cannot pass unnoticed.
  Json json(const std::string& name) const { return Json::parse(read(path(name))); }

  /// Runs the game (headless unless asked) with the data directory in the test's folder.
  RunResult run(const std::string& args, const std::string& env = "", bool headless = true) const {
    const std::string errFile = path("stderr.txt");
    // One shell line, with `env` in front of the binary, so it may hold assignments, an `env -u
    // ...` command or `ulimit ... &&`. Nothing is quoted here: arguments with unusual characters
    // must bring their own quotes. `args` comes after the fixture's --data-dir, and the Latin-1
    // test relies on its own, later --data-dir being the one that counts.
    const std::string cmd = env + " " + MIMICAT_BIN + (headless ? " --headless" : "") + " --data-dir " + path("data") +
                            " " + args + " 2>" + errFile + " >/dev/null";
    RunResult r;
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code. The exit code is in it only when the
    // command ended normally.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The shell truncates this file at each run, so the text belongs to the latest run alone.
    r.err = read(errFile);
    return r;
  }

  // Finds an object by its full path and returns the first match, or nullptr. The pointer reaches
  // into `dump`: with a temporary such as object(json(f), ...) the value must be copied out within
  // the same expression, before the temporary is gone.
  static const Json* object(const Json& dump, const std::string& p) {
    for (const auto& o : dump["objects"])
      if (o["path"] == p) return &o;
    return nullptr;
  }
  // The meter's level as the screen shows it, read from the bar's image rather than from a stored
  // value; an empty bar is 0 and a full one 1.
  static double fill(const Json& dump, const std::string& meter) {
    return (*object(dump, "HUD/Meters/" + meter + "/Bar"))["components"]["Image"]["fillAmount"].get<double>();
  }

  fs::path dir;
};

}  // namespace

TEST_F(BinaryTest, TenSecondsOfAFreshLaunch) {
  // 600 frames at the default 1/60 s make the ten seconds that the time check and the drain below
  // count on.
  ASSERT_EQ(run("--frames 600 --dump " + path("d.json")).code, 0);
  const Json d = json("d.json");
  EXPECT_EQ(d["frame"], 600);
  EXPECT_NEAR(d["time"].get<double>(), 10.0, 1e-6);
  EXPECT_EQ(d["scene"], "Main1");
  const Json& fc = (*object(d, "GameController"))["components"]["FeaturesController"];
  // The drain is per second, so ten seconds take ten times the reducer off a full bar. With the
  // 0.01 that Main1.json holds for ReducerHappy, that is 1 - 0.1 = 0.9. Reading the rate from the
  // dump keeps the check right when the scene's number changes.
  EXPECT_NEAR(fill(d, "Happy"), 1.0 - fc["ReducerHappy"].get<double>() * 10, 1e-4);
  for (const char* m : {"Food", "Clean", "Sleep"}) EXPECT_EQ(fill(d, m), 0.0) << m;
  EXPECT_EQ(fc["currentRoom"], 3);
  EXPECT_EQ(fc["Rooms"][3], "Rooms/TalkRoom");
  EXPECT_EQ(d["statics"]["FeaturesController.readytohear"], true);
  EXPECT_EQ(d["statics"]["FeaturesController.sleeping"], false);
  // A dirty cat has flies; sprites report their colour.
  EXPECT_EQ((*object(d, "Cat/Flies"))["components"]["ParticleSystem"]["emissionRate"], 15.0);
  EXPECT_EQ((*object(d, "Cat"))["components"]["SpriteRenderer"]["color"].size(), 4u);
  const Json& arrow = *object(d, "HUD/ArrowRight");
  EXPECT_TRUE(arrow["active"].get<bool>());
  EXPECT_GT(arrow["screen"][0].get<double>(), 270);
}

TEST_F(BinaryTest, ScriptedRoomsMicrophoneAndDeterminism) {
  // Each script line is a frame number and a command. The dumps at frames 60 and 61 stand on both
  // sides of the moment the cat becomes ready to hear, so the pair pins the change to a single
  // frame.
  write("in.txt",
        "60 dump " + path("f60.json") + "\n"
        "61 dump " + path("f61.json") + "\n"
        "70 call GameController FeaturesController.ChangeRoom 1\n"
        "70 dump " + path("r4.json") + "\n"
        "71 click HUD/ArrowRight\n"
        "72 dump " + path("r0.json") + "\n"
        "73 call GameController FeaturesController.ChangeRoom -1\n"
        "73 dump " + path("back4.json") + "\n"
        "74 call GameController FeaturesController.ChangeRoom 2\n"
        "74 dump " + path("over.json") + "\n");
  ASSERT_EQ(run("--frames 80 --seed 5 --input " + path("in.txt") + " --dump " + path("a.json")).code, 0);
  EXPECT_EQ(json("f60.json")["statics"]["FeaturesController.readytohear"], false);
  EXPECT_EQ(json("f61.json")["statics"]["FeaturesController.readytohear"], true);
  // Parses the dump anew at each call and copies the number out while the temporary document still
  // exists.
  auto room = [&](const std::string& f) {
    return (*object(json(f), "GameController"))["components"]["FeaturesController"]["currentRoom"].get<int>();
  };
  // The house starts in room 3 and its rooms run from 0 to 4. One step right gives 4, the arrow's
  // click wraps to 0, one step left wraps back to 4, and two steps from 4 end at 0, since passing
  // the end goes to the first room whatever the distance.
  EXPECT_EQ(room("r4.json"), 4);
  EXPECT_EQ(room("r0.json"), 0) << "the arrow's click lands on the release frame";
  EXPECT_EQ(room("back4.json"), 4);
  EXPECT_EQ(room("over.json"), 0) << "overshoot lands on room 0, not room 1";
  EXPECT_EQ((*object(json("over.json"), "Rooms/Kitchen"))["active"], true);
  EXPECT_EQ((*object(json("over.json"), "Rooms/TalkRoom"))["active"], false);
  // The same script, seed and data give the same bytes.
  fs::remove_all(dir / "data");
  // The data directory was removed just before, because settings stored by the first run would
  // make the second start from another state. The dumps named inside the script are written over
  // by this run, so the two runs are compared by a.json and b.json.
  ASSERT_EQ(run("--frames 80 --seed 5 --input " + path("in.txt") + " --dump " + path("b.json")).code, 0);
  EXPECT_EQ(read(path("a.json")), read(path("b.json")));
}

TEST_F(BinaryTest, HeadlessSoundIsRenderedInStepWithTheFrames) {
  // 1/60 s is 735 samples exactly; 0.015 s is 661.5, so the half sample carries to the next frame.
  const std::vector<std::pair<std::string, int>> cases = {{"--frames 30", 30 * 735}, {"--frames 4 --dt 0.015", 2646}};
  // Thirty frames of 735 samples give 22050; four frames of 661.5 give 2646. If the half sample
  // were dropped at each frame, the second case would come out at 4 * 661 = 2644.
  for (const auto& [args, frames] : cases) {
    ASSERT_EQ(run(args + " --audio-out " + path("x.wav")).code, 0) << args;
    const std::string bytes = read(path("x.wav"));
    // A 44-byte WAV header, then four bytes a sample frame: two channels of 16 bits. For 22050
    // sample frames that is 44 + 88200 = 88244 bytes.
    EXPECT_EQ(bytes.size(), 44u + 4u * frames) << args;
    std::string why;
    // The game's own WAV reader must accept what its writer made; on failure it leaves the reason
    // in `why`.
    auto clip = eng::AudioClip::FromWav(bytes, "x.wav", why);
    ASSERT_TRUE(clip) << why;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->samples(), frames) << args;
  }
  // The folder `none` does not exist, so the output cannot be created. That ends with code 1,
  // while a mistake in the command line ends with 2.
  const RunResult bad = run("--frames 1 --audio-out " + path("none/x.wav"));
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("none/x.wav"), std::string::npos) << bad.err;
}

TEST_F(BinaryTest, WithoutASoundCardTheGamePlaysOnSilently) {
  // No driver by that name: opening the sound card fails on any machine.
  ASSERT_EQ(run("--real-audio --frames 5 --dump " + path("d.json"), "ALSOFT_DRIVERS=none").code, 0);
  const Json d = json("d.json");
  int lines = 0;
  // rfind with position 0 matches only at the start of the line, so a line that merely mentions
  // the words is not counted. Each match adds 1 to the sum.
  for (const auto& l : d["log"]) lines += l.get<std::string>().rfind("No audio device: ", 0) == 0;
  // Exactly one: the player is told of the missing sound card, but not again on later frames.
  EXPECT_EQ(lines, 1) << d["log"];
  EXPECT_EQ(d["frame"], 5);
}

TEST_F(BinaryTest, AnUnusableMicFileIsAUsageError) {
  // Only the four-byte opening tag of a WAV file, with no size, format or samples after it.
  std::ofstream(path("bad.wav"), std::ios::binary) << "RIFF";
  // Three ways to be unusable: malformed, missing, and a device that never ends. /dev/zero would
  // keep a loader that reads to the end of the file busy for good, so it has to be turned down.
  for (const std::string& file : {path("bad.wav"), path("missing.wav"), std::string("/dev/zero")}) {
    const RunResult r = run("--frames 1 --mic " + file + " --dump " + path("d.json"));
    EXPECT_EQ(r.code, 2) << file;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    // The file is checked before the run, so not even the --dump output appears.
    EXPECT_FALSE(fs::exists(path("d.json")));
  }
}

TEST_F(BinaryTest, AWindowWithoutADisplayIsRefusedUnlessTheOffscreenDriverIsAskedFor) {
  // The variables that could lead SDL to a display are removed, so the outcome does not depend on
  // whether the tests run on a desktop. ALSOFT_DRIVERS=none keeps the sound card out of it as
  // well.
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ALSOFT_DRIVERS=none";
  RunResult r = run("--frames 3", noDisplay, false);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No display"), std::string::npos) << r.err;
  // The offscreen driver draws through Mesa's GL driver, which SDL unloads at exit: its state
  // then looks leaked to LeakSanitizer without a name to suppress it by (see tests/lsan.supp).
  r = run("--frames 3 --dump " + path("d.json"), noDisplay + " SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0",
          false);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(json("d.json")["frame"], 3);
}

TEST_F(BinaryTest, AHeadlessRunShowsItsErrorsOnStderrButNotItsInformation) {
  // The pantry has no entry 99. The call is well formed, so the operation itself reports the error
  // and the run still ends with 0.
  write("in.txt", "3 call GameController StoreController.Buy 99\n");
  const RunResult r = run("--frames 5 --input " + path("in.txt") + " --dump " + path("d.json"));
  ASSERT_EQ(r.code, 0) << r.err;
  const Json log = json("d.json")["log"];
  // The dump's log holds both lines as plain text. Standard error, checked below, gets only the
  // error, with "error: " put in front.
  ASSERT_NE(std::find(log.begin(), log.end(), "Buy: no pantry entry 99"), log.end()) << log;
  ASSERT_NE(std::find(log.begin(), log.end(), "Microphone devices not found!"), log.end()) << log;
  EXPECT_NE(r.err.find("error: Buy: no pantry entry 99\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Microphone devices not found!"), std::string::npos) << r.err;
}

TEST_F(BinaryTest, AWindowKeepsItsInformationInALogBesideTheSettingsAndOnTheTerminalOnlyWhenVerbose) {
  // Eating food 1 writes the plain information line "1".
  write("in.txt", "2 call GameController StoreController.SpawnFood 1\n3 call GameController StoreController.DropFood 1\n");
  // ALSA, which talks the most where there is no sound card.
  const std::string window =
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=alsa";
  // --pref puts one unit of food 1 in the pantry, so the script has something to spawn at frame 2
  // and drop at frame 3. It is repeated in the second run, because the first one uses the unit up.
  const std::string args = "--frames 5 --pref food1=1 --input " + path("in.txt");
  RunResult r = run(args, window, false);
  ASSERT_EQ(r.code, 0) << r.err;
  // Whatever the sound libraries make of a missing card, the terminal hears only the game.
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AL lib"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\n1\n"), std::string::npos) << r.err;
  // Searching for "\n1\n" finds a line that is exactly "1", not a 1 inside other text. The newline
  // added in front lets the very first line of the file match too.
  EXPECT_NE(("\n" + read(path("data/mimicat.log"))).find("\n1\n"), std::string::npos);
  r = run(args + " --verbose", window, false);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(("\n" + r.err).find("\n1\n"), std::string::npos) << r.err;
  // A headless run keeps no file: its log is in the dump.
  fs::remove(path("data/mimicat.log"));
  // The windowed runs' log was deleted first, so a file found after this run could only have come
  // from the headless one.
  ASSERT_EQ(run("--frames 2").code, 0);
  EXPECT_FALSE(fs::exists(path("data/mimicat.log")));
}

TEST_F(BinaryTest, AMachineWithoutAMicrophoneGetsTheGamesInformationLineAndNoError) {
  // ALSA names a default capture device whether or not one is there; this one is not.
  write("alsoft.conf", "[alsa]\ncapture = mimicat_no_such_pcm\n");
  // Takes every outside influence but the missing microphone away: no display, a dummy SDL audio
  // driver, and OpenAL Soft held to ALSA with a configuration file that names a capture device
  // ALSA does not have.
  const std::string window = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                             "ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=alsa ALSOFT_CONF=" + path("alsoft.conf");
  // The house opens in the living room, where the cat listens.
  const RunResult r = run("--frames 90", window, false);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("Microphone"), std::string::npos) << r.err;
  const std::string log = "\n" + read(path("data/mimicat.log"));
  // The whole line must match, so it stands in the log without an "error: " in front; the check
  // after it rules out the error form as well.
  EXPECT_NE(log.find("\nMicrophone devices not found!\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("error: Microphone"), std::string::npos) << log;
}

TEST_F(BinaryTest, AWindowKeepsItsPlaceAndAHeadlessRunStoresNone) {
  const std::string window =
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=none";
  // The headless run has to come first. Both runs share one data directory, and window keys stored
  // by a windowed run would show up in a headless dump made after it.
  ASSERT_EQ(run("--frames 1 --dump " + path("h.json")).code, 0);
  for (const char* key : eng::WindowKeeper::kKeys) EXPECT_FALSE(json("h.json")["settings"].contains(key)) << key;
  const RunResult r = run("--frames 3 --dump " + path("w.json"), window, false);
  ASSERT_EQ(r.code, 0) << r.err;
  const Json kept = json("w.json")["settings"];
  for (const char* key : eng::WindowKeeper::kKeys) EXPECT_TRUE(kept.contains(key)) << key;
  // value() gives 0 for a missing key, so this fails both when the width was not kept and when it
  // was kept as zero.
  EXPECT_GT(kept.value(eng::WindowKeeper::kWidth, 0), 0);
}

TEST_F(BinaryTest, AWindowedHouseQuitsOnlyWhenTheQuestionIsAnsweredYes) {
  const std::string window =
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=none";
  // One step from room 3 leads to the play room, whose StartOver opens a dialog. Escape at 6
  // closes it, at 9 asks whether to quit, at 12 takes the question back and at 15 asks again; Y at
  // 18 says yes. Each Escape is released before the next, so that each counts as a new press.
  write("in.txt", "2 call GameController FeaturesController.ChangeRoom 1\n3 click PlayRoomUI/StartOver\n"
                  "6 key Escape down\n7 key Escape up\n9 key Escape down\n10 key Escape up\n"
                  "12 key Escape down\n13 key Escape up\n15 key Escape down\n16 key Escape up\n18 key Y down\n");
  const RunResult r = run("--frames 300 --dt 0.01 --input " + path("in.txt") + " --dump " + path("d.json"), window, false);
  ASSERT_EQ(r.code, 0) << r.err;
  // 300 frames were asked for, so stopping at 18 shows that the answer ended the game. A smaller
  // number would mean that one of the Escapes had quit it.
  EXPECT_EQ(json("d.json")["frame"], 18)
      << "Escape closed the dialog, asked, stayed, asked again; only the Yes ended the game";
}

TEST_F(BinaryTest, PrefsAreStoredBeforeTheSceneAndKept) {
  // The dump after a single frame already has the value, and the second run, given no --pref at
  // all, must find food3 in the store.
  ASSERT_EQ(run("--frames 1 --pref money=42 --pref food3=2 --dump " + path("a.json")).code, 0);
  EXPECT_EQ(json("a.json")["settings"]["money"], 42);
  ASSERT_EQ(run("--frames 1 --dump " + path("b.json")).code, 0);
  EXPECT_EQ(json("b.json")["settings"]["food3"], 2);
}

// Started straight into a mini-game, a run pays into the stored balance instead of over it.
TEST_F(BinaryTest, AMiniGameStartedFromItsOwnScenePaysIntoTheStoredCoins) {
  // One mini-game scene and the script that plays a round of it to its payout.
  struct Case {
    const char* scene;
    const char* script;
  };
  const Case cases[] = {
      // Block Hop: a tap starts play, the run makes 2 points and ends.
      {"Bounce", "31 down 270 700\n32 up 270 700\n40 call GameController ScoreManager.UpdateScore 2\n"
                 "41 call GameController GameManager.GameOver\n"},
      // Dusk Dash: a run of 10 pays a fifth of it when the cat dies.
      {"Game_Horizontal", "100 call HUD/Run/ScorePlate/Value Hoplark.Horizontal.Score.SetScore 10\n"
                          "101 call Player Hoplark.Horizontal.Player.OnDeath\n"},
  };
  // Each case starts from an empty store with 1000 coins set on the command line. Both rounds pay
  // 2: Block Hop gives its 2 points, Dusk Dash 10 / 5 = 2. The balance must be 1002; a plain 2
  // would mean that the payout had replaced the stored coins.
  for (const Case& c : cases) {
    fs::remove_all(dir / "data");
    write("in.txt", c.script);
    ASSERT_EQ(run(std::string("--scene ") + c.scene + " --pref money=1000 --frames 150 --input " + path("in.txt") +
                  " --dump " + path("d.json"))
                  .code,
              0)
        << c.scene;
    const Json d = json("d.json");
    EXPECT_EQ(d["settings"]["money"], 1002) << c.scene;
    // The balance in memory and the stored one are checked apart, since either could be right
    // while the other is not.
    EXPECT_EQ(d["statics"]["StoreController.money"], 1002) << c.scene;
  }
}

TEST_F(BinaryTest, ASecondCopyOnTheSameDataIsRefused) {
  fs::create_directories(dir / "data");
  std::string error;
  // The test process takes the same lock the game takes, which makes the game it starts the second
  // copy. The lock lasts as long as the returned object.
  auto held = eng::DataDirLock::acquire(dir / "data", error);
  ASSERT_NE(held, nullptr) << error;
  // --pref asks for a write, so a game that opened the store before trying the lock would leave a
  // settings.db behind for the check below to find.
  const RunResult r = run("--frames 1 --pref money=5");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("in use by another copy"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "data" / "settings.db")) << "refused before touching the store";
  // Letting go of the lock must be enough for the next start; the refused run may leave nothing
  // that blocks it.
  held.reset();
  EXPECT_EQ(run("--frames 1").code, 0);
}

TEST_F(BinaryTest, ADamagedStoreIsMovedAsideAndTheGameStartsFresh) {
  fs::create_directories(dir / "data");
  // An SQLite file begins with a fixed header text, which 3000 equal bytes do not have, so it
  // cannot be opened as a database.
  const std::string garbage(3000, '\x5a');
  std::ofstream(dir / "data" / "settings.db", std::ios::binary) << garbage;
  const RunResult r = run("--frames 1 --dump " + path("d.json"));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto at = r.err.find("moved it to '");
  ASSERT_NE(at, std::string::npos) << r.err;
  // The text searched for is 13 characters long, its opening quote included, so the path starts at
  // at + 13. Its length is the position of the closing quote less that start.
  const std::string aside = r.err.substr(at + 13, r.err.find('\'', at + 13) - at - 13);
  // The damaged file is moved, not rewritten: its bytes must be the same under the new name, so
  // that something may still be recovered from it.
  EXPECT_EQ(read(aside), garbage);
  const Json d = json("d.json");
  // Compares the whole set of settings, so a value carried over from the damaged store, or an
  // extra one, fails as well as a missing one.
  EXPECT_EQ(d["settings"], (Json{{"currentmain", 1}, {"firstTime", 1}}));
  bool logged = false;
  for (const auto& l : d["log"]) logged |= l.get<std::string>().find(aside) != std::string::npos;
  EXPECT_TRUE(logged) << d["log"];
}

TEST_F(BinaryTest, WhatSavesCutShortLeftInTheRecordingsGoesAtTheNextStartAndNothingElse) {
  const fs::path rec = dir / "data" / "recordings";
  // A folder whose name fits the pattern of a leftover. It must survive, because only regular
  // files are to be removed.
  fs::create_directories(rec / ".repeat-a-folder.wav.tmp");
  // What an unfinished save looks like: a leading dot, `repeat-`, and .wav.tmp or .webm.tmp at the
  // end. The second name has the extra -2 after its time.
  const std::vector<std::string> leftovers = {".repeat-2026-01-02_03-04-05.wav.tmp",
                                              ".repeat-2026-01-02_03-04-06-2.wav.tmp",
                                              ".repeat-2026-01-02_03-04-05.webm.tmp"};
  // Near misses, most of them one detail away from a leftover: the dot or the .tmp is absent, the
  // name starts with `take`, or the kind is .ogg. A pattern that is too wide would delete one of
  // these.
  const std::vector<std::string> others = {"repeat-2026-01-02_03-04-05.wav", ".repeat-2026-01-02_03-04-07.wav",
                                           ".take-1.wav.tmp", ".repeat-1.ogg.tmp", "repeat-1.wav.tmp", "notes.tmp"};
  for (const auto& name : leftovers) std::ofstream(rec / name) << "half a recording";
  for (const auto& name : others) std::ofstream(rec / name) << "not ours to remove";
  fs::create_symlink(rec / "repeat-2026-01-02_03-04-05.wav", rec / ".repeat-a-link.wav.tmp");
  // Another copy of the game, saving into the same folder right now.
  const fs::path writing = rec / ".repeat-2026-01-02_03-04-08.wav.tmp";
  // The lock belongs to this open descriptor, so it has to stay open while the game runs; closing
  // it is what ends the lock. The game must leave alone a matching file that someone holds locked.
  const int held = ::open(writing.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const RunResult r = run("--frames 2 --dump " + path("d.json"));
  ::close(held);
  ASSERT_EQ(r.code, 0) << r.err;
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(rec / name)) << name;
  // The content is compared, not just the presence, so a file that was emptied or replaced is
  // noticed too.
  for (const auto& name : others) EXPECT_EQ(read((rec / name).string()), "not ours to remove") << name;
  EXPECT_TRUE(fs::is_symlink(rec / ".repeat-a-link.wav.tmp"));
  EXPECT_TRUE(fs::is_directory(rec / ".repeat-a-folder.wav.tmp"));
  EXPECT_TRUE(fs::exists(writing)) << "a file still being written stays";
  const Json d = json("d.json");
  bool said = false, saidVideo = false;
  for (const auto& l : d["log"]) {
    // Each saver clears its own kind and reports its own count: two .wav files here and one .webm
    // below. The space after "recording" in the other text makes sure that the singular is used
    // for one.
    said |= l.get<std::string>().find("RepeatSaver: removed 2 unfinished recordings") != std::string::npos;
    saidVideo |= l.get<std::string>().find("RepeatVideoSaver: removed 1 unfinished recording ") != std::string::npos;
  }
  EXPECT_TRUE(said) << d["log"];
  EXPECT_TRUE(saidVideo) << d["log"];
}

TEST_F(BinaryTest, WhatALockedStoreKeptOutIsNamedAtExit) {
  ASSERT_EQ(run("--frames 1 --pref money=100").code, 0);
  write("in.txt", "5 call GameController StoreController.Buy 4\n");
  // A second connection stands in for another program. Its open exclusive transaction keeps the
  // game from writing for the whole run, while the stored coins can still be read, as the balance
  // of 70 shows.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path("data/settings.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const RunResult r = run("--frames 10 --input " + path("in.txt") + " --dump " + path("d.json"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The game plays to its last frame, but a run whose changes never reached the store must not end
  // as a success.
  EXPECT_EQ(r.code, 1);
  // Entry 4 costs 30 coins: 100 - 30 = 70, and one unit of food4. Both keys of the purchase are
  // named.
  EXPECT_NE(r.err.find("not stored: food4=1, money=70"), std::string::npos) << r.err;
  const Json d = json("d.json");
  EXPECT_EQ(d["settings"]["money"], 70) << "the game played on with the unit in memory";
  int stalls = 0;
  for (const auto& l : d["log"]) stalls += l.get<std::string>().find("cannot store settings") != std::string::npos;
  EXPECT_EQ(stalls, 1) << "one line for the stall, not one a frame: " << d["log"];
  // Nothing of the purchase reached the file, so the coins are where they were.
  std::string error;
  auto s = eng::Settings::open(dir / "data", error);
  ASSERT_NE(s, nullptr) << error;
  // Coins and food belong to one purchase. Finding 100 coins and no food4 shows that neither half
  // was stored without the other.
  EXPECT_EQ(s->getInt("money"), 100);
  EXPECT_FALSE(s->hasKey("food4"));
}

TEST_F(BinaryTest, AStoreLockedAtStartIsPlayedWithoutAndReadOnceItIsFree) {
  ASSERT_EQ(run("--frames 1 --pref money=1000").code, 0);
  // Another program holding the whole file: not even a read gets in.
  sqlite3* other = nullptr;
  // An ASSERT inside a lambda returns from the lambda only, so the test itself runs on after a
  // failed hold().
  auto hold = [&] {
    ASSERT_EQ(sqlite3_open(path("data/settings.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  // Rolls back and closes the connection. Closing also ends the exclusive locking mode, which
  // would otherwise outlast the transaction.
  auto release = [&] {
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  };
  // Counts the lines about the lock in the log, so the tests below can demand exactly one however
  // many frames the store stays locked.
  auto lockLines = [](const Json& d) {
    int n = 0;
    for (const auto& l : d["log"]) n += l.get<std::string>().find("is locked by another program") != std::string::npos;
    return n;
  };
  // The coins as the player sees them on the label, which can differ from the stored number while
  // the store is out of reach.
  auto coins = [](const Json& d) { return (*object(d, "HUD/Coins/Label"))["components"]["Text"]["text"]; };

  // Locked the whole run: it plays every frame, and at exit says what it could not store.
  hold();
  RunResult r = run("--frames 20 --dump " + path("d.json"));
  release();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not stored:"), std::string::npos) << r.err;
  EXPECT_EQ(json("d.json")["frame"], 20);
  EXPECT_EQ(lockLines(json("d.json")), 1);

  // Freed during the run: from then on the game has what the file holds.
  hold();
  {
    // Driven frame by frame, because the lock has to be released in the middle of the run. The
    // game waits for commands between the steps, so hold() and release() fall at known frames.
    testsupport::ControlledGame game({"--data-dir", path("data"), "--pref", "food2=4"}, path("control.txt"));
    Json d = game.step(10);
    EXPECT_EQ(coins(d), "0") << "nothing could be read";
    d = game.step(10);
    EXPECT_EQ(lockLines(d), 1) << "said once";
    release();
    // Two frames after the release are enough for the game to read the store and start the house
    // again.
    d = game.step(2);
    EXPECT_EQ(d["scene"], "Main1");
    EXPECT_EQ(coins(d), "1000") << "the house starts again with the stored coins";
    EXPECT_EQ(d["settings"]["money"], 1000);
    // The file holds no food2, so the 4 comes from --pref. Reading the store late must not wipe
    // out what the command line set.
    EXPECT_EQ(d["settings"]["food2"], 4) << "what was asked for from outside holds";
    // Unlike the run that was locked to its end, this one could store everything before it closed,
    // so it ends with 0.
    EXPECT_EQ(game.finish(), 0);
  }
  std::string error;
  auto s = eng::Settings::open(dir / "data", error);
  ASSERT_NE(s, nullptr) << error;
  EXPECT_EQ(s->getInt("money"), 1000);
  EXPECT_EQ(s->getInt("food2"), 4);
}

TEST_F(BinaryTest, AStoreOfALaterVersionIsLeftAsItIsAndTheGamePlaysWithoutStoring) {
  fs::create_directories(dir / "data");
  const fs::path file = dir / "data" / "settings.db";
  sqlite3* later = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &later), SQLITE_OK);
  // The later layout has a higher user_version and a column this game does not write. A game that
  // went by the table's name alone could still open it and damage it.
  ASSERT_EQ(sqlite3_exec(later,
                         "PRAGMA user_version=2; CREATE TABLE settings(key TEXT, value INTEGER, since TEXT);"
                         "INSERT INTO settings VALUES('money', 900, 'today')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(later);
  // Read after the connection is closed, so the bytes are final before the game sees the file.
  const std::string before = read(file.string());
  const RunResult r = run("--frames 5 --pref money=5 --dump " + path("d.json"));
  // Success, unlike with a locked store: the run was never meant to store anything, so nothing
  // counts as lost.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("version 2"), std::string::npos) << r.err;
  // EXPECT_TRUE on the comparison keeps a failure from printing two binary files into the test's
  // output.
  EXPECT_TRUE(read(file.string()) == before) << "the file is untouched";
  for (const auto& e : fs::directory_iterator(dir / "data"))
    EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << "never moved aside: " << e.path();
  EXPECT_EQ(json("d.json")["settings"]["money"], 5) << "the run plays on in memory";
}

TEST_F(BinaryTest, ScreenshotHasTheAskedSize) {
  ASSERT_EQ(run("--frames 3 --size 270x480 --screenshot " + path("s.png")).code, 0);
  const std::string png = read(path("s.png"));
  // A PNG starts with 8 bytes of signature, then the first chunk's 4-byte length and 4-byte type.
  // Width and height follow at 16 and 20, so 24 bytes are needed to read both.
  ASSERT_GT(png.size(), 24u);
  // Reads a big-endian 32-bit number. The cast to unsigned char matters where char is signed,
  // since a byte of 128 or more would turn negative before the shift. The width 270 is stored as
  // 0, 0, 1, 14: 256 + 14.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 270);
  EXPECT_EQ(be32(20), 480);
}

TEST_F(BinaryTest, BadInputIsNamedAndNothingIsWritten) {
  // Code 2 stands for a usage error: something in the command line or the script can be refused
  // before the first frame.
  RunResult r = run("--frames 1 --bogus");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--bogus"), std::string::npos) << r.err;

  // The first line is good and the second has an unknown command, so the number in the message
  // must be the line's own and not merely that of the first line read.
  write("bad.txt", "1 pointer 1 2\n2 wobble\n");
  r = run("--input " + path("bad.txt"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("bad.txt:2"), std::string::npos) << r.err;

  r = run("--frames 1 --input " + dir.string() + " --dump " + path("d.json"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--input: " + dir.string() + ": is not a regular file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("d.json")));

  write("ghost.txt", "3 call Nobody FeaturesController.sleep\n");
  r = run("--frames 5 --input " + path("ghost.txt"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("ghost.txt:1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nobody"), std::string::npos) << r.err;

  write("op.txt", "3 call GameController FeaturesController.Fly\n");
  r = run("--frames 5 --input " + path("op.txt"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("FeaturesController.Fly"), std::string::npos) << r.err;

  // A scene with a wrong value: refused before the data directory is even made.
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "assets/scenes");
  std::string scene = read(std::string(MIMICAT_ASSET_DIR) + "/scenes/Main1.json");
  const std::string from = "\"ReducerHappy\": 0.01";
  // Guards the replace below: if the scene's number or spacing changes, the test stops here
  // instead of calling replace with npos, which throws.
  ASSERT_NE(scene.find(from), std::string::npos);
  // Text in place of a number keeps the file valid JSON, so it is the value's type that must be
  // refused, not the syntax.
  scene.replace(scene.find(from), from.size(), "\"ReducerHappy\": \"fast\"");
  write("assets/scenes/Main1.json", scene);
  r = run("--frames 1 --dump " + path("never.json"), "MIMICAT_ASSETS=" + path("assets"));
  EXPECT_EQ(r.code, 1);
  // The file, the object and the field together let whoever edits a scene find the wrong value.
  for (const char* part : {"Main1.json", "GameController", "ReducerHappy"})
    EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "data"));
  EXPECT_FALSE(fs::exists(dir / "never.json"));

  // A data directory that cannot be made.
  write("file", "x");
  // Built by hand because run() names its own data directory. `file` is a regular file, so a
  // folder below it cannot be created on any account.
  const std::string cmd = std::string(MIMICAT_BIN) + " --headless --frames 1 --data-dir " + path("file") + "/sub 2>" +
                          path("e.txt");
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string e = read(path("e.txt"));
  EXPECT_NE(e.find("data directory"), std::string::npos) << e;
  // One line for one cause, with no follow-up errors from a game that tried to go on.
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
}

TEST_F(BinaryTest, BytesThatAreNotUtf8AreDumpedReplacedAndRefusedInPrefKeys) {
  // The first key has a byte that never occurs in UTF-8. The second is 257 bytes long, one more
  // than the 256 accepted further down, which fixes the limit from both sides.
  for (const std::string& key : {std::string("k\xff"), std::string(257, 'k')}) {
    const RunResult r = run("--frames 1 --pref '" + key + "=1' --dump " + path("never.json"));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("mimicat: usage error: --pref: the key is ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find(key), std::string::npos) << "the bad key is not echoed";
    EXPECT_FALSE(fs::exists(path("never.json")));
    EXPECT_FALSE(fs::exists(dir / "data"));
  }
  ASSERT_EQ(run("--frames 1 --pref " + std::string(256, 'k') + "=1").code, 0);

  // Outside text on its way into the dump: a Latin-1 data folder named by the line that moves
  // its damaged store aside, an animator file whose stray byte its error line quotes, then a key
  // stored before keys were checked.
  const std::string latin = path("caf\xe9");
  fs::create_directories(latin);
  std::ofstream(latin + "/settings.db", std::ios::binary) << std::string(3000, '\x5a');
  // All assets are copied so that a single animator file can be spoiled while the rest of the game
  // still loads.
  fs::copy(MIMICAT_ASSET_DIR, dir / "assets", fs::copy_options::recursive);
  std::ofstream(dir / "assets/animators/cat_mouth.json", std::ios::binary) << "{\"states\": [{\"name\": \"M\xff\"}]}";
  const RunResult r = run("--frames 2 --data-dir '" + latin + "' --dump " + path("d.json"), "MIMICAT_ASSETS=" + path("assets"));
  ASSERT_EQ(r.code, 0) << r.err;
  const Json log = json("d.json")["log"];
  auto logged = [&](const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const Json& l) {
      const std::string t = l.get<std::string>();
      return t.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(logged("caf\xef\xbf\xbd/settings.db' was damaged")) << log;
  EXPECT_TRUE(logged("cat_mouth.json")) << log;
  EXPECT_TRUE(logged("\"M\xef\xbf\xbd")) << log;
  {
    std::string error;
    auto s = eng::Settings::open(latin, error);
    ASSERT_NE(s, nullptr) << error;
    // Goes straight to the store, past the check on --pref, as a key from before that check would
    // have.
    s->setInt("k\xff", 7);
    ASSERT_TRUE(s->commit());
  }
  // Arguments go to the game through execv without a shell. The dump is read twice, over standard
  // output and from the --dump file at the end, so both ways out must replace the byte.
  testsupport::ControlledGame game({"--data-dir", latin, "--dump", path("end.json")});
  EXPECT_EQ(game.step(2)["settings"]["k\xef\xbf\xbd"], 7);
  EXPECT_EQ(game.finish(), 0);
  EXPECT_EQ(json("end.json")["settings"]["k\xef\xbf\xbd"], 7);
}

TEST_F(BinaryTest, ATemplateThatSpawnsItselfStopsAtTheObjectLimitsAndTheGameGoesOn) {
  // Every copy makes another copy every frame: twice as many objects each frame.
  const std::string spawner = R"({"type": "Spawner", "pref_Obj": "Seed", "curveInterval": [[0, 0], [1000, 0]]})";
  fs::create_directories(dir / "assets/scenes");
  // Root makes the first Seed, and a Seed carries the same spawner as Root. The interval curve is
  // 0 from 0 to 1000, so there is no wait between copies; unchecked doubling would pass a million
  // objects after about twenty of the forty frames.
  write("assets/scenes/Loop.json", R"({"templates": {"Seed": {"name": "Seed", "components": [)" + spawner +
                                       R"(]}}, "objects": [{"name": "Root", "components": [)" + spawner + "]}]}");
  // Held to a few GiB, so a game that grows without end fails here rather than the machine.
  const std::string limit = kSanitized ? "" : "ulimit -v 4194304 && ";
  // `ulimit -v` counts in KiB, so 4194304 is 4 GiB. It binds the shell that run() starts and the
  // game inside it, not the test program.
  const RunResult r = run("--scene Loop --frames 40 --dump " + path("d.json"), limit + "MIMICAT_ASSETS=" + path("assets"));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string refusal = "Instantiate: template 'Seed' refused: ";
  std::size_t lines = 0;
  for (auto at = r.err.find(refusal); at != std::string::npos; at = r.err.find(refusal, at + 1)) ++lines;
  // Copies go on being refused for many frames, yet the line may come only once, or the log itself
  // would grow without end.
  EXPECT_EQ(lines, 1u) << r.err.substr(0, 2000);
  const Json d = json("d.json");
  EXPECT_EQ(d["frame"], 40);
  const Json& counts = d["objectCounts"];
  // Equality, not just an upper bound: a game that stopped early would also stay below the limit.
  EXPECT_EQ(counts["live"], eng::Engine::kMaxObjects) << "copies are made up to the limit, and no further";
  EXPECT_EQ(counts["peakLive"], eng::Engine::kMaxObjects);
  EXPECT_EQ(counts["peakMadeInAFrame"], eng::Engine::kMaxMadeInAFrame);
}

namespace {
/// Peak sample of each 1/60 s frame of a 44.1 kHz stereo WAV written by --audio-out.
std::vector<int> framePeaks(const std::string& wav) {
  std::vector<int> peaks;
  // Anything shorter than the header gives an empty list; the callers check the list's size before
  // they index it.
  if (wav.size() < 44) return peaks;
  const std::size_t samples = (wav.size() - 44) / 2;
  // 44100 / 60 = 735 samples for each of two channels, so 1470 values belong to one frame. The
  // loop takes whole frames only and leaves out an unfinished tail. Entry 0 is frame 1, which is
  // why the messages print f + 1.
  const std::size_t perFrame = 735 * 2;
  for (std::size_t f = 0; (f + 1) * perFrame <= samples; ++f) {
    int peak = 0;
    for (std::size_t i = f * perFrame; i < (f + 1) * perFrame; ++i) {
      // Samples are little-endian and signed. Joining the bytes unsigned and then narrowing to 16
      // bits brings the sign back: FF FF gives 65535, which becomes -1, a peak of 1.
      const auto lo = static_cast<unsigned char>(wav[44 + 2 * i]);
      const auto hi = static_cast<unsigned char>(wav[44 + 2 * i + 1]);
      peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(lo | (hi << 8)))));
    }
    peaks.push_back(peak);
  }
  return peaks;
}

// The fish, in the kitchen's pantry, and the mouth of the cat, in window pixels.
const char* kFishIcon = "60 780";
const char* kMouth = "270 646";
}  // namespace

TEST_F(BinaryTest, BuyAtThePriceThenFeedByDragging) {
  // Two rooms on from room 3 passes the end and lands in room 0, the kitchen. The pointer is
  // placed on the icon a frame before the press, then moved by way of a middle point, so that the
  // game sees a drag and not a jump.
  write("in.txt", std::string("3 call GameController FeaturesController.ChangeRoom 2\n"
                              "5 call GameController StoreController.Buy 4\n"
                              "6 dump ") + path("bought.json") + "\n"
                              "99 pointer " + kFishIcon + "\n100 down\n"
                              "110 pointer 150 700\n120 pointer " + kMouth + "\n130 up\n"
                              "131 dump " + path("fed.json") + "\n");
  ASSERT_EQ(run("--frames 140 --pref money=30 --input " + path("in.txt") + " --audio-out " + path("a.wav")).code, 0);
  const Json bought = json("bought.json");
  // The 30 coins are exactly the price, so the purchase must also work when it leaves nothing.
  EXPECT_EQ(bought["settings"]["money"], 0);
  EXPECT_EQ(bought["settings"]["food4"], 1);
  const Json fed = json("fed.json");
  EXPECT_EQ(fed["settings"]["food4"], 0);
  // The bar was empty, and food 4 adds 4 * 0.12 = 0.48.
  EXPECT_NEAR(fill(fed, "Food"), 4 * 0.12, 0.01);
  EXPECT_EQ(fed["log"].back(), "4");
  // The bite is heard from the frame of the release, in a quiet moment after the purchase.
  const auto peaks = framePeaks(read(path("a.wav")));
  ASSERT_GE(peaks.size(), 135u);
  // Entries 120 to 128 are frames 121 to 129, the quiet stretch just before the release. Without
  // it a loud frame 130 could be a sound that had been playing already.
  for (int f = 120; f < 129; ++f) EXPECT_LT(peaks[f], 50) << "frame " << f + 1;
  EXPECT_GT(peaks[129], 2000) << "frame 130";
}

TEST_F(BinaryTest, AStrokeLinePurrsAndAPokeFlinchesBothHeard) {
  // Across the cat's head, 120 px in 20 frames; later a tap on its nose.
  const std::string stroke = "10 stroke 210 564 330 564 20\n";
  // The stroke runs over 20 frames from frame 10, so the dump at 25 catches it halfway through,
  // with the cat still purring.
  write("in.txt", stroke + "25 dump " + path("stroked.json") + "\n150 click Cat/Touch/Nose\n151 dump " +
                      path("poked.json") + "\n");
  ASSERT_EQ(run("--frames 160 --input " + path("in.txt") + " --audio-out " + path("a.wav")).code, 0);
  auto touch = [&](const std::string& f) { return (*object(json(f), "Cat"))["components"]["CatTouch"]; };
  EXPECT_EQ(touch("stroked.json")["mood"], "purring");
  EXPECT_NE(touch("stroked.json")["tailAngle"], 0);  // its tail swishes
  EXPECT_EQ(touch("poked.json")["mood"], "annoyed");
  EXPECT_EQ(touch("poked.json")["flinches"], 1);
  const auto peaks = framePeaks(read(path("a.wav")));
  ASSERT_GE(peaks.size(), 155u);
  for (int f = 0; f < 10; ++f) EXPECT_LT(peaks[f], 50) << "frame " << f + 1;
  // The loudest of ten frames is taken, because a purr swells and sinks and any single frame could
  // be a quiet one.
  EXPECT_GT(*std::max_element(peaks.begin() + 20, peaks.begin() + 30), 1000) << "the purr";
  for (int f = 135; f < 149; ++f) EXPECT_LT(peaks[f], 50) << "frame " << f + 1 << ": the purr has faded";
  EXPECT_GT(*std::max_element(peaks.begin() + 149, peaks.begin() + 155), 1000) << "the mrrp";

  // Stepped from outside, the same line strokes the same.
  fs::remove_all(path("data"));
  // The same stroke line, queued before `run 25`, so that the dump comes at the same frame as the
  // script's.
  write("control.txt", stroke + "run 25\ndump\n");
  const std::string cmd = std::string(MIMICAT_BIN) + " --headless --control --data-dir " + path("data") + " <" +
                          path("control.txt") + " >" + path("out.txt") + " 2>" + path("err.txt");
  ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  // The whole documents are compared, log and settings included. That works because the data
  // directory was emptied first, so both runs start alike.
  EXPECT_EQ(Json::parse(read(path("out.txt"))), json("stroked.json"));
}

TEST_F(BinaryTest, DeadlyFliesThenARelaunchOpensTheDeadHouse) {
  // Buys entry 8 in the kitchen, then drags it from its icon onto the cat's mouth between frames 9
  // and 30.
  write("in.txt", std::string("3 call GameController FeaturesController.ChangeRoom 2\n"
                              "5 call GameController StoreController.Buy 8\n"
                              "9 pointer 480 664\n10 down\n20 pointer ") + kMouth + "\n30 up\n");
  ASSERT_EQ(run("--frames 120 --pref money=60 --input " + path("in.txt") + " --dump " + path("a.json")).code, 0);
  const Json a = json("a.json");
  // The stored currentmain is what the next launch goes by, so it has to change along with the
  // skeleton that is shown now.
  EXPECT_EQ(a["settings"]["currentmain"], 2);
  EXPECT_EQ(a["settings"]["esqueleto"], 1);
  EXPECT_EQ((*object(a, "Skeleton"))["active"], true);
  // No --scene is given: the relaunch has to pick Main2 from the store alone.
  ASSERT_EQ(run("--frames 5 --dump " + path("b.json")).code, 0);
  const Json b = json("b.json");
  EXPECT_EQ(b["scene"], "Main2");
  EXPECT_EQ((*object(b, "Skeleton"))["active"], true);
  EXPECT_EQ((*object(b, "Cat"))["active"], false);
}

TEST_F(BinaryTest, TheRevivalFoodBringsTheCatBackToTheLivingHouse) {
  write("in.txt", std::string("3 call GameController FeaturesController.ChangeRoom 2\n"
                              "9 pointer 480 548\n10 down\n20 pointer ") + kMouth + "\n30 up\n");
  // The preferences build the state after a death without playing it: the dead house, the skeleton
  // and one unit of food 7. They are stored before the scene is chosen, so the launch opens in the
  // dead house. Ten seconds leave time for the return.
  ASSERT_EQ(run("--frames 600 --pref firstTime=1 --pref currentmain=2 --pref esqueleto=1 --pref food7=1 --input " +
                path("in.txt") + " --dump " + path("a.json")).code, 0);
  const Json a = json("a.json");
  EXPECT_EQ(a["scene"], "Main1");
  EXPECT_EQ(a["settings"]["esqueleto"], 0);
  EXPECT_EQ(a["settings"]["currentmain"], 1);
  EXPECT_EQ(a["settings"]["food7"], 0);
  EXPECT_EQ((*object(a, "Cat"))["active"], true);
}

TEST_F(BinaryTest, RunningWaterRefillsCleanliness) {
  // Two steps back from room 3 is room 1, the bathroom. The dumps at 11 and 71 are 60 frames
  // apart, and the water is already running in the first, so exactly one second of refilling lies
  // between them.
  write("in.txt", "3 call GameController FeaturesController.ChangeRoom -2\n"
                  "10 click BathroomUI/WaterOn\n"
                  "11 dump " + path("a.json") + "\n71 dump " + path("b.json") + "\n");
  ASSERT_EQ(run("--frames 72 --input " + path("in.txt")).code, 0);
  const Json a = json("a.json"), b = json("b.json");
  EXPECT_EQ(a["statics"]["FeaturesController.cleaning"], true);
  EXPECT_EQ((*object(a, "Rooms/Bathroom/ShowerHead/Water"))["active"], true);
  const double reducer = (*object(a, "GameController"))["components"]["FeaturesController"]["ReducerClean"].get<double>();
  // The usual drain goes on under the shower, so a second adds 0.2 less the reducer. With a drain
  // of 0.01, for example, the bar would rise by 0.19.
  EXPECT_NEAR(fill(b, "Clean") - fill(a, "Clean"), 1.0 * (0.2 - reducer), 1e-3);
}

TEST_F(BinaryTest, ControlFromStandardInputMatchesTheSameScript) {
  const std::string events =
      "3 call GameController StoreController.Buy 4\n"
      "8 click HUD/ArrowRight\n"
      "20 pointer 100 200\n";
  write("script.txt", events);
  ASSERT_EQ(run("--pref money=100 --input " + path("script.txt") + " --frames 30 --dump " + path("script.json")).code, 0);
  // Otherwise the second game would start with the food bought by the first, and the dumps could
  // not be equal.
  fs::remove_all(path("data"));

  // Events may come in any order as long as their frame has not run; `dump` answers one line.
  write("control.txt", "8 click HUD/ArrowRight\n3 call GameController StoreController.Buy 4\nrun 10\n"
                       "5 key A down\n20 pointer 100 200\nrun 20\ndump\n");
  // Frames 3 and 8 are given in reverse and must still be played in order. After `run 10`, the
  // event for frame 5 comes too late and is refused; the one for frame 20 is still ahead. 10 + 20
  // frames make the script's 30.
  const std::string cmd = std::string(MIMICAT_BIN) + " --headless --control --data-dir " + path("data") +
                          " --pref money=100 --dump " + path("end.json") + " <" + path("control.txt") + " >" +
                          path("out.txt") + " 2>" + path("err.txt");
  ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  const std::string out = read(path("out.txt"));
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  // Equal documents also show that the refused key press left no trace in the game.
  EXPECT_EQ(Json::parse(out), json("script.json"));
  EXPECT_EQ(json("end.json"), json("script.json")) << "the end of input ends the game as --frames would";
  EXPECT_NE(read(path("err.txt")).find("control:4: frame 5 has already run"), std::string::npos) << read(path("err.txt"));
}

TEST_F(BinaryTest, LinesThatCannotBeCarriedOutAreNamedByLineAndTheGameGoesOn) {
  // Each bad line, and what its one error line says after "SOURCE:LINE: ".
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"3 call Nobody FeaturesController.sleep", "no object 'Nobody'"},
      {"3 call GameController FeaturesController.Fly", "unknown operation 'FeaturesController.Fly'"},
      {"3 call GameController FeaturesController.ChangeRoom many", "FeaturesController.ChangeRoom: expected an integer"},
      {"3 click Nowhere", "no object 'Nowhere'"},
      {"4 screenshot " + path("none/s.png"), "Could not write " + path("none/s.png")},
      {"4 dump " + path("none/d.json"), "cannot write '" + path("none/d.json") + "'"}};
  std::string lines;
  // The bad lines go in first and in the table's order, so entry i stands on line i + 1, which the
  // check below uses.
  for (const auto& [line, why] : bad) lines += line + "\n";
  // After them, a line that works: the game is still there to answer it.
  lines += "5 call GameController FeaturesController.ChangeRoom 1\n";
  auto room = [&](const Json& d) {
    return (*object(d, "GameController"))["components"]["FeaturesController"]["currentRoom"].get<int>();
  };
  // Looks for each expected message under its own line number, then counts all lines of output.
  // The count is what shows that each bad line gave one message and that nothing else was printed;
  // `extra` allows for lines the table does not have.
  auto expectNamed = [&](const std::string& err, const std::string& source, std::size_t extra) {
    for (std::size_t i = 0; i < bad.size(); ++i) {
      const std::string want = "mimicat: " + source + ":" + std::to_string(i + 1) + ": " + bad[i].second;
      EXPECT_NE(err.find(want), std::string::npos) << want << "\n" << err;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), bad.size() + extra) << err;
  };

  write("in.txt", lines);
  const RunResult r = run("--frames 6 --input " + path("in.txt") + " --dump " + path("in.json"));
  EXPECT_EQ(r.code, 1) << "a script that could not be carried out whole fails the run, after its outputs";
  expectNamed(r.err, path("in.txt"), 0);
  // The good line after the bad ones moved the house from room 3 to 4, so the script was carried
  // on to its end.
  EXPECT_EQ(room(json("in.json")), 4);

  // At --control the same lines, one over-long line, and the bot goes on being answered.
  fs::remove_all(dir / "data");
  write("control.txt", lines + "9 click " + std::string(70000, 'x') + "\nrun 6\ndump\n");
  const std::string cmd = std::string(MIMICAT_BIN) + " --headless --control --data-dir " + path("data") + " --dump " +
                          path("end.json") + " <" + path("control.txt") + " >" + path("out.txt") + " 2>" +
                          path("err.txt");
  // Here bad lines do not spoil the exit code as they do for a script: whoever drives the game has
  // been told of each and can react.
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  const std::string err = read(path("err.txt"));
  expectNamed(err, "--control", 1);
  EXPECT_NE(err.find("mimicat: --control:8: the line is longer than 65536 bytes\n"), std::string::npos) << err;
  EXPECT_EQ(room(Json::parse(read(path("out.txt")))), 4);
  EXPECT_EQ(room(json("end.json")), 4);
}

namespace {
/// The largest resident size in KiB the game reached running `args` headless.
long peakKiB(const std::vector<std::string>& args) {
  // Forks the game directly and not through a shell, so that the figures from wait4 are the game's
  // own. wait4 also reports this one child alone, where a total over all children would mix in
  // earlier runs.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Freed memory held back by AddressSanitizer would count as the game's.
    ::setenv("ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0", 1);
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), args.begin(), args.end());
    // Does not return, so the child never runs the parent's code below.
    testsupport::execGame(all);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Linux gives this peak in KiB.
  return usage.ru_maxrss;
}
}  // namespace

TEST_F(BinaryTest, AScriptTakesMemoryInProportionToItsSize) {
  // The most events a script can hold: the shortest lines, as many to a frame as a frame takes
  // (16 MiB, 2.5 million events). Then strokes that each press for ten minutes of frames.
  std::string tiny;
  // Writes 10000 events for frame 1, then 10000 for frame 2, and so on: n counts within the frame,
  // and f moves on after n reaches 9999. Stopping 16 bytes short of 16 MiB leaves room for the
  // last line.
  for (long f = 1, n = 0; tiny.size() < (16u << 20) - 16; n = (n + 1) % 10000) {
    tiny += std::to_string(f) + " up\n";
    if (n == 9999) ++f;
  }
  std::string strokes;
  // 36000 frames are ten minutes at 60 a second. A thousand such lines are about 26 KiB of text
  // but stand for 36 million frames of pressing, so a game that unfolded strokes into single
  // events would be far over the bound.
  for (int i = 0; i < 1000; ++i) strokes += "1 stroke 0 0 500 900 36000\n";
  write("one.txt", "1 up\n");
  // Three frames are enough, since what is measured is the script once read in and not the playing
  // of it.
  const std::vector<std::string> common = {"--frames", "3", "--data-dir", path("data"), "--input"};
  auto peak = [&](const std::string& script) {
    std::vector<std::string> args = common;
    args.push_back(path(script));
    return peakKiB(args);
  };
  // The peak with a one-line script is what the game needs anyway; only growth beyond it is
  // charged to the script.
  const long base = peak("one.txt");
  for (const auto& [name, text] : {std::pair{"tiny.txt", tiny}, std::pair{"strokes.txt", strokes}}) {
    write(name, text);
    const long grew = peak(name) - base;
    // The text itself, a small entry per event, and room for the allocator's own ways.
    const long bound = 7 * static_cast<long>(text.size() / 1024) + 16 * 1024;
    // For the 16 MiB script the bound is 7 * 16383 + 16384 KiB, about 128 MiB. For the strokes it
    // is little more than the fixed 16 MiB.
    EXPECT_LT(grew, bound) << name << ": " << text.size() / 1024 << " KiB of script";
  }
}

TEST_F(BinaryTest, ARewardedAdvertPaysHalfASecondAfterItsRewardAndWithoutFillNothingIsShownOrPaid) {
  // The kitchen, the rewarded control pressed; the advert runs five seconds to its reward.
  write("in.txt", "3 call GameController FeaturesController.ChangeRoom -3\n"
                  "60 click HUD/RewardCoins\n"
                  "62 dump " + path("shown.json") + "\n"
                  "380 dump " + path("earned.json") + "\n"
                  "400 dump " + path("paid.json") + "\n");
  ASSERT_EQ(run("--frames 400 --input " + path("in.txt")).code, 0);
  // The press at frame 60 and five seconds, or 300 frames, put the reward near 360, and half a
  // second more puts the payment near 390. So the dump at 380 falls between the two, and the one
  // at 400 after both.
  const Json shown = json("shown.json"), earned = json("earned.json"), paid = json("paid.json");
  EXPECT_EQ(shown["ads"]["showing"]["kind"], "rewarded");
  EXPECT_EQ(shown["ads"]["showing"]["skipAvailable"], false);
  EXPECT_EQ(earned["ads"]["showing"]["skipAvailable"], true);
  // The reward is earned but not yet paid. The key may not exist before the first payment, hence
  // value() with a default of 0.
  EXPECT_EQ(earned["settings"].value("money", 0), 0);
  EXPECT_EQ(paid["settings"]["money"], 100);
  const auto& log = paid["log"];
  EXPECT_NE(std::find(log.begin(), log.end(), "Rewarded Ad RewardedCoins Loaded"), log.end());
  // The same game with no advert to fill the request.
  fs::remove_all(dir / "data");
  ASSERT_EQ(run("--frames 400 --ads-fill 0 --input " + path("in.txt")).code, 0);
  // This run wrote over the dumps of the first, so paid.json now shows the game without an advert.
  const Json none = json("paid.json");
  EXPECT_TRUE(none["ads"]["showing"].is_null());
  EXPECT_EQ(none["settings"].value("money", 0), 0);
  EXPECT_EQ((*object(none, "HUD/RewardCoins"))["components"]["CanvasGroup"]["alpha"], 0.5);
}

TEST_F(BinaryTest, EnteringBlockHopShowsAnInterstitialAtTheRateTheAdsObjectSets) {
  // Quarter-second frames. The first entry of the process counts, the second starts the clock,
  // and the first entry 60 seconds of game time after that shows the interstitial.
  std::string script;
  // One visit to Block Hop: load it at frame f, dump three frames later when the scene has
  // changed, and go home a frame after that.
  auto enter = [&](int f) {
    script += std::to_string(f) + " call ToBounce LoadScene.LoadLevel\n" + std::to_string(f + 3) + " dump " +
              path("entry" + std::to_string(f) + ".json") + "\n" + std::to_string(f + 4) +
              " call GameController LoadScene.GoToMain\n";
  };
  // At 0.25 s a frame the entries come at 1, 3, 5 and 65 seconds. The clock starts with the
  // second, so the third is only 2 seconds in, while the last is 62 seconds in and past the 60
  // needed.
  for (int f : {4, 12, 20, 260}) enter(f);
  write("in.txt", script);
  ASSERT_EQ(run("--dt 0.25 --frames 270 --input " + path("in.txt")).code, 0);
  for (int f : {4, 12, 20}) {
    const Json d = json("entry" + std::to_string(f) + ".json");
    EXPECT_EQ(d["scene"], "Bounce");
    EXPECT_TRUE(d["ads"]["showing"].is_null()) << "entry at frame " << f;
  }
  const Json last = json("entry260.json");
  EXPECT_EQ(last["scene"], "Bounce");
  EXPECT_EQ(last["ads"]["showing"]["kind"], "interstitial");
  EXPECT_EQ(last["statics"]["ShowInterstitialOnInit.TIMES"], 1);
}

namespace {

// Every scene the game ships loads and plays a few seconds without an error line: a generated
// scene that names a sound, sprite, template or chunk that is not there shows up here.
TEST_F(BinaryTest, EveryShippedSceneRunsCleanly) {
  std::vector<std::string> scenes;
  // The scenes come from the folder itself, so a new one is covered without a change here.
  for (const auto& e : fs::directory_iterator(fs::path(MIMICAT_ASSET_DIR) / "scenes"))
    if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
  std::sort(scenes.begin(), scenes.end());
  // With no scenes the loop below would check nothing and the test would pass.
  ASSERT_FALSE(scenes.empty());
  for (const std::string& s : scenes) {
    // Each scene starts from an empty store, so that what one of them saves cannot decide how the
    // next one runs.
    fs::remove_all(dir / "data");
    // A key, a press and a held direction, so menus move on and runs begin.
    write("in.txt", "30 key D down\n40 down 270 600\n41 up 270 600\n200 key Space down\n201 key Space up\n");
    const RunResult r = run("--scene " + s + " --frames 240 --input " + path("in.txt") + " --dump " + path("d.json"));
    EXPECT_EQ(r.code, 0) << s << ": " << r.err;
    // Any text on standard error fails the scene, since a headless run sends its errors there and
    // leaves its information out.
    EXPECT_EQ(r.err, "") << s;
    // Far below the limits that stop a runaway template.
    const Json counts = json("d.json")["objectCounts"];
    EXPECT_LT(counts["peakLive"].get<std::size_t>(), eng::Engine::kMaxObjects / 10) << s;
    EXPECT_LT(counts["peakMadeInAFrame"].get<std::size_t>(), eng::Engine::kMaxMadeInAFrame / 10) << s;
  }
}

}  // namespace

TEST_F(BinaryTest, TheHouseAnswersTouchAndTheThirdNapKeepsItsSecretAcrossALaunch) {
  // Three naps, each begun with a click on the sleep button; the dump at 350 is made while the
  // third still lasts. Both launches use these same lines.
  const std::string naps = "180 click BedroomUI/SleepButton\n190 click BedroomUI/WakeButton\n"
                           "260 click BedroomUI/SleepButton\n270 click BedroomUI/WakeButton\n"
                           "340 click BedroomUI/SleepButton\n350 dump " + path("nap3.json") + "\n";
  // The pointer goes to the upper left and then the lower right, with a dump a frame after each.
  // The lamp is clicked at 30 and again at 60. One room back from 3 is room 2, the bedroom, where
  // the naps take place.
  write("in.txt", "20 pointer 20 120\n21 dump " + path("eyes_a.json") + "\n22 pointer 520 940\n23 dump " +
                      path("eyes_b.json") + "\n30 click Rooms/TalkRoom/Lamp\n40 dump " + path("mid.json") +
                      "\n60 click Rooms/TalkRoom/Lamp\n170 call GameController FeaturesController.ChangeRoom -1\n" + naps);
  ASSERT_EQ(run("--frames 400 --input " + path("in.txt") + " --dump " + path("end.json")).code, 0);
  const auto look = [this](const char* f) {
    return (*object(json(f), "Cat/Eyes/EyeL"))["components"]["EyeController"]["look"];
  };
  // Window y grows downwards while the look's y grows upwards, so a pointer near the top gives a
  // positive second value.
  EXPECT_LT(look("eyes_a.json")[0].get<double>(), 0);  // up and to the left
  EXPECT_GT(look("eyes_a.json")[1].get<double>(), 0);
  EXPECT_GT(look("eyes_b.json")[0].get<double>(), 0);  // down and to the right
  EXPECT_LT(look("eyes_b.json")[1].get<double>(), 0);
  const auto lamp = [this](const char* f) {
    return (*object(json(f), "Rooms/TalkRoom/Lamp"))["components"]["SimpleObjectAnimation"];
  };
  EXPECT_GT(lamp("mid.json")["tweening"].get<int>(), 0);
  // The lamp was clicked twice but has finished one animation, and the log below has one "touch"
  // line to go with it.
  EXPECT_EQ(lamp("end.json")["finished"], 1);
  const Json end = json("end.json");
  EXPECT_EQ(std::count(end["log"].begin(), end["log"].end(), "touch"), 1);
  const Json nap3 = json("nap3.json");
  EXPECT_EQ(nap3["settings"]["secret1"], 1);
  EXPECT_EQ(nap3["settings"]["money"], 50);
  EXPECT_EQ((*object(nap3, "DreamBubble"))["active"], true);
  // Found on this device: the next launch's third nap brings nothing.
  write("in2.txt", "170 call GameController FeaturesController.ChangeRoom -1\n" + naps);
  // The data directory is kept on purpose, since the stored secret1 is what this launch has to
  // respect. The script writes nap3.json again, so the checks below read the new run.
  ASSERT_EQ(run("--frames 400 --input " + path("in2.txt")).code, 0);
  const Json again = json("nap3.json");
  EXPECT_EQ(again["settings"]["secret1"], 1);
  // Still 50: a secret paid a second time would make it 100.
  EXPECT_EQ(again["settings"]["money"], 50);
  EXPECT_EQ((*object(again, "DreamBubble"))["active"], false);
}

TEST_F(BinaryTest, TheGalleryIsReachedFromThePlayRoomStepsThroughItsEffectsAndFadesHome) {
  // Into the play room, then its gallery control: the screen fades out and the gallery loads.
  std::string in = "10 click HUD/ArrowRight\n20 click PlayRoomUI/Effects\n50 dump " + path("fading.json") + "\n";
  // In the gallery (from frame ~82): the keys step both ways round the list, the arrows too.
  in += "130 dump " + path("g_first.json") + "\n";
  in += "131 key Down down\n132 key Down up\n133 dump " + path("g_last.json") + "\n";
  in += "134 key Up down\n135 key Up up\n136 key Up down\n137 key Up up\n138 dump " + path("g_second.json") + "\n";
  in += "140 click HUD/ArrowLeft\n142 dump " + path("g_back.json") + "\n";
  in += "200 click HUD/Home\n230 dump " + path("leaving.json") + "\n330 dump " + path("home.json") + "\n";
  write("in.txt", in);
  const RunResult r = run("--frames 331 --input " + path("in.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const Json fading = json("fading.json");
  // At frame 50 the fade is still closing over the house, so the scene must not have changed yet;
  // only the fade knows where it is going.
  EXPECT_EQ(fading["scene"], "Main1");
  const Json* fade = object(fading, "[ScreenFade]");
  ASSERT_TRUE(fade);
  EXPECT_EQ((*fade)["components"]["ScreenFade"]["scene"], "EffectsGallery");
  EXPECT_EQ((*fade)["components"]["ScreenFade"]["phase"], "out");

  // Checks that the gallery in a dump agrees with itself, one effect in the scene and the viewer
  // naming that same one, and returns the index of the effect for the caller to compare.
  auto shown = [&](const std::string& dump) {
    const Json d = json(dump);
    EXPECT_EQ(d["scene"], "EffectsGallery") << dump;
    const Json& viewer = (*object(d, "Viewer"))["components"]["SpawnParticles"];
    std::vector<std::string> effects;  // the effects in the scene now
    for (const auto& o : d["objects"]) {
      const std::string p = o["path"];
      // Only top-level objects whose names begin with Fx count. A slash in the path marks a child,
      // and an effect built of several parts would otherwise be counted more than once.
      if (p.rfind("Fx", 0) == 0 && p.find('/') == std::string::npos) effects.push_back(p);
    }
    EXPECT_EQ(effects.size(), 1u) << dump << ": one effect at a time";
    // The test for an empty list keeps the comparison from reading effects[0] when no effect was
    // found.
    EXPECT_EQ(viewer["currentParticle"], effects.empty() ? "" : effects[0]) << dump;
    return viewer["index"].get<int>();
  };
  EXPECT_EQ(shown("g_first.json"), 0);
  // The list has eight entries, 0 to 7. Down from 0 gives 7, up twice gives 0 and then 1, and the
  // left arrow gives 0 again.
  EXPECT_EQ(shown("g_last.json"), 7) << "down from the first wraps to the last";
  EXPECT_EQ(shown("g_second.json"), 1) << "up from the last wraps to the first, and on";
  EXPECT_EQ(shown("g_back.json"), 0) << "the on-screen arrow steps back";

  // Thirty frames after the click on Home the gallery is still the scene, with the fade on its way
  // to Main1 and already clearly visible. By frame 330 the house must have loaded.
  const Json leaving = json("leaving.json");
  EXPECT_EQ(leaving["scene"], "EffectsGallery");
  EXPECT_EQ((*object(leaving, "[ScreenFade]"))["components"]["ScreenFade"]["scene"], "Main1");
  EXPECT_GT((*object(leaving, "[ScreenFade]"))["components"]["ScreenFade"]["opacity"].get<double>(), 0.3);
  EXPECT_EQ(json("home.json")["scene"], "Main1") << "back in the house";
}
