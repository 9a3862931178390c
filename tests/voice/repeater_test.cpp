// The repeater component: one active repeater, the template, the scene events in order, the
// settings a scene writes, the voice player's settings and the demo panel.
#include "house/HouseState.h"
#include "pet/FeaturesController.h"
#include "tests/voice/VoiceScene.h"
#include "platform/audio/AudioListener.h"
#include "platform/ui/Ui.h"
#include "voice/Example.h"

using namespace voicetest;

namespace {
// The tests take the repeater from scene JSON to the clip that is heard, stepping the engine by
// hand and checking the events raised, the notes in g_notes and the settings left on the audio
// source. A usual run is StartListening, one frame(0.5f) to get past the start delay, frames(60)
// for an utterance to end and its playback to begin, then until(...) for the playback to end. The
// active repeater belongs to the engine, so loading a scene, destroying an object or calling
// Instance changes what the later lines of a test see.
class RepeaterTest : public VoiceScene {};

}  // namespace

TEST_F(RepeaterTest, EventsFireInOrderAndStopEndsTheRecordOnceMore) {
  load(repeaterScene(R"({"sampleRate": 6000, "delayBeforeStartListening": 0.5})"));
  std::vector<ClipPtr> ends, finished;
  repeater()->EndTalkigEvent.Subscribe([&ends](const ClipPtr& c) { ends.push_back(c); });
  repeater()->FinishedListeningEvent.Subscribe([&finished](const ClipPtr& c) { finished.push_back(c); });
  repeater()->StartListening();
  frame(0.5f);
  frames(60);
  until([this] { return !listener().isPlayingAudio(); });
  // Runs of the same note are folded into one, because a single playback raises OnEndTalking many
  // times. What is left is the order of the stages.
  std::vector<std::string> order;
  for (const auto& n : g_notes)
    if (order.empty() || order.back() != n) order.push_back(n);
  EXPECT_EQ(order, (std::vector<std::string>{"OnStartRecord", "OnEndRecord", "OnStartTalking", "OnEndTalking"}));
  // One utterance gives 30 or 31 of these calls by the time isPlayingAudio turns false, so a scene
  // handler bound to OnEndTalking must bear being called repeatedly.
  EXPECT_GE(count("OnEndTalking"), 30);
  EXPECT_LE(count("OnEndTalking"), 31);
  g_notes.clear();
  // Stopping raises FinishedListeningEvent, whose relay also invokes OnEndRecord. The scene
  // therefore hears OnEndRecord twice for one utterance, while EndTalkigEvent has fired only once.
  repeater()->StopListening();
  EXPECT_EQ(g_notes, (std::vector<std::string>{"OnEndRecord"}));
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], ends[0]) << "the last utterance's clip";
}

TEST_F(RepeaterTest, SecondRepeaterInTheSceneDestroysItself) {
  load(R"({"objects": [
    {"name": "Probe", "components": [{"type": "VoiceProbe"}]},
    {"name": "First", "components": [{"type": "AdvancedSpeechRepeater", "config": {"sampleRate": 6000})" +
       boundEvents("first.") + R"(}]},
    {"name": "Second", "components": [{"type": "AdvancedSpeechRepeater", "config": {"sampleRate": 6000})" +
       boundEvents("second.") + R"(}]}]})");
  // First takes the active slot in its Awake; Second then finds the slot filled, asks for its own
  // destruction and returns before registering or subscribing anything.
  EXPECT_EQ(AdvancedSpeechRepeater::ActiveInstance(), repeater("First"));
  EXPECT_EQ(repeater("Second")->mediaManager(), nullptr) << "a duplicate never touches the registry";
  // The two are the voice detection manager and the media manager, both registered by First.
  EXPECT_EQ(ServiceLocator::Instance().size(), 2u);
  repeater("First")->StartListening();
  frame(0.5f);
  // Destruction waits for the frame, which is why Second could still be looked up above and is
  // gone only here.
  EXPECT_EQ(engine->FindPath("Second"), nullptr);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"first.OnStartRecord"}));
}

TEST_F(RepeaterTest, InstanceIsMadeFromTheTemplateOnceAndRegistersAfreshAfterDestruction) {
  // No repeater in this scene, so the first call to Instance has to build one from the template.
  load(R"({"objects": [{"name": "Ears", "components": [{"type": "AudioListener"}]}]})");
  AdvancedSpeechRepeater* r = AdvancedSpeechRepeater::Instance();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->gameObject().name, "[Singleton]Advanced Speech Repeater");
  EXPECT_EQ(AdvancedSpeechRepeater::Instance(), r);
  EXPECT_FLOAT_EQ(r->audioConfig.pitch, 1.6f);
  ASSERT_NE(r->mediaManager(), nullptr);
  EXPECT_TRUE(r->mediaManager()->IsCanWork()) << "services registered and initialised before Instance returned";
  EXPECT_EQ(&ServiceLocator::Get<IMediaManager>(), static_cast<IMediaManager*>(r->mediaManager()));
  // The dump shows the listener's state.
  r->StartListening();
  // Runs each state reader that describe() registered, as a dump of the component would. No frame
  // has passed since StartListening, so the lengths are still zero.
  eng::Json state;
  for (const auto& f : r->type().state) state[f.name] = f.write(*r);
  EXPECT_EQ(state["isListening"], true);
  EXPECT_EQ(state["isTalking"], false);
  EXPECT_EQ(state["recordingLength"], 0);
  EXPECT_EQ(state["heardLength"], 0);
  EXPECT_EQ(state["IsCanWork"], true);
  EXPECT_EQ(state["voiceType"], "DEFAULT");

  // OnDestroy runs by the end of the next frame. It empties the active slot and disposes of the
  // registry, which the second Instance call depends on.
  engine->Destroy(&r->gameObject());
  frame();
  EXPECT_EQ(AdvancedSpeechRepeater::ActiveInstance(), nullptr);
  EXPECT_FALSE(mic->started) << "the capture ends with its repeater";
  // Emptied so that the loop at the end sees only what the second creation logs. A service left in
  // the registry would make Awake log an "already registered" error there.
  eng::log().clear();
  AdvancedSpeechRepeater* again = AdvancedSpeechRepeater::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->mediaManager(), nullptr);
  EXPECT_EQ(ServiceLocator::Instance().size(), 2u);
  for (const auto& l : eng::log().lines()) EXPECT_NE(l.level, eng::LogLevel::Error) << l.text;
}

