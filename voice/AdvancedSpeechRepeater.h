// The voice repeat's front component: the one active repeater, its settings, the registry of
// its services, and the relays that turn the listener's notifications into scene events.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "voice/Config.h"
#include "voice/MediaManager.h"

namespace Brackwell::Plugins::SpeechRepeater {

class AdvancedSpeechRepeater : public eng::Component {
 public:
  // Code notifications, relayed from the listener.
  Signal ListeningFailedEvent;
  Signal StartedListeningEvent;
  ClipSignal FinishedListeningEvent;
  Signal BeginTalkigEvent;
  ClipSignal EndTalkigEvent;
  Signal EndAudioPlayingEvent;
  // Scene-wired events.
  eng::Event OnStartRecord;
  eng::Event OnEndRecord;
  eng::Event OnStartTalking;
  eng::Event OnEndTalking;
  // Scene-set.
  bool isDontDestroyOnLoad = false;
  Config config;
  AudioConfig audioConfig;

  /// The template resource a repeater is made from when one is asked for and none exists.
  static constexpr const char* kTemplate = "AdvancedSpeechRepeater";
  /// The name of an object made from that template.
  static constexpr const char* kSingletonName = "[Singleton]Advanced Speech Repeater";

  static void describe(eng::Describe<AdvancedSpeechRepeater>& d);

  /// The active repeater (one for the engine); made from the template when there is none.
  /// Null (and an error line) when the template is missing or holds no repeater.
  static AdvancedSpeechRepeater* Instance();
  /// The active repeater, or null, without making one.
  static AdvancedSpeechRepeater* ActiveInstance();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// Starts listening (the listener's StartListening).
  void StartListening();
  /// Stops listening (the listener's StopListening).
  void StopListening();
  /// Chooses the voice of the next utterance (0 DEFAULT, 1 ROBOT, 2 TEENAGER); others are refused.
  void SetVoiceType(int type);

  /// The listener, null on a duplicate repeater.
  MediaManager* mediaManager() const { return listener_; }

 private:
  void subscribeRelays();

  IMediaManager* _mediaManager = nullptr;
  MediaManager* listener_ = nullptr;  // the same service, for the dump's view of its state
  std::vector<eng::ScopedConnection> relays_;  // to the listener; they leave with the repeater
};

}  // namespace Brackwell::Plugins::SpeechRepeater
