// The listener: keeps the microphone running into a one-second ring, records each utterance,
// hands it to the voice player and waits after the playback before it listens again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "voice/Notification.h"
#include "voice/PcmRing.h"
#include "voice/ServiceLocator.h"
#include "voice/SoundContainer.h"
#include "voice/VoiceDetectionManager.h"

namespace Brackwell::Plugins::SpeechRepeater {

class AdvancedSpeechRepeater;

using ClipPtr = std::shared_ptr<eng::AudioClip>;
using Signal = Core::Notification<>;
using ClipSignal = Core::Notification<ClipPtr>;

/// The listener as the repeater sees it. Each notification is reached through its accessor;
/// subscribe and unsubscribe on what it returns.
class IMediaManager {
 public:
  static constexpr std::string_view FullName = "Brackwell.Plugins.SpeechRepeater.IMediaManager";
  virtual ~IMediaManager() = default;

  /// Listening has started.
  virtual Signal& StartedListeningEvent() = 0;
  /// Listening has stopped; carries the last utterance's clip (or none).
  virtual ClipSignal& FinishedListeningEvent() = 0;
  /// The capture would not start.
  virtual Signal& ListeningFailedEvent() = 0;
  /// A frame of the wait after a playback.
  virtual Signal& EndAudioPlayingEvent() = 0;
  /// An utterance has begun.
  virtual Signal& BeginTalkigEvent() = 0;
  /// An utterance has ended; carries its clip (or none when nothing was recorded).
  virtual ClipSignal& EndTalkigEvent() = 0;

  /// A microphone was found.
  virtual bool IsCanWork() const = 0;
  virtual void SetIsCanWork(bool v) = 0;
  /// The microphone is running.
  virtual bool IsListening() const = 0;
  virtual void SetIsListening(bool v) = 0;
  /// Ends the capture and raises FinishedListeningEvent; ignored unless listening with a microphone.
  virtual void StopListening() = 0;
  /// Starts the capture into a fresh ring and raises StartedListeningEvent; ignored while
  /// listening or without a microphone.
  virtual void StartListening() = 0;
};

class MediaManager : public IMediaManager, public Core::IService {
 public:
  /// The longest utterance, in seconds of samples at the configured rate. A recording that
  /// reaches it ends as if the ring had gone quiet in that frame: it is played back, and after
  /// the wait a voice still going on starts a new utterance.
  static constexpr int kMaxRecordingSeconds = 30;

  MediaManager() = default;
  ~MediaManager() override = default;

  /// Takes the active repeater and the registry's detector, builds the voice player under the
  /// repeater's object and looks for a microphone.
  void Init() override;
  /// The per-frame step: gate, playback end, post-playback wait, detection, recording.
  void Update() override;
  /// Destroys the ring and ends a capture still running.
  void Dispose() override;

  Signal& StartedListeningEvent() override { return startedListening_; }
  ClipSignal& FinishedListeningEvent() override { return finishedListening_; }
  Signal& ListeningFailedEvent() override { return listeningFailed_; }
  Signal& EndAudioPlayingEvent() override { return endAudioPlaying_; }
  Signal& BeginTalkigEvent() override { return beginTalkig_; }
  ClipSignal& EndTalkigEvent() override { return endTalkig_; }

  bool IsCanWork() const override { return IsCanWork_; }
  void SetIsCanWork(bool v) override { IsCanWork_ = v; }
  bool IsListening() const override { return IsListening_; }
  void SetIsListening(bool v) override { IsListening_ = v; }
  void StopListening() override;
  void StartListening() override;

  /// Looks for a microphone: the first device, or "Microphone devices not found!".
  void CheckMicrophones();

  // Read-only views of the state, for the dump and tests.
  bool isTalking() const { return _isTalking; }
  bool isPlayingAudio() const { return _isPlayingAudio; }
  float delayTimer() const { return _delayTimer; }
  /// Values recorded so far in the utterance under way.
  std::size_t recordingLength() const { return _currentRecordingVoice.size(); }
  const std::vector<float>& currentRecordingVoice() const { return _currentRecordingVoice; }
  int previousSamplePosition() const { return _previousSamplePosition; }
  const std::string& microphoneDevice() const { return _microphoneDevice; }
  const ClipPtr& microphoneWorkingAudioClip() const { return _microphoneWorkingAudioClip; }
  const SoundContainer* soundContainer() const { return _soundContainer.get(); }
  /// The ring as the detector last saw it, in 16-bit samples, low byte first.
  std::span<const std::uint8_t> ringBytes() const { return pcm_.bytes(); }
  /// How many frames have checked for a voice since the listener was made, and what the last
  /// one found.
  std::uint64_t checks() const { return checks_; }
  bool lastVerdict() const { return lastVerdict_; }

 private:
  void AddVoiceSamples();
  void syncRing();
  void appendRange(int from, int to);
  void endUtterance();
  ClipPtr MakeAudioClipFromSamples(const std::vector<float>& values) const;
  void ClearCache();
  std::size_t recordingCap() const;

  Signal startedListening_;
  ClipSignal finishedListening_;
  Signal listeningFailed_;
  Signal endAudioPlaying_;
  Signal beginTalkig_;
  ClipSignal endTalkig_;

  ClipPtr _microphoneWorkingAudioClip;
  ClipPtr _latestVoiceAudioClip;
  std::string _microphoneDevice;
  int _currentSamplePosition = 0;
  int _previousSamplePosition = 0;
  // The ring in 16-bit samples, brought up to date with only what the capture wrote since the
  // last check; `synced_` says which ring and how many written samples it reflects.
  PcmRing pcm_;
  const eng::AudioClip* syncedRing_ = nullptr;
  std::uint64_t syncedWritten_ = 0;
  bool synced_ = false;
  std::uint64_t checks_ = 0;
  bool lastVerdict_ = false;
  bool _isTalking = false;
  bool _isPlayingAudio = false;
  std::vector<float> _currentRecordingVoice;
  IVoiceDetectionManager* _voiceDetectionManager = nullptr;
  // The standard detector judges from the ring's peak and sum of squares, kept as it goes; any
  // other gets the bytes.
  VoiceDetectionManager* summaryDetector_ = nullptr;
  AdvancedSpeechRepeater* _speechRepeater = nullptr;
  std::unique_ptr<SoundContainer> _soundContainer;
  float _delayTimer = 0;
  bool IsCanWork_ = false;
  bool IsListening_ = false;
};

}  // namespace Brackwell::Plugins::SpeechRepeater
