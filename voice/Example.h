// The demo panel: start and stop buttons and a status light wired to the repeater.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Ui.h"
#include "voice/AdvancedSpeechRepeater.h"

namespace Brackwell::Plugins::SpeechRepeater {

class Example : public eng::Component {
 public:
  // Scene-set: the panel whose children are "Image_Status", "Button_StartListening" and
  // "Button_StopListening".
  eng::Weak<eng::GameObject> rootObject;

  static constexpr eng::Color kGreen{0, 1, 0, 1};
  static constexpr eng::Color kWhite{1, 1, 1, 1};
  static constexpr eng::Color kRed{1, 0, 0, 1};
  static constexpr eng::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

  static void describe(eng::Describe<Example>& d);

  void Start() override;

 private:
  void setStatus(const eng::Color& c);

  eng::Weak<eng::Button> _startListeningButton;
  eng::Weak<eng::Button> _stopListeningButton;
  eng::Weak<eng::Image> _statusImage;
  eng::Weak<AdvancedSpeechRepeater> _speechRepeater;
};

}  // namespace Brackwell::Plugins::SpeechRepeater
