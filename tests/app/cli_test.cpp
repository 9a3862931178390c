// Command-line flags and input-script lines, good and bad.
#include <gtest/gtest.h>

#include "platform/core/Calendar.h"

#include "app/Cli.h"
#include "app/ScriptQueue.h"

using namespace app;

// One long command line holds nearly all the flags, so this also shows that they can stand
// together; two short parses cover the rest.
TEST(Cli, ParsesEveryFlag) {
  const Options o = parseOptions({"--scene", "Main2", "--headless", "--frames", "12", "--dt", "0.02", "--seed", "7",
                                  "--data-dir", "/tmp/x", "--pref", "money=30", "--pref", "food3=-1", "--size",
                                  "270x480", "--screenshot", "s.png", "--dump", "d.json", "--input", "i.txt",
                                  "--audio-out", "a.wav", "--mic", "m.wav", "--today", "2024-02-29"});
  EXPECT_EQ(o.scene, "Main2");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.frames, 12);
  EXPECT_DOUBLE_EQ(*o.dt, 0.02);
  EXPECT_EQ(*o.seed, 7u);
  // A repeated --pref adds an entry instead of replacing the last one, the entries keep
  // command-line order, and values may be negative.
  EXPECT_EQ(o.prefs, (std::vector<std::pair<std::string, int>>{{"money", 30}, {"food3", -1}}));
  EXPECT_EQ(o.width, 270);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(o.dump, "d.json");
  EXPECT_EQ(o.audioOut, "a.wav");
  EXPECT_EQ(o.mic, "m.wav");
  EXPECT_EQ(eng::dayText(*o.today), "2024-02-29");
  EXPECT_FALSE(o.realAudio);
  // Real audio needs a parse of its own, because the next test shows it refused together with
  // --audio-out.
  EXPECT_TRUE(parseOptions({"--headless", "--real-audio"}).realAudio);
}

// Each case pairs a command line with a text the error must contain, so the rest of the wording
// can change freely. The audio cases show that --audio-out and --mic are refused without
// --headless. The date cases cover a 29 February outside a leap year, a thirteenth month and a
// short year.
TEST(Cli, RejectsBadFlagsNamingThem) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fast"}, "--fast"},          {{"--frames"}, "--frames"},         {{"--frames", "x"}, "--frames"},
      {{"--dt", "0"}, "--dt"},         {{"--size", "12"}, "--size"},       {{"--pref", "money"}, "--pref"},
      {{"--pref", "money=1e3"}, "money"}, {{"--scene", "../etc"}, "scene"}, {{"--pref", "m=99999999999"}, "m"},
      {{"--audio-out", "a.wav"}, "--audio-out"}, {{"--headless", "--real-audio", "--audio-out", "a.wav"}, "--audio-out"},
      {{"--mic", "m.wav"}, "--mic"},   {{"--headless", "--mic"}, "--mic"},
      {{"--today", "2023-02-29"}, "--today"}, {{"--today", "2026-13-01"}, "--today"}, {{"--today", "26-1-1"}, "--today"},
  };
  for (const auto& [args, name] : cases) {
    try {
      parseOptions(args);
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted " << args[0];
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

namespace {
/// Every event of a script, frame by frame up to `last`.
std::vector<ScriptEvent> queued(const std::string& text, long last) {
  ScriptQueue q;
  q.addScript(text, q.addSource("t.txt"));
  std::vector<ScriptEvent> out;
  std::string refused;
  // Frames are asked for in rising order, so the result is sorted by frame first and by script
  // line within a frame.
  for (long f = 1; f <= last; ++f)
    for (auto& e : q.take(f, refused)) out.push_back(std::move(e));
  return out;
}
}  // namespace

// The comment line yields no event, so twelve lines give eleven events, and event i comes from
// line i + 2.
TEST(Cli, ParsesScriptLines) {
  const auto ev = queued(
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
      9);
  ASSERT_EQ(ev.size(), 11u);
  EXPECT_EQ(ev[10].kind, ScriptEvent::Kind::Stroke);
  EXPECT_FLOAT_EQ(ev[10].y, 20);
  EXPECT_TRUE(ev[10].x2InPicture);
  EXPECT_FLOAT_EQ(ev[10].x2, 30);
  EXPECT_FALSE(ev[10].y2InPicture);
  EXPECT_FLOAT_EQ(ev[10].y2, 40);
  EXPECT_EQ(ev[10].steps, 12);
  EXPECT_TRUE(ev[9].xInPicture);  // a share of the picture's width...
  // The percentage is kept as written, 50 and not 0.5; the flag beside it says how to read the
  // number.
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
      ScriptQueue q;
      q.addScript(std::string("# header\n") + bad + "\n", q.addSource("in.txt"));
      ADD_FAILURE() << "accepted " << bad;
    } catch (const UsageError& e) {
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with file and line.
      EXPECT_EQ(std::string(e.what()).rfind("in.txt:2: ", 0), 0u) << e.what();
    }
  }
}

