// The listener's states on scripted input: an utterance from its first loud frame to the quiet
// ring, the wrap of the ring, the wait after playback, the gate, and what it refuses.
#include <optional>
#include <random>

#include "house/HouseState.h"
#include "tests/voice/VoiceScene.h"
#include "voice/AudioClip2ByteConverter.h"

using namespace voicetest;

namespace {

class ListenerTest : public VoiceScene {
 protected:
  void start(const std::string& config = R"({"sampleRate": 6000})") {
    load(repeaterScene(config));
    repeater()->StartListening();
  }
};

}  // namespace

TEST_F(ListenerTest, UtteranceBeginsGoesOnAndEndsWhenTheRingIsQuiet) {
  start();
  frames(9);  // write position 900
  EXPECT_FALSE(listener().isTalking());
  frame(0.5f);  // position 1000: a voice
  ASSERT_TRUE(listener().isTalking());
  EXPECT_EQ(g_notes, (std::vector<std::string>{"OnStartRecord"}));
  // The recording starts with the ring from index 0 up to the write position.
  const auto& rec = listener().currentRecordingVoice();
  ASSERT_EQ(rec.size(), 1000u);
  EXPECT_EQ(rec[899], 0.f);
  EXPECT_EQ(rec[900], 0.5f);
  frames(4, 0.5f);
  EXPECT_EQ(listener().recordingLength(), 1400u);
  // The voice is heard until the last loud sample leaves the one-second ring, 60 frames on.
  frames(59);
  EXPECT_TRUE(listener().isTalking());
  EXPECT_EQ(listener().recordingLength(), 1400u + 5900u);
  ClipPtr clip;
  listener().EndTalkigEvent().Subscribe([&clip](const ClipPtr& c) { clip = c; });
  frame();
  EXPECT_FALSE(listener().isTalking());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "RecordedVoice");
  EXPECT_EQ(clip->samples(), 7300) << "this frame's quiet sound is not added";
  EXPECT_EQ(clip->frequency(), kRate);
  EXPECT_EQ(listener().recordingLength(), 0u);
  EXPECT_TRUE(listener().isPlayingAudio());
  EXPECT_TRUE(listener().soundContainer()->IsPlaying());
  EXPECT_EQ(g_notes, (std::vector<std::string>{"OnStartRecord", "OnEndRecord", "OnStartTalking"}));
}

TEST_F(ListenerTest, WrapOfTheWritePositionAppendsBothEnds) {
  start();
  frames(58);    // position 5800
  frame(0.5f);   // voice at 5800..5899, position 5900
  ASSERT_TRUE(listener().isTalking());
  ASSERT_EQ(listener().recordingLength(), 5900u);
  mic->pending.assign(200, 0.25f);  // 5900..5999 then 0..99
  frame(NAN);
  const auto& rec = listener().currentRecordingVoice();
  ASSERT_EQ(rec.size(), 6100u);
  EXPECT_EQ(listener().previousSamplePosition(), 100);
  for (std::size_t i = 5900; i < 6100; ++i) ASSERT_EQ(rec[i], 0.25f) << i;
  frame(NAN);  // nothing captured: equal positions append nothing
  EXPECT_EQ(rec.size(), 6100u);
}