TEST_F(RepeaterTest, KeptAcrossSceneLoadsWhenAsked) {
  load(repeaterScene("{}", R"(, "isDontDestroyOnLoad": true)"));
  AdvancedSpeechRepeater* r = repeater();
  engine->loadSceneFromText("Other", R"({"objects": []})", "other.json");
  EXPECT_EQ(AdvancedSpeechRepeater::ActiveInstance(), r);
  // The audio container is a child of the repeater's object, so it has to survive the load
  // together with its parent.
  EXPECT_NE(engine->FindPath("Repeater/[Container] Audio"), nullptr);
}

// Each case puts one bad field on object R. The message must hold both the path to the fault, down
// to the list index and inner key as in "key 'outputs'[0]: key 'mixer'", and the scene file with
// the object's name.
TEST_F(RepeaterTest, BadSettingsAreSceneErrorsNamingTheField) {
  const struct {
    const char* fields;
    const char* expected;
  } cases[] = {
      {R"("config": {"sampleRat": 44100})", "field 'config': unknown key 'sampleRat'"},
      {R"("config": {"sampleRate": "fast"})", "field 'config': key 'sampleRate': expected a sample rate"},
      {R"("config": {"sampleRate": 10})", "expected a sample rate from 1000 to 384000 Hz, got 10"},
      {R"("config": {"voiceDetectionThreshold": true})", "key 'voiceDetectionThreshold': expected a number"},
      {R"("config": [1])", "field 'config': expected an object"},
      {R"("audioConfig": {"pitch": 0})", "key 'pitch': expected a pitch above 0"},
      {R"("audioConfig": {"priority": 300})", "key 'priority': expected an integer from 0 to 255"},
      {R"("audioConfig": {"currentAudioMixerOutputType": 3})", "expected a voice type"},
      {R"("audioConfig": {"outputs": [{"audioMixerOutputType": 1, "mixer": 5}]})",
       "key 'outputs'[0]: key 'mixer': expected a string"},
      {R"("audioConfig": {"outputs": [{"type": 1}]})", "key 'outputs'[0]: unknown key 'type'"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"objects": [{"name": "R", "components": [{"type": "AdvancedSpeechRepeater", )") +
                             c.fields + "}]}]}";
    try {
      load(text);
      // Does not end the test, so the remaining cases still run after one is wrongly accepted.
      ADD_FAILURE() << "accepted: " << c.fields;
    } catch (const eng::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("talk.json: object 'R'"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(AdvancedSpeechRepeater::ActiveInstance(), nullptr) << "a refused scene makes no repeater";
}

TEST_F(RepeaterTest, PlaybackTakesTheSettingsOfItsMomentAndTheFirstMatchingRoute) {
  // Type 1 has two routes, ROBOT and LATER, after a route for type 0. Taking the first entry would
  // give PLAIN and taking the last match would give LATER, so only the first match passes.
  load(repeaterScene(R"({"sampleRate": 6000, "delayBeforeStartListening": 0})",
                     R"(, "audioConfig": {"pitch": 1.6, "volume": 0.5, "currentAudioMixerOutputType": 1,
                        "outputs": [{"audioMixerOutputType": 0, "mixer": "PLAIN"},
                                    {"audioMixerOutputType": 1, "mixer": "ROBOT"},
                                    {"audioMixerOutputType": 1, "mixer": "LATER"}]})"));
  eng::GameObject* container = engine->FindPath("Repeater/[Container] Audio");
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetComponent<eng::AudioListener>(), nullptr) << "the scene has its own listener";
  auto* source = container->GetComponent<eng::AudioSource>();
  std::vector<ClipPtr> given;
  std::vector<float> givenSamples;
  repeater()->EndTalkigEvent.Subscribe([&](const ClipPtr& c) {
    given.push_back(c);
    // Copied while the event is being raised, so that the clip's samples can be compared after the
    // playback has been made from them.
    givenSamples = c->data();
  });
  repeater()->StartListening();
  frame(0.5f);
  frames(60);
  ASSERT_TRUE(source->isPlaying());
  // The source shows the voice's settings; the audio layer renders the group's effects.
  EXPECT_EQ(source->outputAudioMixerGroup, "ROBOT") << "the first route of the type";
  EXPECT_FLOAT_EQ(source->pitch, 1.6f);
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0]->data(), givenSamples) << "the clip given is left as it was";
  const ClipPtr robot = listener().soundContainer()->heardClip();
  ASSERT_TRUE(robot);
  // The source keeps two clips apart: audioClip is the recording as it was given, playedClip the
  // one rendered with pitch and group effects, which is also the container's heardClip.
  EXPECT_EQ(source->audioClip(), given[0]);
  EXPECT_EQ(source->playedClip(), robot);
  // A pitch of 1.6 shortens the clip: 4000 samples given would become ceil(4000 / 1.6) = 2500. The
  // group's effects may then add a tail of up to 0.3 * kRate samples.
  const int shortened = static_cast<int>(std::ceil(given[0]->samples() / 1.6));
  EXPECT_GE(robot->samples(), shortened);
  EXPECT_LE(robot->samples(), shortened + static_cast<int>(0.3f * kRate)) << "a bounded ring-out";
  eng::Json state;
  for (const auto& f : repeater()->type().state) state[f.name] = f.write(*repeater());
  EXPECT_EQ(state["heardLength"], robot->samples());
  // A change made while it plays waits for the next playback.
  repeater()->audioConfig.currentAudioMixerOutputType = Enumerators::AudioMixerOutputType::TEENAGER;
  repeater()->audioConfig.pitch = 0.8f;
  frame();
  EXPECT_EQ(listener().soundContainer()->heardClip(), robot);
  EXPECT_EQ(source->outputAudioMixerGroup, "ROBOT");
  EXPECT_FLOAT_EQ(source->pitch, 1.6f);
  // The count must be above zero, which shows that the first playback was still going when the
  // settings were changed.
  ASSERT_GT(until([this] { return !listener().isPlayingAudio(); }), 0);
  // The start delay is zero in this scene, so these frames are enough for a second utterance to be
  // recorded and its playback to begin with the new settings.
  frame(0.5f);
  frames(60);
  // TEENAGER has no entry in outputs, so the group is empty and a message is logged, but the pitch
  // still applies. At 0.8 the clip grows: 4000 samples given would become 5000.
  EXPECT_EQ(source->outputAudioMixerGroup, "");
  EXPECT_FLOAT_EQ(source->pitch, 0.8f);
  ASSERT_EQ(given.size(), 2u);
  EXPECT_TRUE(given[0]->destroyed()) << "the listener has let the first clip go";
  EXPECT_FALSE(robot->destroyed()) << "what was heard stays";
  // No route for TEENAGER: the pitch alone, no ring-out.
  EXPECT_EQ(listener().soundContainer()->heardClip()->samples(), static_cast<int>(std::ceil(given[1]->samples() / 0.8)));
  EXPECT_TRUE(eng::log().contains(
      "SoundContainer: audioConfig.outputs has no entry for voice type TEENAGER; playing without a mixer group"));
  // Listening afresh lets the given clip go, and the repeat made from it stops with it; what was
  // heard is kept.
  ASSERT_TRUE(source->isPlaying());
  const ClipPtr teen = listener().soundContainer()->heardClip();
  repeater()->StopListening();
  repeater()->StartListening();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(listener().soundContainer()->heardClip(), teen);
  EXPECT_FALSE(teen->destroyed());
}

TEST_F(RepeaterTest, SceneWithoutAListenerGetsOneOnTheContainer) {
  // The scene has no "Ears" object and gives no config, so the repeater runs on its defaults and
  // the container must supply the AudioListener itself.
  load(R"({"objects": [{"name": "Repeater", "components": [{"type": "AdvancedSpeechRepeater"}]}]})");
  EXPECT_NE(engine->FindPath("Repeater/[Container] Audio")->GetComponent<eng::AudioListener>(), nullptr);
}

TEST_F(RepeaterTest, DemoPanelLightFollowsTheRepeater) {
  load(R"({"objects": [
    {"name": "Ears", "components": [{"type": "AudioListener"}]},
    {"name": "Repeater", "components": [{"type": "AdvancedSpeechRepeater", "config": {"sampleRate": 6000, "delayBeforeStartListening": 0.1}}]},
    {"name": "Panel", "components": [{"type": "Example", "rootObject": "Panel"}], "children": [
      {"name": "Image_Status", "components": [{"type": "Image"}]},
      {"name": "Button_StartListening", "components": [{"type": "Button"}]},
      {"name": "Button_StopListening", "components": [{"type": "Button"}]}]}]})");
  frame();  // the panel starts
  // Looks the image up on each call, so every check reads the light's colour at that moment.
  auto color = [this] { return engine->FindPath("Panel/Image_Status")->GetComponent<eng::Image>()->color; };
  auto press = [this](const char* b) { engine->FindPath(std::string("Panel/") + b)->GetComponent<eng::Button>()->Press(); };
  // The light goes through green while waiting, red while an utterance is recorded, yellow while
  // it is played back, green again afterwards and white once stopped. The 0.5 second frame is
  // longer than the 0.1 second delay, so recording has begun by the second check.
  press("Button_StartListening");
  EXPECT_EQ(color(), Example::kGreen);
  frame(0.5f);
  EXPECT_EQ(color(), Example::kRed);
  frames(60);
  EXPECT_EQ(color(), Example::kYellow);
  // Waits on the sound container rather than on the listener's isPlayingAudio, as the light is
  // expected back at green once the clip itself has stopped.
  until([this] { return !listener().soundContainer()->IsPlaying(); });
  EXPECT_EQ(color(), Example::kGreen);
  press("Button_StopListening");
  EXPECT_EQ(color(), Example::kWhite);
  EXPECT_FALSE(listener().IsListening());
  // The panel goes and the repeater stays: the panel's callbacks leave with it.
  engine->Destroy(engine->FindPath("Panel"));
  frame();
  EXPECT_TRUE(repeater()->BeginTalkigEvent.empty());
  EXPECT_TRUE(repeater()->EndTalkigEvent.empty());
  EXPECT_TRUE(repeater()->EndAudioPlayingEvent.empty());
}

TEST_F(RepeaterTest, TheHouseListensOnlyWhileTheTalkingRoomIsShown) {
  engine->loadSceneNow("Main1");
  frames(2);
  auto* fc = engine->FindPath("GameController")->GetComponent<pet::FeaturesController>();
  auto press = [this](const char* path) { engine->FindPath(path)->GetComponent<eng::Button>()->Press(); };
  EXPECT_TRUE(listener().IsListening()) << "the house opens in the talking room";
  // Out within a second: the pending ready flag still comes, but nothing is listening.
  fc->ChangeRoom(1);
  // Leaving the talking room stops the listening at once, without waiting for a frame.
  EXPECT_FALSE(listener().IsListening());
  frames(90, 0.5f);
  // The house's flag turns true even though nobody listens, so the flag alone must not start a
  // recording; the empty recording below checks that.
  EXPECT_TRUE(house::state().readytohear);
  EXPECT_EQ(listener().recordingLength(), 0u);
  EXPECT_FALSE(listener().isPlayingAudio());
  fc->ChangeRoom(-1);
  EXPECT_TRUE(listener().IsListening());
  // The player's switch holds across a visit to another room.
  press("TalkRoomUI/MicOn");
  // Pressing the object named MicOn turns listening off, and pressing MicOff turns it on.
  EXPECT_FALSE(listener().IsListening());
  fc->ChangeRoom(1);
  fc->ChangeRoom(-1);
  // Coming back to the room does not override the switch: ChangeRoom(-1) started listening earlier
  // in this test, but not after the player turned it off.
  EXPECT_FALSE(listener().IsListening());
  press("TalkRoomUI/MicOff");
  EXPECT_TRUE(listener().IsListening());
}
