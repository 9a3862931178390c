// The repeater's wake-up, frame and teardown, and its relays.
#include "voice/AdvancedSpeechRepeater.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Brackwell::Plugins::SpeechRepeater {

namespace {
// The engine's active repeater.
struct Active : eng::Service {
  // Null while there is no repeater. The game object owns the component and this only points at
  // it, so OnDestroy must clear it.
  AdvancedSpeechRepeater* _Instance = nullptr;
};
// Returns a reference to the stored pointer, so callers can assign through it as well as read it.
AdvancedSpeechRepeater*& active() { return eng::engine().service<Active>()._Instance; }
}  // namespace

void AdvancedSpeechRepeater::describe(eng::Describe<AdvancedSpeechRepeater>& d) {
  d.field("isDontDestroyOnLoad", &AdvancedSpeechRepeater::isDontDestroyOnLoad)
      .field("config", &AdvancedSpeechRepeater::config)
      .field("audioConfig", &AdvancedSpeechRepeater::audioConfig)
      .field("OnStartRecord", &AdvancedSpeechRepeater::OnStartRecord)
      .field("OnEndRecord", &AdvancedSpeechRepeater::OnEndRecord)
      .field("OnStartTalking", &AdvancedSpeechRepeater::OnStartTalking)
      .field("OnEndTalking", &AdvancedSpeechRepeater::OnEndTalking)
      .op("StartListening", &AdvancedSpeechRepeater::StartListening)
      .op("StopListening", &AdvancedSpeechRepeater::StopListening)
      .op("SetVoiceType", &AdvancedSpeechRepeater::SetVoiceType);
  using R = AdvancedSpeechRepeater;
  // These readers may run on a repeater without services, such as a duplicate or one whose
  // registration failed, so those that go through listener_ fall back to false or zero. voiceType
  // reads the setting, which may differ from that of the clip now playing.
  d.state("active", [](const R& r) { return ActiveInstance() == &r; })
      .state("isListening", [](const R& r) { return r.listener_ && r.listener_->IsListening(); })
      .state("isTalking", [](const R& r) { return r.listener_ && r.listener_->isTalking(); })
      .state("isPlayingAudio", [](const R& r) { return r.listener_ && r.listener_->isPlayingAudio(); })
      .state("delayTimer", [](const R& r) { return r.listener_ ? r.listener_->delayTimer() : 0.f; })
      .state("recordingLength",
             [](const R& r) { return eng::Json(r.listener_ ? r.listener_->recordingLength() : std::size_t{0}); })
      .state("heardLength",
             [](const R& r) {
               // Samples of the last repeat as it was played (pitch and voice included).
               const SoundContainer* c = r.listener_ ? r.listener_->soundContainer() : nullptr;
               return eng::Json(c && c->heardClip() ? c->heardClip()->samples() : 0);
             })
      .state("IsCanWork", [](const R& r) { return r.listener_ && r.listener_->IsCanWork(); })
      .state("voiceType", [](const R& r) { return std::string(toString(r.audioConfig.currentAudioMixerOutputType)); });
}

// Never creates a repeater, unlike Instance, so it may return null.
AdvancedSpeechRepeater* AdvancedSpeechRepeater::ActiveInstance() { return active(); }

// Gives the active repeater or builds one from the template. Callers must handle null, which comes
// back when the template is missing, cannot be instantiated or lacks the component.
AdvancedSpeechRepeater* AdvancedSpeechRepeater::Instance() {
  if (AdvancedSpeechRepeater* r = active()) return r;
  eng::Engine& e = eng::engine();
  const eng::TemplateRef t = e.LoadTemplate(kTemplate);
  if (!t) {
    eng::log().error(std::string("AdvancedSpeechRepeater: no template '") + kTemplate + "' among the resources");
    return nullptr;
  }
  eng::GameObject* o = e.Instantiate(t, eng::Vec3(0, 0, 0));
  if (!o) return nullptr;  // Instantiate has said why
  auto* r = o->GetComponent<AdvancedSpeechRepeater>();
  if (!r) {
    eng::log().error(std::string("AdvancedSpeechRepeater: template '") + kTemplate + "' holds no AdvancedSpeechRepeater");
    // Without this the useless object would stay in the scene, and each further call would add
    // another.
    e.Destroy(o);
    return nullptr;
  }
  // Awake stores the same pointer when it runs. Setting it here is harmless in either order, since
  // Awake treats only a different repeater as a rival.
  active() = r;
  o->name = kSingletonName;
  return r;
}