TEST_F(ListenerTest, WaitAfterPlaybackFiresEveryFrameThenListensInThatFrame) {
  for (const float delay : {1.0f, 0.0f}) {
    SCOPED_TRACE(delay);
    start(R"({"sampleRate": 6000, "delayBeforeStartListening": )" + std::to_string(delay) + "}");
    frame(0.5f);
    frames(60);  // the ring goes quiet: playback starts
    ASSERT_TRUE(listener().soundContainer()->IsPlaying());
    g_notes.clear();
    // Through the playback the listener does nothing at all.
    const int played = until([this] { return !listener().soundContainer()->IsPlaying(); });
    ASSERT_GT(played, 0);
    EXPECT_EQ(count("OnEndTalking"), 1) << "the frame that sees the end is the wait's first";
    if (delay == 0.f) {
      EXPECT_FALSE(listener().isPlayingAudio()) << "the wait ended in the frame that saw the playback end";
      frames(5);
      EXPECT_EQ(count("OnEndTalking"), 1);
    } else {
      EXPECT_TRUE(listener().isPlayingAudio());
      ASSERT_GT(until([this] { return !listener().isPlayingAudio(); }, 200), 0);
      EXPECT_GE(count("OnEndTalking"), 60);
      EXPECT_LE(count("OnEndTalking"), 61);
    }
    // That same last frame checks again: a voice there starts the next utterance at once.
    EXPECT_EQ(listener().delayTimer(), 0.f);
    frame(0.5f);
    EXPECT_TRUE(listener().isTalking());
    engine->loadSceneFromText("Empty", R"({"objects": []})", "empty.json");
  }
}

TEST_F(ListenerTest, GateFreezesEverythingUntilItOpens) {
  start();
  frames(3);
  house::state().sleeping = true;
  frames(5, 0.5f);
  EXPECT_FALSE(listener().isTalking()) << "asleep: not even a voice is noticed";
  house::state().sleeping = false;
  frame(0.5f);
  ASSERT_TRUE(listener().isTalking());
  const auto before = listener().recordingLength();
  house::state().readytohear = false;
  frames(70);  // the ring goes quiet while the gate is shut
  EXPECT_TRUE(listener().isTalking());
  EXPECT_EQ(listener().recordingLength(), before);
  house::state().readytohear = true;
  frame();
  EXPECT_FALSE(listener().isTalking()) << "the utterance under way ends once the gate opens";
  // A playback that ends behind the shut gate is not noticed until it opens.
  house::state().readytohear = false;
  frames(200);
  EXPECT_TRUE(listener().soundContainer()->IsPlaying());
  g_notes.clear();
  house::state().readytohear = true;
  frame();
  EXPECT_FALSE(listener().soundContainer()->IsPlaying());
  EXPECT_EQ(g_notes, (std::vector<std::string>{"OnEndTalking"}));
}

TEST_F(ListenerTest, EmptyRecordingPlaysNothingAndStillWaits) {
  start();
  frames(59);
  frame(0.5f);  // the capture wraps to 0 as the voice arrives: nothing before it to record
  ASSERT_TRUE(listener().isTalking());
  EXPECT_EQ(listener().recordingLength(), 0u);
  std::vector<ClipPtr> ends;
  listener().EndTalkigEvent().Subscribe([&ends](const ClipPtr& c) { ends.push_back(c); });
  repeater()->config.voiceDetectionThreshold = 10;  // the next check hears nothing
  frame(NAN);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], nullptr);
  EXPECT_FALSE(listener().soundContainer()->IsPlaying());
  EXPECT_TRUE(listener().isPlayingAudio());
  frame(NAN);
  EXPECT_EQ(count("OnEndTalking"), 1);
}

TEST_F(ListenerTest, LongUtteranceEndsAtTheCap) {
  start(R"({"sampleRate": 1000})");  // 1000 Hz: a frame of 0.1 s brings the 100 samples
  mic->pending.assign(100, 0.5f);
  engine->frame(0.1f);
  ASSERT_TRUE(listener().isTalking());
  std::vector<int> ends;
  listener().EndTalkigEvent().Subscribe([&ends](const ClipPtr& c) { ends.push_back(c ? c->samples() : 0); });
  for (int i = 0; i < 400 && ends.empty(); ++i) {
    mic->pending.assign(100, 0.5f);
    engine->frame(0.1f);
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], MediaManager::kMaxRecordingSeconds * 1000) << "the voice goes on, the recording stops";
  EXPECT_FALSE(listener().isTalking());
}