TEST(ScriptQueue, LinesWaitForTheirFrameInTheOrderTheyCame) {
  ScriptQueue q;
  const int file = q.addSource("in.txt");
  q.addScript("3 down\n1 up\n# note\n3 up\n2 pointer 1 1", file);
  const int control = q.addSource("--control");
  std::string error;
  // The fourth argument is the earliest frame still open. With 1, a line for frame 1 is taken;
  // with 2, the same frame has already run and is refused.
  ASSERT_TRUE(q.addLine("1 key A down", 1, control, 1, error)) << error;
  EXPECT_FALSE(q.addLine("1 key A up", 2, control, 2, error));
  EXPECT_EQ(error, "--control:2: frame 1 has already run (the last was 1)");
  EXPECT_FALSE(q.addLine("5 wobble", 3, control, 1, error));
  EXPECT_EQ(error.rfind("--control:3: ", 0), 0u) << error;
  std::string refused;
  auto at = [&](long f) {
    std::vector<std::string> out;
    for (const auto& e : q.take(f, refused)) out.push_back(q.sourceName(e.source) + ":" + std::to_string(e.line));
    return out;
  };
  // Within one frame, events come out in order of arrival across sources, so the script's line
  // comes before the later control line.
  EXPECT_EQ(at(1), (std::vector<std::string>{"in.txt:2", "--control:1"}));
  EXPECT_EQ(at(2), (std::vector<std::string>{"in.txt:5"}));
  EXPECT_EQ(at(3), (std::vector<std::string>{"in.txt:1", "in.txt:4"}));
  // The two refused control lines left nothing behind.
  EXPECT_EQ(q.size(), 0u);
  EXPECT_EQ(refused, "");
}

TEST(ScriptQueue, OverLongLinesAndOverFullFramesAreRefusedByLine) {
  const std::string longLine = "1 click " + std::string(ScriptQueue::kMaxLineBytes, 'x');
  std::string full;
  for (std::size_t i = 0; i <= ScriptQueue::kMaxEventsPerFrame; ++i) full += "4 up\n";
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"1 up\n" + longLine + "\n", "in.txt:2: the line is longer than 65536 bytes"},
      {"1 up\n" + full, "in.txt:10002: frame 4 holds more than 10000 events"}};
  for (const auto& [text, why] : scripts) {
    ScriptQueue q;
    try {
      q.addScript(text, q.addSource("in.txt"));
      ADD_FAILURE() << "accepted " << why;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), why);
    }
    // Both scripts open with a valid line, so an empty queue proves that a script is taken whole
    // or not at all.
    EXPECT_EQ(q.size(), 0u) << "nothing of a bad script is queued";
  }
  // Lines that come one by one are refused when their frame comes.
  ScriptQueue q;
  const int control = q.addSource("--control");
  std::string error, refused;
  EXPECT_FALSE(q.addLine(longLine, 1, control, 1, error));
  EXPECT_EQ(error, "--control:1: the line is longer than 65536 bytes");
  for (long n = 1; n <= static_cast<long>(ScriptQueue::kMaxEventsPerFrame) + 3; ++n)
    ASSERT_TRUE(q.addLine("4 up", n + 1, control, 1, error)) << error;
  EXPECT_EQ(q.take(4, refused).size(), ScriptQueue::kMaxEventsPerFrame);
  EXPECT_EQ(refused, "--control:10002: frame 4 holds more than 10000 events; it and 2 more lines are refused");
}

TEST(ScriptQueue, AFarFrameWaitsWhileMegabytesOfNearerLinesComeAndGo) {
  ScriptQueue q;
  const int control = q.addSource("--control");
  std::string error, refused;
  // Enough text taken to make the queue drop what it no longer needs, more than once, with the
  // far line neither first nor last in what it keeps.
  const std::string pad(200, ' ');
  long lineNo = 0;
  // Each pass queues a line for this frame and one for the next, some 13 MB in all with the
  // padding.
  for (long f = 1; f <= 30000; ++f) {
    ASSERT_TRUE(q.addLine(std::to_string(f) + " pointer 1 2" + pad, ++lineNo, control, f, error)) << error;
    ASSERT_TRUE(q.addLine(std::to_string(f + 1) + " pointer 3 4" + pad, ++lineNo, control, f, error)) << error;
    if (f == 10) {
      ASSERT_TRUE(q.addLine("100000 click Far/Away", ++lineNo, control, f, error));
    }
    const auto got = q.take(f, refused);
    // Frame 1 has only its own line; each later frame also has the one queued a pass earlier. That
    // one arrived first, so the last event is the current pass's, with x 1.
    ASSERT_EQ(got.size(), f == 1 ? 1u : 2u) << f;
    ASSERT_FLOAT_EQ(got.back().x, 1) << f;
  }
  // A line for frame 30001 is still queued here, yet one event comes back: take gives only the
  // frame asked for.
  const auto far = q.take(100000, refused);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0].path, "Far/Away");
  // Ten passes of two lines come before it, so the far line is number 21.
  EXPECT_EQ(far[0].line, 21);
}
