// The listener's states: stopped, listening, recording, playing back, and the wait after it.
#include "voice/MediaManager.h"

#include <algorithm>

#include "house/HouseState.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "voice/AdvancedSpeechRepeater.h"

namespace Brackwell::Plugins::SpeechRepeater {

void MediaManager::Init() {
  _speechRepeater = AdvancedSpeechRepeater::Instance();
  _voiceDetectionManager = &Core::ServiceLocator::Get<IVoiceDetectionManager>();
  summaryDetector_ = dynamic_cast<VoiceDetectionManager*>(_voiceDetectionManager);
  _soundContainer = std::make_unique<SoundContainer>();
  if (_speechRepeater) _soundContainer->Init(_speechRepeater->audioConfig, &_speechRepeater->gameObject());
  CheckMicrophones();
}

void MediaManager::CheckMicrophones() {
  const auto names = eng::Microphone::devices();
  if (!names.empty()) {
    _microphoneDevice = names.front();
    IsCanWork_ = true;
  } else {
    eng::log().info("Microphone devices not found!");
    IsCanWork_ = false;
  }
}

void MediaManager::StartListening() {
  if (IsListening_ || !IsCanWork_ || !_speechRepeater) return;
  _currentRecordingVoice = {};
  if (_microphoneWorkingAudioClip) _microphoneWorkingAudioClip->Destroy();
  _microphoneWorkingAudioClip = nullptr;
  ClearCache();
  const Config& config = _speechRepeater->config;
  _microphoneWorkingAudioClip = eng::Microphone::Start(_microphoneDevice, true, 1, config.sampleRate);
  if (!_microphoneWorkingAudioClip) {
    // The device went away or refused the rate (the capture layer has said why): stay stopped,
    // and tell those who listen.
    listeningFailed_.Raise();
    return;
  }
  synced_ = false;
  IsListening_ = true;
  startedListening_.Raise();
}

void MediaManager::StopListening() {
  if (!IsListening_ || !IsCanWork_) return;
  IsListening_ = false;
  eng::Microphone::End(_microphoneDevice);
  _currentRecordingVoice = {};
  finishedListening_.Raise(_latestVoiceAudioClip);
}

void MediaManager::ClearCache() {
  if (!_latestVoiceAudioClip) return;
  _latestVoiceAudioClip->Destroy();
  _latestVoiceAudioClip = nullptr;
}

void MediaManager::Dispose() {
  if (_microphoneWorkingAudioClip) _microphoneWorkingAudioClip->Destroy();
  // A capture left running would keep the device open for nobody.
  if (IsListening_) eng::Microphone::End(_microphoneDevice);
}

std::size_t MediaManager::recordingCap() const {
  const int channels = _microphoneWorkingAudioClip ? _microphoneWorkingAudioClip->channels() : 1;
  return static_cast<std::size_t>(kMaxRecordingSeconds) * static_cast<std::size_t>(_speechRepeater->config.sampleRate) *
         static_cast<std::size_t>(channels);
}

void MediaManager::Update() {
  const house::HouseState& h = house::state();
  if (h.sleeping || !h.readytohear) return;
  if (_soundContainer) {
    _soundContainer->Update();
    if (_soundContainer->IsPlaying()) return;
  }
  if (!IsListening_ || !_speechRepeater) return;
  const Config& config = _speechRepeater->config;
  if (_isPlayingAudio) {
    _delayTimer += eng::deltaTime();
    endAudioPlaying_.Raise();
    if (_delayTimer >= config.delayBeforeStartListening) {
      _isPlayingAudio = false;
      _delayTimer = 0;
    }
  }
  if (_isPlayingAudio) {
    _previousSamplePosition = eng::Microphone::GetPosition(_microphoneDevice);
    return;
  }
  _currentSamplePosition = eng::Microphone::GetPosition(_microphoneDevice);

  if (!_microphoneWorkingAudioClip || _microphoneWorkingAudioClip->destroyed())
    return;  // the ring is gone; nothing to judge this frame
  syncRing();
  bool voice = false;
  if (summaryDetector_)
    voice = summaryDetector_->CheckVoiceSummary(pcm_.peak(), pcm_.sumSquares(), pcm_.size());
  else if (_voiceDetectionManager)
    voice = _voiceDetectionManager->CheckVoice(pcm_.bytes());
  ++checks_;
  lastVerdict_ = voice;

  if (voice && !_isTalking) {
    _isTalking = true;
    // The ring holds exactly sampleRate frames, so this is always 0: the recording starts with
    // what the ring holds up to the write position, not a full second back across its end.
    _previousSamplePosition = std::clamp(_currentSamplePosition - config.sampleRate, 0, std::max(0, _currentSamplePosition));
    AddVoiceSamples();
    beginTalkig_.Raise();
  } else if (voice && _isTalking) {
    AddVoiceSamples();
  } else if (!voice && _isTalking) {
    endUtterance();
  }
  // The cap: an utterance as long as kMaxRecordingSeconds ends here, as a quiet ring would end it.
  if (_isTalking && _currentRecordingVoice.size() >= recordingCap()) endUtterance();
  _previousSamplePosition = _currentSamplePosition;
}

void MediaManager::syncRing() {
  const eng::AudioClip& ring = *_microphoneWorkingAudioClip;
  const std::vector<float>& values = ring.data();
  const std::uint64_t written = eng::Microphone::GetWrittenCount(_microphoneDevice);
  // Whatever the capture did while nobody looked (asleep, another room, a playback, the wait),
  // one catch-up covers it: the new stretch when it is shorter than the ring, else all of it.
  const bool incremental = synced_ && syncedRing_ == &ring && ring.channels() == 1 && written >= syncedWritten_ &&
                           written - syncedWritten_ < values.size() && pcm_.size() == values.size();
  if (incremental)
    pcm_.advance(values, static_cast<std::size_t>(syncedWritten_ % values.size()),
                 static_cast<std::size_t>(written - syncedWritten_));
  else
    pcm_.rebuild(values);
  synced_ = true;
  syncedRing_ = &ring;
  syncedWritten_ = written;
}

void MediaManager::endUtterance() {
  _isTalking = false;
  ClearCache();
  _latestVoiceAudioClip = MakeAudioClipFromSamples(_currentRecordingVoice);
  endTalkig_.Raise(_latestVoiceAudioClip);
  _currentRecordingVoice.clear();
  if (_soundContainer) _soundContainer->ConnectAudioClip(_latestVoiceAudioClip);
  _isPlayingAudio = true;
}

void MediaManager::appendRange(int from, int to) {
  // Positions are frame indices used directly on the copy (exact for the engine's mono ring);
  // they are kept inside it so a stray position can never read past its end.
  const std::vector<float>& ring = _microphoneWorkingAudioClip->data();
  const int size = static_cast<int>(ring.size());
  from = std::clamp(from, 0, size);
  to = std::clamp(to, 0, size);
  if (to <= from) return;
  const std::size_t room = recordingCap() - std::min(recordingCap(), _currentRecordingVoice.size());
  const auto n = std::min(room, static_cast<std::size_t>(to - from));
  _currentRecordingVoice.insert(_currentRecordingVoice.end(), ring.begin() + from,
                                ring.begin() + from + static_cast<std::ptrdiff_t>(n));
}

void MediaManager::AddVoiceSamples() {
  if (_previousSamplePosition > _currentSamplePosition) {
    appendRange(_previousSamplePosition, static_cast<int>(_microphoneWorkingAudioClip->data().size()));
    _previousSamplePosition = 0;
  }
  appendRange(_previousSamplePosition, _currentSamplePosition);
  _previousSamplePosition = _currentSamplePosition;
}

ClipPtr MediaManager::MakeAudioClipFromSamples(const std::vector<float>& values) const {
  if (values.empty()) return nullptr;
  const int channels = _microphoneWorkingAudioClip ? std::max(1, _microphoneWorkingAudioClip->channels()) : 1;
  // Whole frames only: with a multi-channel ring a clip of "one frame per value" would be
  // longer than the values written into it.
  const int frames = static_cast<int>(values.size() / static_cast<std::size_t>(channels));
  if (frames == 0) return nullptr;
  auto clip = eng::AudioClip::Create("RecordedVoice", frames, channels, _speechRepeater->config.sampleRate);
  if (!clip) return nullptr;
  clip->SetData(values.data(), frames * channels, 0);
  return clip;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