TEST_F(ListenerTest, StartTwiceStartsOnceAndStopKeepsTheRing) {
  load(repeaterScene(R"({"sampleRate": 6000})"));
  int started = 0;
  repeater()->StartedListeningEvent.Subscribe([&started] { ++started; });
  repeater()->StartListening();
  const ClipPtr ring = listener().microphoneWorkingAudioClip();
  repeater()->StartListening();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(listener().microphoneWorkingAudioClip(), ring);
  EXPECT_EQ(mic->frequency, kRate);
  repeater()->StopListening();
  EXPECT_FALSE(mic->started);
  EXPECT_FALSE(ring->destroyed()) << "the ring stays until the next start";
  repeater()->StopListening();
  EXPECT_EQ(count("OnEndRecord"), 1) << "stopping while stopped is ignored";
}

TEST_F(ListenerTest, NoMicrophoneIsLoggedOnceAndNothingStarts) {
  eng::Microphone::setBackend(nullptr);
  mic = nullptr;
  load(repeaterScene("{}"));
  EXPECT_TRUE(eng::log().contains("Microphone devices not found!"));
  EXPECT_FALSE(listener().IsCanWork());
  int raised = 0;
  repeater()->StartedListeningEvent.Subscribe([&raised] { ++raised; });
  repeater()->FinishedListeningEvent.Subscribe([&raised](const ClipPtr&) { ++raised; });
  repeater()->StartListening();
  frames(3);
  repeater()->StopListening();
  EXPECT_FALSE(listener().IsListening());
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(g_notes.empty());
}

namespace {
/// A device that is listed but will not open.
class StubbornMicrophone : public eng::ScriptedMicrophone {
 public:
  bool begin(const std::string&, int) override { return false; }
};
}  // namespace

TEST_F(ListenerTest, CaptureThatWillNotStartRaisesListeningFailed) {
  eng::Microphone::setBackend(std::make_unique<StubbornMicrophone>());
  mic = nullptr;
  load(repeaterScene("{}"));
  int failed = 0;
  repeater()->ListeningFailedEvent.Subscribe([&failed] { ++failed; });
  repeater()->StartListening();
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(listener().IsListening());
  frames(2);  // and the frames go on quietly
}

namespace {

/// Detection and recording done the plain way, as a check that the listener's running upkeep
/// changes nothing: every checking frame converts the whole ring, judges it sample by sample in
/// doubles, and takes the recording from a full copy.
struct FullPassListener {
  bool talking = false;
  int previous = 0;
  std::vector<float> recording;
  std::vector<std::uint8_t> bytes;

  static bool judge(const std::vector<std::uint8_t>& b, double threshold) {
    const std::size_t n = b.size() / 2;
    double sum = 0;
    bool peak = false;
    for (std::size_t i = 0; i < n; ++i) {
      const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
      const double v = s / 32768.0;
      peak = peak || v > threshold;
      sum += v * v;
    }
    return n > 0 && (peak || sum / static_cast<double>(n) > threshold);
  }
  void append(const std::vector<float>& ring, int from, int to, std::size_t cap) {
    for (int i = from; i < to && recording.size() < cap; ++i) recording.push_back(ring[static_cast<std::size_t>(i)]);
  }
  /// One checking frame; the recording that ended in it, if one did.
  bool check(const std::vector<float>& ring, int position, double threshold, std::size_t cap,
             std::optional<std::vector<float>>& ended) {
    bytes = AudioClip2ByteConverter::FloatToByte(ring);
    const bool voice = judge(bytes, threshold);
    const auto add = [&] {
      if (previous > position) {
        append(ring, previous, static_cast<int>(ring.size()), cap);
        previous = 0;
      }
      append(ring, previous, position, cap);
    };
    const auto end = [&] {
      talking = false;
      ended = recording;
      recording.clear();
    };
    if (voice && !talking) {
      talking = true;
      previous = 0;
      add();
    } else if (voice) {
      add();
    } else if (talking) {
      end();
    }
    if (talking && recording.size() >= cap) end();
    previous = position;
    return voice;
  }
};

}  // namespace

