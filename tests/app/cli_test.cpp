// Command-line flags and input-script lines, good and bad.
#include <gtest/gtest.h>

#include "app/Cli.h"

using namespace app;

// --headless has to be in this list: without it, --audio-out and --mic are refused, as the
// rejection cases below show.
TEST(Cli, ParsesEveryFlag) {
  const Options o = parseOptions({"--scene", "Main2", "--headless", "--frames", "12", "--dt", "0.02", "--seed", "7",
                                  "--data-dir", "/tmp/x", "--pref", "money=30", "--pref", "food3=-1", "--size",
                                  "270x480", "--screenshot", "s.png", "--dump", "d.json", "--input", "i.txt",
                                  "--audio-out", "a.wav", "--mic", "m.wav"});
  EXPECT_EQ(o.scene, "Main2");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.frames, 12);
  EXPECT_DOUBLE_EQ(*o.dt, 0.02);
  EXPECT_EQ(*o.seed, 7u);
  // A repeated --pref adds to the list instead of replacing the earlier one. Order is kept, and
  // negative values are accepted.
  EXPECT_EQ(o.prefs, (std::vector<std::pair<std::string, int>>{{"money", 30}, {"food3", -1}}));
  EXPECT_EQ(o.width, 270);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(o.dump, "d.json");
  EXPECT_EQ(o.audioOut, "a.wav");
  EXPECT_EQ(o.mic, "m.wav");
  EXPECT_FALSE(o.realAudio);
  // Parsed on its own because --real-audio and --audio-out exclude each other, even with
  // --headless.
  EXPECT_TRUE(parseOptions({"--headless", "--real-audio"}).realAudio);
}

TEST(Cli, RejectsBadFlagsNamingThem) {
  // Each case pairs the arguments with text the error must contain. That is mostly the flag, but a
  // bad --pref number is reported by its key: "money=1e3" must mention money, and 99999999999 is
  // too big for the int that holds a pref.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fast"}, "--fast"},          {{"--frames"}, "--frames"},         {{"--frames", "x"}, "--frames"},
      {{"--dt", "0"}, "--dt"},         {{"--size", "12"}, "--size"},       {{"--pref", "money"}, "--pref"},
      {{"--pref", "money=1e3"}, "money"}, {{"--scene", "../etc"}, "scene"}, {{"--pref", "m=99999999999"}, "m"},
      {{"--audio-out", "a.wav"}, "--audio-out"}, {{"--headless", "--real-audio", "--audio-out", "a.wav"}, "--audio-out"},
      {{"--mic", "m.wav"}, "--mic"},   {{"--headless", "--mic"}, "--mic"},
  };
  for (const auto& [args, name] : cases) {
    try {
      parseOptions(args);
      // Reached only if parsing returned normally. The failure is non-fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted " << args[0];
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

TEST(Cli, ParsesScriptLines) {
  // The opening comment line yields no event but still counts as a line, so event i comes from
  // line i + 2. Several events may share a frame.
  const auto ev = parseScript(
      "# a tour\n"
      "1 pointer 10 20\n"
      "2 down\n"
      "2 up 5.5 6   # release\n"
      "3 key Space down\n"
      "4 click HUD/ArrowRight\n"
      "5 call GameController FeaturesController.ChangeRoom -1\n"
      "6 call GameController FeaturesController.sleep\n"
      "7 screenshot a.png\n"
      "7 dump a.json\n"
      "8 down 50% 25.5\n"
      "9 stroke 10 20 30% 40 12\n",
      "t.txt");
  // Fatal on a mismatch, since the checks below index up to ev[10].
  ASSERT_EQ(ev.size(), 11u);
  EXPECT_EQ(ev[10].kind, ScriptEvent::Kind::Stroke);
  EXPECT_FLOAT_EQ(ev[10].y, 20);
  // A percentage keeps its written number, 30 rather than 0.3, and this flag alone tells it from
  // pixels. Each coordinate has its own flag, so one point can mix both.
  EXPECT_TRUE(ev[10].x2InPicture);
  EXPECT_FLOAT_EQ(ev[10].x2, 30);
  EXPECT_FALSE(ev[10].y2InPicture);
  EXPECT_FLOAT_EQ(ev[10].y2, 40);
  EXPECT_EQ(ev[10].steps, 12);
  EXPECT_TRUE(ev[9].xInPicture);  // a share of the picture's width...
  EXPECT_FLOAT_EQ(ev[9].x, 50);
  EXPECT_FALSE(ev[9].yInPicture);  // ...and plain pixels
  EXPECT_FLOAT_EQ(ev[9].y, 25.5);
  EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::Pointer);
  EXPECT_FLOAT_EQ(ev[0].y, 20);
  EXPECT_FALSE(ev[1].hasPos);
  EXPECT_TRUE(ev[2].hasPos);
  EXPECT_TRUE(ev[3].keyDown);
  EXPECT_EQ(ev[4].path, "HUD/ArrowRight");
  EXPECT_EQ(ev[5].operation, "ChangeRoom");
  // The argument stays text, whatever it looks like.
  EXPECT_EQ(ev[5].arg, "-1");
  EXPECT_FALSE(ev[6].hasArg);
  EXPECT_EQ(ev[8].file, "a.json");
  EXPECT_EQ(ev[8].line, 10);
}

TEST(Cli, RejectsMalformedScriptLinesNamingTheLine) {
  for (const char* bad : {"x pointer 1 2", "0 down", "3 pointer 1", "3 key Q down", "3 key A sideways",
                          "3 call Obj NoDot", "3 jump", "3 click", "3 down 1 2 3", "3 down % 2",
                          "3 pointer 5%% 2", "3 stroke 1 2 3 4", "3 stroke 1 2 3 4 0", "3 stroke 1 2 3 4 1.5",
                          "3 stroke 1 2 3 4 99999999"}) {
    try {
      parseScript(std::string("# header\n") + bad + "\n", "in.txt");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const UsageError& e) {
      // rfind from position 0 matches only at the start, so the message must begin with file and
      // line.
      EXPECT_EQ(std::string(e.what()).rfind("in.txt:2: ", 0), 0u) << e.what();
    }
  }
}
