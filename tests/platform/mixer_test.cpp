// The mixer: the shipped asset, faulty assets, and a tone rendered through the voice groups on the
// loopback device, measured against the clean tone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoftEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Plays a 440 Hz tone through the mixer's groups and measures what comes out, and feeds the
// mixer's parser faulty text to check what it logs and keeps. A test describes one source in JSON,
// speaker() loads it as a scene, and render() steps the engine and the loopback device together
// and collects samples, which shareAt() and rms() turn into figures. The active mixer and the log
// are global: SetUp installs the shipped mixer and TearDown removes it, while tests that count log
// lines depend on the log being empty beforehand.
constexpr float kDt = 1.f / 60.f;
// 44100 / 60 = 735 sample frames per engine step, so sound and game time advance together.
constexpr int kFrame = 735;
constexpr double kTwoPi = 6.283185307179586;

std::shared_ptr<AudioClip> tone(float hz, float seconds) {
  // Two seconds make 88200 samples, longer than the 45 frames (0.75 s) a default render takes.
  const int n = static_cast<int>(std::lround(seconds * 44100));
  auto clip = AudioClip::Create("tone", n, 1, 44100);
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    s[static_cast<std::size_t>(i)] = 0.5f * std::sin(float(kTwoPi) * hz * float(i) / 44100.f);
  clip->SetData(s.data(), n, 0);
  return clip;
}

/// The share of the signal's power that sits at `hz` (1 for a pure tone there).
double shareAt(const std::vector<float>& x, double hz) {
  // Correlates the signal with a cosine and a sine, so its phase does not matter. A sine of
  // amplitude A over n samples gives re² + im² = (A·n/2)²; times 2/n that is A²·n/2, which equals
  // its summed power, so the share is 1.
  double re = 0, im = 0, power = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double ph = kTwoPi * hz * double(i) / 44100.0;
    re += x[i] * std::cos(ph);
    im += x[i] * std::sin(ph);
    power += double(x[i]) * x[i];
  }
  // Silence counts as a share of 0 instead of dividing by zero. A low share therefore doesn't
  // prove that anything sounded, and tests check rms() as well.
  if (power <= 0) return 0;
  const double n = double(x.size());
  return (re * re + im * im) * 2 / n / power;
}

double rms(const std::vector<float>& x) {
  double p = 0;
  for (float v : x) p += double(v) * v;
  return x.empty() ? 0 : std::sqrt(p / double(x.size()));
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    // Cleared before the mixer loads, so the assertion below sees what the shipped asset itself
    // logs.
    log().clear();
    dir = fs::temp_directory_path() / ("mimicat-mixer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine = std::make_unique<Engine>(dir);
    AudioMixer::setActive(AudioMixer::load(fs::path(MIMICAT_ASSET_DIR) / "audio" / "mixer.json"));
    // The message after << is evaluated on failure, when there is a line, so front() is not called
    // on an empty list.
    ASSERT_TRUE(log().lines().empty()) << log().lines().front().text;
  }
  void TearDown() override {
    // The engine and its scene go before the device that their sources play on.
    engine.reset();
    device.reset();
    AudioMixer::setActive(nullptr);
    fs::remove_all(dir);
  }

  /// A scene with one source set up by `fields` (JSON members), playing a 440 Hz tone.
  AudioSource* speaker(const std::string& fields) {
    // The fields are spliced in right after "playOnAwake": false, so they must be empty or start
    // with a comma.
    engine->loadSceneFromText("S",
                              R"({"objects": [{"name": "Speaker", "components": [
      {"type": "AudioSource", "playOnAwake": false)" +
                                  fields + "}]}]}",
                              "s.json");
    auto* s = engine->FindPath("Speaker")->GetComponent<AudioSource>();
    s->setClip(tone(440, 2));
    return s;
  }

  /// Plays `fields`' source and returns `frames` frames of its left (or right) channel, after
  /// a quarter second so every effect has settled.
  std::vector<float> render(const std::string& fields, int frames = 30, bool right = false) {
    // Opened on first use and then kept, so a device that a test has set up itself is the one
    // rendered from.
    if (!device) device = AudioDevice::openLoopback();
    AudioSource* s = speaker(fields);
    s->Play();
    std::vector<float> out;
    std::vector<std::int16_t> buf;
    for (int f = 0; f < 15 + frames; ++f) {
      engine->frame(kDt);
      device->renderFrames(kFrame, buf);
      // The first 15 frames are rendered and dropped; skipping the rendering too would leave the
      // effects unsettled.
      if (f < 15) continue;
      // Samples are interleaved left and right, so the start index picks the channel and the step
      // of 2 stays on it.
      for (std::size_t i = right ? 1 : 0; i < buf.size(); i += 2) out.push_back(buf[i] / 32768.f);
    }
    // Otherwise this source could still sound in the next render on the same device.
    s->Stop();
    return out;
  }

  fs::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<AudioDevice> device;
};

