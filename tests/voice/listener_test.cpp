// The listener's states on scripted input: an utterance from its first loud frame to the quiet
// ring, the wrap of the ring, the wait after playback, the gate, and what it refuses.
#include "tests/voice/VoiceScene.h"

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
  pet::FeaturesController::sleeping = true;
  frames(5, 0.5f);
  EXPECT_FALSE(listener().isTalking()) << "asleep: not even a voice is noticed";
  pet::FeaturesController::sleeping = false;
  frame(0.5f);
  ASSERT_TRUE(listener().isTalking());
  const auto before = listener().recordingLength();
  pet::FeaturesController::readytohear = false;
  frames(70);  // the ring goes quiet while the gate is shut
  EXPECT_TRUE(listener().isTalking());
  EXPECT_EQ(listener().recordingLength(), before);
  pet::FeaturesController::readytohear = true;
  frame();
  EXPECT_FALSE(listener().isTalking()) << "the utterance under way ends once the gate opens";
  // A playback that ends behind the shut gate is not noticed until it opens.
  pet::FeaturesController::readytohear = false;
  frames(200);
  EXPECT_TRUE(listener().soundContainer()->IsPlaying());
  g_notes.clear();
  pet::FeaturesController::readytohear = true;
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
