// Scene navigation and the choice of main scene.
#include "pet/LoadScene.h"

#include "pet/StoredKeys.h"
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"

namespace pet {

int storedInt(const std::string& key) {
  eng::Settings* s = eng::engine().settings();
  return s ? s->getInt(key) : 0;
}

void storeInt(const std::string& key, int value) {
  if (eng::Settings* s = eng::engine().settings()) s->setInt(key, value);
}

void LoadScene::describe(eng::Describe<LoadScene>& d) {
  d.field("sceneName", &LoadScene::sceneName).op("LoadLevel", &LoadScene::LoadLevel).op("GoToMain", &LoadScene::GoToMain);
}

void LoadScene::LoadLevel() { eng::engine().LoadScene(sceneName); }

void LoadScene::GoToMain() {
  // Only 1 and 2 name a house; before the first store start the key is absent, and the cat lives.
  const int which = storedInt(keys::kCurrentMain) == 2 ? 2 : 1;
  eng::engine().LoadScene("Main" + std::to_string(which));
}

void LevelController::Start() {
  if (storedInt(keys::kCurrentMain) == 2) eng::engine().LoadScene("Main2");
  if (storedInt(keys::kTumba) == 1)
    if (auto* t = Tumba.get()) t->SetActive(true);
}

}  // namespace pet

namespace pet {

void ShowIfStored::Start() {
  if (storedInt(key) == 1)
    if (auto* t = target.get()) t->SetActive(true);
}

}  // namespace pet