TEST_F(MixerTest, ShippedAssetHasTheGroupsAndTheirChains) {
  const auto m = AudioMixer::active();
  for (const char* name : {"Master", "Music", "Effects", "DEFAULT", "ROBOT", "TEENAGER"})
    EXPECT_NE(m->group(name), nullptr) << name;
  // The voices sound under Effects, whose volume the player sets.
  EXPECT_EQ(m->group("ROBOT")->parent, "Effects");
  // Must stop the test here, as front() on an empty chain is undefined.
  ASSERT_FALSE(m->chain("ROBOT").empty());
  EXPECT_EQ(m->chain("ROBOT").front()->type, "ring_modulator");
  EXPECT_FLOAT_EQ(m->volume("Music"), 1.f);
}

TEST_F(MixerTest, FaultsNameTheFileAndFieldAndCostOnlyTheEffects) {
  struct Case {
    const char* group;  // the members of the second group
    const char* error;
  };
  const Case cases[] = {
      {R"("effects": [{"type": "vocal_morpher"}])",
       "m.json: groups[1].effects[0].type: unknown effect 'vocal_morpher'"},
      {R"("effects": [{"type": "echo", "loudness": 1}])",
       "m.json: groups[1].effects[0].loudness: unknown parameter"},
      {R"("effects": [{"type": "echo"}, {"type": "ring_modulator", "frequency": 9000}])",
       "m.json: groups[1].effects[1].frequency: 9000 is out of range (0 to 8000)"},
      {R"("effects": [{"type": "pitch_shifter", "coarse_tune": 2.5}])",
       "m.json: groups[1].effects[0].coarse_tune: expected a whole number"},
      {R"("effects": [{"type": "echo", "level": 2}])",
       "m.json: groups[1].effects[0].level: 2 is out of range"},
      {R"("effects": {"type": "echo"})", "m.json: groups[1].effects: expected a list of effects"},
      {R"("parent": "Nowhere", "effects": [])",
       "m.json: groups[1].parent: no group 'Nowhere' above this one"},
      {R"("volume": -1, "effects": [])", "m.json: groups[1].volume: -1 is out of range (0 to 1)"},
      {R"("colour": "red", "effects": [])", "m.json: groups[1].colour: unknown field"},
  };
  // The case's members go into the second of three groups, which is why the errors say groups[1].
  // The groups around it show that a fault stays where it is.
  for (const Case& c : cases) {
    log().clear();
    const auto m =
        AudioMixer::parse(R"({"groups": [{"name": "Master"}, {"name": "V", "dry": 0.1, )" +
                              std::string(c.group) + R"(}, {"name": "After"}]})",
                          "m.json");
    // Exactly one line is wanted: a fault must be reported, but not followed by further complaints
    // about the same group.
    ASSERT_EQ(log().lines().size(), 1u) << c.group;
    EXPECT_EQ(log().lines()[0].level, LogLevel::Error);
    // Compares just the start of the line, so a case may leave out the end of the message, as the
    // echo level does with its range.
    EXPECT_EQ(log().lines()[0].text.rfind(c.error, 0), 0u) << log().lines()[0].text;
    // The game goes on: the group is there, without effects, and so is everything after it.
    ASSERT_NE(m->group("V"), nullptr) << c.group;
    // One bad effect costs the group its whole chain: in the case with a valid echo before a
    // faulty ring_modulator, the echo goes too.
    EXPECT_TRUE(m->group("V")->effects.empty()) << c.group;
    EXPECT_NE(m->group("After"), nullptr) << c.group;
  }
  log().clear();
  // Unreadable text still yields a mixer object, with no groups, so callers have something to ask.
  EXPECT_TRUE(AudioMixer::parse("{not json", "m.json")->groups().empty());
  EXPECT_EQ(log().lines().at(0).text.rfind("m.json: syntax error", 0), 0u);
  log().clear();
  EXPECT_TRUE(AudioMixer::load(dir / "missing.json")->groups().empty());
  EXPECT_EQ(log().lines().size(), 1u);
}

