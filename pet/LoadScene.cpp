// Scene navigation and the choice of main scene.
#include "pet/LoadScene.h"

#include "house/HouseState.h"
#include "platform/core/Engine.h"

namespace pet {

namespace keys = house::keys;

void LoadScene::describe(eng::Describe<LoadScene>& d) {
  d.field("sceneName", &LoadScene::sceneName).op("LoadLevel", &LoadScene::LoadLevel).op("GoToMain", &LoadScene::GoToMain);
}

void LoadScene::LoadLevel() { eng::engine().LoadScene(sceneName); }

void LoadScene::GoToMain() {
  // Only 1 and 2 name a house; before the first store start the key is absent, and the cat lives.
  const int which = house::state().stored(keys::kCurrentMain) == 2 ? 2 : 1;
  eng::engine().LoadScene("Main" + std::to_string(which));
}

void LevelController::Start() {
  const house::HouseState& h = house::state();
  if (h.stored(keys::kCurrentMain) == 2) eng::engine().LoadScene("Main2");
  if (h.stored(keys::kTumba) == 1)
    if (auto* t = Tumba.get()) t->SetActive(true);
}

}  // namespace pet

namespace pet {

void ShowIfStored::Start() {
  if (house::state().stored(key) == 1)
    if (auto* t = target.get()) t->SetActive(true);
}

}  // namespace pet
