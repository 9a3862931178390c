// The house's settings: the language, the volumes of music and of sounds, and on the desktop
// full screen and quitting. What the player sets is stored and applied at once.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Slider.h"

namespace pet {

class SettingsPanel : public eng::Component {
 public:
  eng::Weak<eng::GameObject> panel;  // shown while open
  eng::Weak<eng::GameObject>
      languageList;  // its children are named by language code, each with a "Chosen" mark
  eng::Weak<eng::Slider> musicSlider;
  eng::Weak<eng::Slider> soundSlider;
  eng::Weak<eng::GameObject> fullScreenMark;  // shown while the window fills the screen
  std::vector<eng::Weak<eng::GameObject>>
      desktopOnly;  // hidden where there is no desktop window (the browser)

  static void describe(eng::Describe<SettingsPanel>& d);
  void Start() override;
  void Update() override;

  void Open();
  void Close();
  void Toggle();
  /// The language with this code, from now on and at every start.
  void SetLanguage(const std::string& code);
  /// The sliders' values, to the volumes.
  void ApplyVolumes();
  void ToggleFullScreen();
  void Quit();

 private:
  void show();
  bool open() const;
};

}  // namespace pet