TEST_F(MixerTest, VoiceGroupsAudiblyChangeATone) {
  const auto clean = render("");
  const auto plain = render(R"(, "outputAudioMixerGroup": "DEFAULT")");
  const auto robot = render(R"(, "outputAudioMixerGroup": "ROBOT")");
  const auto teen = render(R"(, "outputAudioMixerGroup": "TEENAGER")");
  // The shares below mean little unless the reference is audible. A sine of amplitude 0.5 has an
  // rms of about 0.35 before the device's own gain.
  ASSERT_GT(rms(clean), 0.1);
  EXPECT_GT(shareAt(clean, 440), 0.95);
  EXPECT_GT(shareAt(plain, 440), 0.8);
  // Most of what the altered voices play lies away from the tone they were given, yet they are
  // not silent.
  EXPECT_LT(shareAt(robot, 440), 0.3);
  EXPECT_LT(shareAt(teen, 440), 0.3);
  // shareAt() would also be low for silence, so the level is checked separately.
  EXPECT_GT(rms(robot), 0.2 * rms(clean));
  EXPECT_GT(rms(teen), 0.2 * rms(clean));
  // A source that skips effects sounds as it is, whatever its group.
  EXPECT_GT(shareAt(render(R"(, "outputAudioMixerGroup": "ROBOT", "bypassEffects": true)"), 440),
            0.95);
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(MixerTest, GroupVolumeAndPanShapeTheLevel) {
  const double full = rms(render(""));
  // Replaces the shipped mixer for the rest of this test; the renders below name no group.
  AudioMixer::setActive(AudioMixer::parse(R"({"groups": [{"name": "Quiet", "volume": 0.8}]})", "quiet.json"));
  // The ratio to the ungrouped level cancels the device's own gain and leaves the group's volume.
  EXPECT_NEAR(rms(render(R"(, "outputAudioMixerGroup": "Quiet")")) / full, 0.8, 0.02);
  // render() returns one channel, so comparing left with right takes two renders of the same
  // source.
  const double left = rms(render(R"(, "stereoPan": -1)", 10, false));
  const double right = rms(render(R"(, "stereoPan": -1)", 10, true));
  EXPECT_GT(left, 4 * right);
  const double centreL = rms(render(R"(, "stereoPan": 0)", 10, false));
  const double centreR = rms(render(R"(, "stereoPan": 0)", 10, true));
  EXPECT_NEAR(centreL / centreR, 1.0, 0.01);
}

TEST_F(MixerTest, UnknownGroupLogsOneLineAndPlaysStraightOut) {
  const auto clean = render("");
  log().clear();
  device = AudioDevice::openLoopback();
  AudioSource* s = speaker(R"(, "outputAudioMixerGroup": "NOPE")");
  // Three plays must give one warning, not one for each.
  s->Play();
  s->Play();
  s->PlayOneShot();
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_NE(log().lines()[0].text.find("'Speaker'"), std::string::npos) << log().lines()[0].text;
  EXPECT_NE(log().lines()[0].text.find("'NOPE'"), std::string::npos) << log().lines()[0].text;
  s->Stop();
  const auto straight = render(R"(, "outputAudioMixerGroup": "NOPE")");
  // An unknown group must neither mute nor colour the source, so its level stays within 1% of the
  // ungrouped one.
  EXPECT_NEAR(rms(straight), rms(clean), rms(clean) * 0.01);
}

TEST_F(MixerTest, GroupsOurDspMakesPlayOneRenderingPerClipPitchAndGroupOnEveryDevice) {
  std::vector<float> heard;  // the loopback's rendering, which the silent device must match
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "loopback");
    // The old engine goes before its device is replaced, and the new one is built once the new
    // device is there.
    engine.reset();
    device = silent ? AudioDevice::openNull() : AudioDevice::openLoopback();
    engine = std::make_unique<Engine>(dir);
    AudioSource* s = speaker(R"(, "outputAudioMixerGroup": "ROBOT", "pitch": 1.6)");
    const auto clip = s->audioClip();
    s->Play();
    // The source keeps what it was given; the device plays the clip through the group's effects.
    EXPECT_EQ(s->pitch, 1.6f);
    EXPECT_EQ(s->outputAudioMixerGroup, "ROBOT");
    const auto robot = s->playedClip();
    ASSERT_TRUE(robot);
    // A different clip object shows that the effects were rendered into a clip of their own, not
    // written over the source's clip.
    ASSERT_NE(robot, clip);
    // The same clip, pitch, mixer and group rendered directly give the reference. Samples are
    // compared for equality, so the rendering has to be repeatable.
    const auto direct = SoftEffects().renderClip(*clip, 1.6f, AudioMixer::active().get(), "ROBOT", false, "x");
    EXPECT_EQ(robot->data(), direct->data());
    // The loopback pass runs first and fills heard; the silent pass then has to match it sample
    // for sample.
    if (silent) {
      EXPECT_EQ(robot->data(), heard);
    }
    heard = robot->data();
    s->Play();
    // Same pointer, so playing again with nothing changed reuses the rendering.
    EXPECT_EQ(s->playedClip(), robot) << "made once";
    s->pitch = 1;
    s->Play();
    const auto slower = s->playedClip();
    EXPECT_NE(slower, robot);
    // Pitch is part of the rendering: the 2 s tone lasts 2 / 1.6 = 1.25 s at pitch 1.6, so at
    // pitch 1 the result is longer.
    EXPECT_GT(slower->samples(), robot->samples());
    s->outputAudioMixerGroup = "DEFAULT";
    s->Play();
    EXPECT_NE(s->playedClip(), slower);
    // A group without effects is the device's volume alone.
    s->outputAudioMixerGroup = "Music";
    s->Play();
    // With no effects to apply, the source's own clip is played and no copy is made.
    EXPECT_EQ(s->playedClip(), clip);
    // A rendering stops with the clip it came from; what was rendered stays whole.
    s->outputAudioMixerGroup = "ROBOT";
    s->pitch = 1.6f;
    s->Play();
    // One frame passes so that the source is seen playing before its clip is destroyed.
    engine->frame(kDt);
    ASSERT_TRUE(s->isPlaying());
    clip->Destroy();
    // The device is playing the rendering, not the clip itself, so destroying the clip has to
    // reach the source through that link.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(robot->destroyed());
    EXPECT_TRUE(log().lines().empty());
  }
}

TEST_F(MixerTest, SilentDeviceHasTheGroupsWithoutEffects) {
  device = AudioDevice::openNull();
  // No sends means the device can't apply effects itself, yet a source in ROBOT must still play
  // and log nothing.
  EXPECT_EQ(device->maxSends(), 0);
  AudioSource* s = speaker(R"(, "outputAudioMixerGroup": "ROBOT")");
  s->Play();
  engine->frame(kDt);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(log().lines().empty());
}

}  // namespace
