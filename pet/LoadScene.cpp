// Scene navigation and the choice of main scene.
#include "pet/LoadScene.h"

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/core/Window.h"
#include "platform/input/Input.h"

namespace pet {

namespace keys = house::keys;

void LoadScene::describe(eng::Describe<LoadScene>& d) {
  d.field("sceneName", &LoadScene::sceneName).op("LoadLevel", &LoadScene::LoadLevel).op("GoToMain", &LoadScene::GoToMain);
}

// Hands `sceneName` over as it stands, with none of the checking of the number that GoToMain does.
void LoadScene::LoadLevel() { eng::engine().LoadScene(sceneName); }

// A stored 2 gives "Main2"; a missing key, 0 or 3 gives "Main1".
void LoadScene::GoToMain() {
  // Only 1 and 2 name a house; before the first store start the key is absent, and the cat lives.
  const int which = house::state().stored(keys::kCurrentMain) == 2 ? 2 : 1;
  eng::engine().LoadScene("Main" + std::to_string(which));
}

void QuitDialog::describe(eng::Describe<QuitDialog>& d) {
  d.field("dialog", &QuitDialog::dialog)
      .field("unless", &QuitDialog::unless)
      .state("asking", [](const QuitDialog& q) { return eng::Json(q.asking()); })
      .state("quitRequested", [](const QuitDialog&) { return eng::Json(eng::input(eng::engine()).quitRequested()); })
      .op("Ask", &QuitDialog::Ask)
      .op("Stay", &QuitDialog::Stay)
      .op("Quit", &QuitDialog::Quit);
}

// Reads the dialog's own switch, the one Ask and Stay set. With no dialog the answer is false, so
// Escape goes to Ask, which then shows nothing.
bool QuitDialog::asking() const {
  const eng::GameObject* o = dialog.get();
  return o && o->activeSelf();
}

void QuitDialog::Update() {
  eng::Input& in = eng::input(eng::engine());
  if (!in.keyDown("Escape") || in.claimed("Escape")) return;
  for (const auto& u : unless)
    if (u && u->activeInHierarchy()) return;
  // Claimed only after the `unless` test, so an Escape pressed while another panel shows stays
  // free for that panel.
  in.claim("Escape");
  if (asking()) Stay();
  else Ask();
}

void QuitDialog::Ask() {
  if (!eng::desktopBuild()) return;  // the page is the game: there is nothing to quit to
  if (eng::GameObject* o = dialog.get()) o->SetActive(true);
}

void QuitDialog::Stay() {
  if (eng::GameObject* o = dialog.get()) o->SetActive(false);
}

void QuitDialog::Quit() { eng::input(eng::engine()).requestQuit(); }

// The two settings are tested separately, so `Tumba` can be shown whether or not "Main2" was asked
// for. Neither test switches anything off: without a stored 1, `Tumba` stays as the scene set it.
void LevelController::Start() {
  const house::HouseState& h = house::state();
  if (h.stored(keys::kCurrentMain) == 2) eng::engine().LoadScene("Main2");
  if (h.stored(keys::kTumba) == 1)
    if (auto* t = Tumba.get()) t->SetActive(true);
}

}  // namespace pet

namespace pet {

// Only switches on. Any other value, or no value, leaves the target as the scene has it, so a
// target meant to be hidden by default must start inactive.
void ShowIfStored::Start() {
  if (house::state().stored(key) == 1)
    if (auto* t = target.get()) t->SetActive(true);
}

}  // namespace pet