TEST_F(ListenerTest, RunningUpkeepJudgesAndRecordsAsAFullPassWould) {
  start(R"({"sampleRate": 6000, "delayBeforeStartListening": 0.1})");
  FullPassListener ref;
  std::optional<ClipPtr> endedClip;
  listener().EndTalkigEvent().Subscribe([&endedClip](const ClipPtr& c) { endedClip = c; });
  std::mt19937 rng(20261224);
  const auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  std::uniform_int_distribution<int> chunk(0, 2000);
  std::uniform_real_distribution<float> quiet(-0.05f, 0.05f), loud(-1.f, 1.f);
  // Long stretches of one kind of sound, so utterances begin, go on, end and are played back.
  enum Sound { Quiet, Speech, LowHum, Wild } sound = Quiet;
  const float oddities[] = {1.5f, -2.f, 70000.f, -1e9f, NAN, INFINITY, 0.2f, 0.20002f};
  int utterances = 0, rebuilds = 0, checked = 0;
  const std::size_t cap = static_cast<std::size_t>(MediaManager::kMaxRecordingSeconds) * kRate;
  for (int f = 0; f < 3000; ++f) {
    SCOPED_TRACE(f);
    if (chance(0.1)) sound = chance(0.5) ? Quiet : static_cast<Sound>(std::uniform_int_distribution<int>(1, 3)(rng));
    if (chance(0.01)) repeater()->config.voiceDetectionThreshold = chance(0.5) ? 0.2f : 0.05f;
    if (chance(house::state().sleeping ? 0.1 : 0.005))  // naps of a few frames to a few seconds
      house::state().sleeping = !house::state().sleeping;
    if (chance(0.003)) {  // a fresh ring: the recording goes, the utterance state stays
      repeater()->StopListening();
      repeater()->StartListening();
      ref.recording.clear();
    }
    int n = chance(0.01) ? 6000 + chunk(rng) : chunk(rng);  // now and then more than a ring
    if (n > 6000) ++rebuilds;
    mic->pending.resize(static_cast<std::size_t>(n));
    for (float& v : mic->pending) {
      switch (sound) {
        case Quiet: v = quiet(rng); break;
        case Speech: v = loud(rng); break;
        case LowHum: v = -0.5f + quiet(rng); break;  // voice by its mean square alone
        case Wild: v = chance(0.01) ? oddities[rng() % std::size(oddities)] : quiet(rng); break;
      }
    }
    const std::uint64_t checksBefore = listener().checks();
    endedClip.reset();
    engine->frame(kDt);
    device->renderFrames(735, rendered_);
    if (listener().checks() == checksBefore) {
      ASSERT_FALSE(endedClip.has_value());
      continue;
    }
    ++checked;
    const std::vector<float>& ring = listener().microphoneWorkingAudioClip()->data();
    const int position = eng::Microphone::GetPosition(listener().microphoneDevice());
    std::optional<std::vector<float>> ended;
    const bool voice = ref.check(ring, position, repeater()->config.voiceDetectionThreshold, cap, ended);
    ASSERT_EQ(listener().lastVerdict(), voice);
    ASSERT_TRUE(std::equal(ref.bytes.begin(), ref.bytes.end(), listener().ringBytes().begin(),
                           listener().ringBytes().end()));
    ASSERT_EQ(listener().isTalking(), ref.talking);
    ASSERT_EQ(listener().currentRecordingVoice(), ref.recording);
    ASSERT_EQ(endedClip.has_value(), ended.has_value());
    if (ended) {
      ++utterances;
      const ClipPtr& clip = *endedClip;
      ASSERT_EQ(clip ? clip->data() : std::vector<float>{}, *ended);
    }
  }
  // The schedule reached every path: checks, utterances ended, catch-ups longer than a ring.
  EXPECT_GT(checked, 500);
  EXPECT_GT(utterances, 10);
  EXPECT_GT(rebuilds, 10);
}
