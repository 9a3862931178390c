// The settings panel.
#include "pet/SettingsPanel.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Window.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"

namespace pet {

// Shows the player's preferences on a panel and writes the player's choices back to them. The
// panel keeps no copy of its own: show() reads language, volumes and window state afresh, and runs
// at Start, on Open, after a choice of language or full screen, and every frame while the panel is
// open. The choices arrive through the ops registered here, so the scene's buttons and sliders
// reach them by name.
void SettingsPanel::describe(eng::Describe<SettingsPanel>& d) {
  d.field("panel", &SettingsPanel::panel)
      .field("languageList", &SettingsPanel::languageList)
      .field("musicSlider", &SettingsPanel::musicSlider)
      .field("soundSlider", &SettingsPanel::soundSlider)
      .field("fullScreenMark", &SettingsPanel::fullScreenMark)
      .field("desktopOnly", &SettingsPanel::desktopOnly)
      .op("Open", &SettingsPanel::Open)
      .op("Close", &SettingsPanel::Close)
      .op("Toggle", &SettingsPanel::Toggle)
      .op("SetLanguage", &SettingsPanel::SetLanguage)
      .op("ApplyVolumes", &SettingsPanel::ApplyVolumes)
      .op("ToggleFullScreen", &SettingsPanel::ToggleFullScreen)
      .op("Quit", &SettingsPanel::Quit)
      .state("open", [](const SettingsPanel& p) { return eng::Json(p.open()); });
}

bool SettingsPanel::open() const {
  const eng::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void SettingsPanel::Start() {
  for (const auto& o : desktopOnly)
    if (eng::GameObject* g = o.get()) g->SetActive(eng::desktopBuild());
  show();
}

void SettingsPanel::Update() {
  // Full screen can change from outside (a key the window takes), so the mark follows it.
  if (open()) show();
}

// Without Preferences nothing on the panel is touched, the full screen mark included. The language
// marks are matched by name: the option whose name equals the current language's code shows its
// "Chosen" child, and the others hide theirs.
void SettingsPanel::show() {
  const eng::Engine& e = eng::engine();
  const eng::Preferences* prefs = eng::Preferences::of(e);
  if (!prefs) return;
  if (eng::GameObject* list = languageList.get())
    for (eng::GameObject* option : list->children())
      for (eng::GameObject* mark : option->children())
        if (mark->name == "Chosen") mark->SetActive(option->name == prefs->language().code);
  if (auto* s = musicSlider.get()) s->Show(prefs->musicVolume());
  if (auto* s = soundSlider.get()) s->Show(prefs->soundVolume());
  if (eng::GameObject* m = fullScreenMark.get()) {
    const eng::WindowControls* w = e.window();
    // With no window controls the mark counts as off.
    const bool on = w && w->fullscreen();
    // This runs every frame while the panel is open, so the mark is switched only on a real
    // change.
    if (m->activeSelf() != on) m->SetActive(on);
  }
}

void SettingsPanel::Open() {
  if (eng::GameObject* p = panel.get()) p->SetActive(true);
  show();
}

void SettingsPanel::Close() {
  if (eng::GameObject* p = panel.get()) p->SetActive(false);
}

void SettingsPanel::Toggle() { open() ? Close() : Open(); }

void SettingsPanel::SetLanguage(const std::string& code) {
  const eng::i18n::Language* lang = eng::i18n::byCode(code);
  eng::Preferences* prefs = eng::Preferences::of(eng::engine());
  // An unknown code is logged and leaves the current language as it was.
  if (!lang) {
    eng::log().error("SettingsPanel: no language '" + code + "'");
    return;
  }
  if (prefs) prefs->chooseLanguage(eng::engine(), *lang);
  show();
}

void SettingsPanel::ApplyVolumes() {
  // A slider that is not wired leaves its volume alone; the other is still applied.
  eng::Preferences* prefs = eng::Preferences::of(eng::engine());
  if (!prefs) return;
  if (auto* s = musicSlider.get()) prefs->setMusicVolume(eng::engine(), s->value);
  if (auto* s = soundSlider.get()) prefs->setSoundVolume(eng::engine(), s->value);
}

void SettingsPanel::ToggleFullScreen() {
  // Where the window cannot fill the screen the request is dropped, and the call only redraws the
  // panel.
  if (eng::WindowControls* w = eng::engine().window(); w && w->canFullscreen()) w->setFullscreen(!w->fullscreen());
  show();
}

void SettingsPanel::Quit() { eng::input(eng::engine()).requestQuit(); }

}  // namespace pet
