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

  // The buttons and the repeater may outlive the panel: every callback is tied to it and
  // leaves when it is destroyed.
  if (auto* b = _startListeningButton.get())
    b->onClick.AddListener(this, [this] {
      if (auto* r = _speechRepeater.get()) r->StartListening();
      setStatus(kGreen);
    });
  if (auto* b = _stopListeningButton.get())
    b->onClick.AddListener(this, [this] {
      if (auto* r = _speechRepeater.get()) r->StopListening();
      setStatus(kWhite);
    });
  if (auto* r = _speechRepeater.get()) {
    r->BeginTalkigEvent.Subscribe(this, [this] { setStatus(kRed); });
    r->EndTalkigEvent.Subscribe(this, [this](const ClipPtr&) { setStatus(kYellow); });
    r->EndAudioPlayingEvent.Subscribe(this, [this] { setStatus(kGreen); });
  }
}

void Example::setStatus(const eng::Color& c) {
  if (auto* img = _statusImage.get()) img->color = c;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