// The first repeater to wake claims the slot and sets up the services; a later one destroys its
// object and leaves the registry alone.
void AdvancedSpeechRepeater::Awake() {
  AdvancedSpeechRepeater*& current = active();
  if (current && current != this) {
    eng::engine().Destroy(&gameObject());
    return;
  }
  if (isDontDestroyOnLoad) eng::engine().DontDestroyOnLoad(&gameObject());
  current = this;

  using Core::ServiceLocator;
  try {
    // InitServices works in registration order, so the detection manager is initialised before the
    // media manager.
    ServiceLocator::Register<IVoiceDetectionManager>(std::make_unique<VoiceDetectionManager>(config));
    listener_ = &ServiceLocator::Register<IMediaManager>(std::make_unique<MediaManager>());
    ServiceLocator::InitServices();
    _mediaManager = &ServiceLocator::Get<IMediaManager>();
  } catch (const std::runtime_error& err) {
    // Only a registry left over from a repeater that never went away can refuse: this one then
    // stays without services, silent, rather than taking the game down.
    eng::log().error("AdvancedSpeechRepeater '" + gameObject().name + "': " + err.what());
    // Registration or Init may throw after listener_ was set, so both pointers are reset together
    // and the null checks elsewhere hold. This repeater keeps the active slot, so its OnDestroy
    // still disposes of the registry.
    listener_ = nullptr;
    _mediaManager = nullptr;
    return;
  }
  subscribeRelays();
}

// Passes each media manager event on to the repeater's own event first and then to the scene
// event. The names differ: BeginTalkig and EndTalkig frame the recorded utterance, so they lead to
// OnStartRecord and OnEndRecord, and EndTalkig also invokes OnStartTalking for the playback.
void AdvancedSpeechRepeater::subscribeRelays() {
  IMediaManager& m = *_mediaManager;
  relays_.emplace_back(m.StartedListeningEvent().Subscribe([this] { StartedListeningEvent.Raise(); }));
  relays_.emplace_back(m.FinishedListeningEvent().Subscribe([this](const ClipPtr& clip) {
    FinishedListeningEvent.Raise(clip);
    OnEndRecord.Invoke();
  }));
  relays_.emplace_back(m.ListeningFailedEvent().Subscribe([this] { ListeningFailedEvent.Raise(); }));
  relays_.emplace_back(m.BeginTalkigEvent().Subscribe([this] {
    BeginTalkigEvent.Raise();
    OnStartRecord.Invoke();
  }));
  relays_.emplace_back(m.EndTalkigEvent().Subscribe([this](const ClipPtr& clip) {
    EndTalkigEvent.Raise(clip);
    OnEndRecord.Invoke();
    OnStartTalking.Invoke();
  }));
  relays_.emplace_back(m.EndAudioPlayingEvent().Subscribe([this] {
    EndAudioPlayingEvent.Raise();
    OnEndTalking.Invoke();
  }));
}

void AdvancedSpeechRepeater::Update() {
  // A duplicate waiting to be destroyed must not run the shared services a second time in the same
  // frame.
  if (active() == this) Core::ServiceLocator::Instance().Update();
}

void AdvancedSpeechRepeater::OnDestroy() {
  // A duplicate leaves here, otherwise its destruction would dispose of the active repeater's
  // services.
  if (active() != this) return;
  relays_.clear();  // before the services they listen to go
  _mediaManager = nullptr;
  listener_ = nullptr;
  // Cleared before Dispose, so code that runs during the disposal finds no active repeater whose
  // services are going away.
  active() = nullptr;
  Core::ServiceLocator::Instance().Dispose();
}

void AdvancedSpeechRepeater::StartListening() {
  // Without services the call does nothing, so a scene button bound to it needs no check of its
  // own.
  if (_mediaManager) _mediaManager->StartListening();
}

void AdvancedSpeechRepeater::StopListening() {
  if (_mediaManager) _mediaManager->StopListening();
}

}  // namespace Brackwell::Plugins::SpeechRepeater

namespace Brackwell::Plugins::SpeechRepeater {

// Takes a plain int so that scenes can call it as an operation. Both ends of the range are
// accepted, and a number outside it is logged and leaves the current type as it was. A playback
// already under way keeps its voice; the change shows in the next one.
void AdvancedSpeechRepeater::SetVoiceType(int type) {
  if (type < static_cast<int>(Enumerators::AudioMixerOutputType::DEFAULT) ||
      type > static_cast<int>(Enumerators::AudioMixerOutputType::TEENAGER)) {
    eng::log().error("SetVoiceType: no voice type " + std::to_string(type));
    return;
  }
  audioConfig.currentAudioMixerOutputType = static_cast<Enumerators::AudioMixerOutputType>(type);
}

}  // namespace Brackwell::Plugins::SpeechRepeater
