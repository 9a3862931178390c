// The demo panel's wiring: buttons to the repeater, the repeater's notifications to the light.
#include "voice/Example.h"

#include "platform/core/Log.h"

namespace Brackwell::Plugins::SpeechRepeater {

void Example::describe(eng::Describe<Example>& d) { d.field("rootObject", &Example::rootObject); }

void Example::Start() {
  _speechRepeater = AdvancedSpeechRepeater::Instance();
  eng::GameObject* root = rootObject.get();
  if (!root) {
    eng::log().error("Example '" + gameObject().name + "': no rootObject");
    return;
  }
  auto child = [&](const char* name) -> eng::GameObject* {
    eng::GameObject* o = root->Find(name);
    if (!o) eng::log().error("Example '" + gameObject().name + "': no child '" + name + "' under '" + root->name + "'");
    return o;
  };
  if (auto* o = child("Image_Status")) _statusImage = o->GetComponent<eng::Image>();
  if (auto* o = child("Button_StartListening")) _startListeningButton = o->GetComponent<eng::Button>();
  if (auto* o = child("Button_StopListening")) _stopListeningButton = o->GetComponent<eng::Button>();

  // The buttons may outlive the panel, so their callbacks hold it weakly.
  const eng::Weak<Example> self(this);
  if (auto* b = _startListeningButton.get())
    b->onClick.AddListener([self] {
      if (!self) return;
      if (auto* r = self->_speechRepeater.get()) r->StartListening();
      self->setStatus(kGreen);
    });
  if (auto* b = _stopListeningButton.get())
    b->onClick.AddListener([self] {
      if (!self) return;
      if (auto* r = self->_speechRepeater.get()) r->StopListening();
      self->setStatus(kWhite);
    });
  if (auto* r = _speechRepeater.get()) {
    onBegin_ = r->BeginTalkigEvent.Subscribe([this] { setStatus(kRed); });
    onEnd_ = r->EndTalkigEvent.Subscribe([this](const ClipPtr&) { setStatus(kYellow); });
    onEndPlaying_ = r->EndAudioPlayingEvent.Subscribe([this] { setStatus(kGreen); });
  }
}

void Example::OnDestroy() {
  if (auto* r = _speechRepeater.get()) {
    r->BeginTalkigEvent.Unsubscribe(onBegin_);
    r->EndTalkigEvent.Unsubscribe(onEnd_);
    r->EndAudioPlayingEvent.Unsubscribe(onEndPlaying_);
  }
}

void Example::setStatus(const eng::Color& c) {
  if (auto* img = _statusImage.get()) img->color = c;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
