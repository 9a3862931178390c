// The care loop through the real house scene: buying, feeding, the special foods, the bathroom.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "house/HouseState.h"
#include "pet/Bathroom.h"
#include "pet/FeaturesController.h"
#include "tests/pet/FreshLaunch.h"
#include "pet/PetComponents.h"
#include "pet/StoreController.h"
#include "platform/ads/Ads.h"
#include "platform/core/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"
#include "bounce/BounceComponents.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/VoiceComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Ui.h"

using namespace eng;
using pet::FeaturesController;
using pet::StoreController;

namespace {

// Plays the house from purchase to death and back: a test stores starting values, loads the scene,
// acts on the store, shower, buttons or keys, steps frames, and checks the live objects and the
// settings. Coins, sleep, washing and the sock's place on the cat are static and outlive a scene,
// while store and fc point into the loaded one and are fetched again before use in a new scene.
// The stored currentmain decides which house opens, 1 for the living cat and 2 for the dead one.
constexpr float kDt = 1.f / 60.f;
namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-store-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Values go into the settings before the load, since the store takes its counts and coins from
  // there; keys left out keep what the file held. The frame lets the scene's first work happen,
  // including a handover to the other house.
  void start(std::initializer_list<std::pair<const char*, int>> prefs = {}) {
    for (auto& [k, v] : prefs) settings->setInt(k, v);
    engine.loadSceneNow("Main1");
    frames(1);
    store = engine.FindPath("GameController")->GetComponent<StoreController>();
    fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
  }
  void pointer(float x, float y) { eng::queueInput(engine, {InputEvent::Kind::PointerMove, x, y, {}}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  float foodMeter() { return FeaturesController::bar(fc->Food)->fillAmount; }
  /// Holds pantry entry `i` and lets go of it `offset` from the mouth.
  void releaseAt(int i, Vec3 offset) {
    store->SpawnFood(i);
    ASSERT_TRUE(store->currentfood);
    store->currentfood->transform.setPosition(store->MouthPos->transform.position() + offset);
    // Letting go goes by the distance to the mouth: under 1.16 the food is eaten, from 1.16 on it
    // goes back.
    store->BackFood();
  }

  fs::path dir;
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  StoreController* store = nullptr;
  FeaturesController* fc = nullptr;
};

}  // namespace

TEST_F(StoreTest, FreshInstallIsSetUpAndBuyingNeedsTheWholePrice) {
  start({{"money", 20}});
  EXPECT_EQ(settings->getInt("firstTime"), 1);
  EXPECT_EQ(settings->getInt("currentmain"), 1);
  const int price = store->prices[3];
  ASSERT_EQ(price, 20);
  testsupport::setCoins(price - 1);
  store->Buy(3);
  EXPECT_EQ(house::state().money(), price - 1) << "one coin short buys nothing";
  EXPECT_EQ(store->foodCount[3], 0);
  EXPECT_FALSE(store->buySound->isPlaying());
  testsupport::setCoins(price);
  store->Buy(3);
  EXPECT_EQ(house::state().money(), 0);
  EXPECT_EQ(settings->getInt("money"), 0);
  EXPECT_EQ(settings->getInt("food3"), 1);
  EXPECT_EQ(store->amounts[3]->text, "1");
  EXPECT_TRUE(store->buySound->isPlaying());
}

TEST_F(StoreTest, EatenWithinReachOfTheMouthElsePutBack) {
  start({{"food4", 2}, {"food0", 1}});
  // Stops the drain, so the meter can be compared exactly after a frame has run.
  fc->ReducerFood = 0;
  releaseAt(4, {1.16f, 0, 0});
  EXPECT_EQ(store->foodCount[4], 2) << "at exactly 1.16 the food goes back";
  EXPECT_EQ(foodMeter(), 0.f);
  frames(1);
  EXPECT_FALSE(engine.FindPath("Food4")) << "the put-back food is gone";
  releaseAt(4, {1.159f, 0, 0});
  EXPECT_EQ(store->foodCount[4], 1);
  EXPECT_EQ(settings->getInt("food4"), 1);
  // A food feeds its index times 0.12, here 0.48 for food 4; food 0 adds nothing by the same rule.
  EXPECT_NEAR(foodMeter(), 4 * 0.12f, 1e-6);
  EXPECT_TRUE(log().contains("4")) << "the eaten index is logged";
  EXPECT_TRUE(store->bitesound->isPlaying());
  releaseAt(0, {0, 0, 0});
  EXPECT_EQ(store->foodCount[0], 0) << "food 0 feeds nothing but is still eaten";
  EXPECT_NEAR(foodMeter(), 4 * 0.12f, 1e-6);
  store->SpawnFood(0);
  EXPECT_FALSE(store->currentfood) << "an empty pantry entry gives nothing";
}

TEST_F(StoreTest, AHeldFoodSitsUnderTheMouseAndAboveAFinger) {
  start({{"food4", 1}});
  fc->ChangeRoom(-3);  // the kitchen
  pointer(270, 600);
  store->SpawnFood(4);
  ASSERT_TRUE(store->currentfood);
  frames(1);
  const Vec3 underMouse = store->currentfood->transform.position();
  eng::input(engine).setTouchScreen(true);
  frames(1);
  const Vec3 aboveFinger = store->currentfood->transform.position();
  EXPECT_NEAR(aboveFinger.x, underMouse.x, 1e-4f);
  EXPECT_GT(aboveFinger.y, underMouse.y + 0.1f) << "the finger would hide it";
}

TEST_F(StoreTest, CoinsSaturateAndBadIndicesAreRefused) {
  start({{"money", INT_MAX - 10}});
  StoreController::AddCoins(100);
  EXPECT_EQ(house::state().money(), INT_MAX);
  EXPECT_EQ(settings->getInt("money"), INT_MAX);
  store->Buy(42);
  store->SpawnFood(-1);
  EXPECT_TRUE(log().contains("Buy: no pantry entry 42"));
  EXPECT_TRUE(log().contains("SpawnFood: no pantry entry -1"));
  EXPECT_EQ(house::state().money(), INT_MAX);
}

TEST_F(StoreTest, DeadlyFliesLeaveASkeletonAndTheDeadHouseOpensNext) {
  start({{"food8", 1}});
  releaseAt(8, {0, 0, 0});
  // The death is stored at the bite itself, before a frame has run, so closing the game while the
  // skeleton is still to come leaves a dead cat for the next launch.
  EXPECT_EQ(settings->getInt("currentmain"), 2);
  EXPECT_EQ(settings->getInt("esqueleto"), 1);
  EXPECT_TRUE(store->letalFlies->isEmitting());
  // 59 frames are just under the second the skeleton waits for, 61 just over.
  frames(59);
  EXPECT_FALSE(engine.FindPath("Skeleton")->activeSelf());
  frames(2);
  EXPECT_TRUE(engine.FindPath("Skeleton")->activeSelf());
  EXPECT_FALSE(engine.FindPath("Cat")->activeSelf());
  EXPECT_TRUE(log().contains("dead"));
  // The next launch: the house of the living cat hands over to the house after its death.
  engine.loadSceneNow("Main1");
  frames(2);
  EXPECT_EQ(engine.sceneName(), "Main2");
  frames(1);
  EXPECT_TRUE(engine.FindPath("Skeleton")->activeSelf());
  EXPECT_FALSE(engine.FindPath("Cat")->activeSelf());
}

TEST_F(StoreTest, PantryKeysCountTheFoodsOnTheShelf) {
  // After a death the shelf holds one food: it is 1, with Shift bought, and no other key answers.
  start({{"money", 500}, {"esqueleto", 1}, {"currentmain", 2}, {"firstTime", 1}});
  ASSERT_EQ(engine.sceneName(), "Main2");
  frames(1);
  store = engine.FindPath("GameController")->GetComponent<StoreController>();
  fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
  fc->ChangeRoom(-3);  // the kitchen
  frames(1);
  auto shiftKey = [this](const char* name) {
    for (const char* k : {"Left Shift", name}) eng::queueInput(engine, {InputEvent::Kind::KeyDown, 0, 0, k});
    frames(1);
    for (const char* k : {name, "Left Shift"}) eng::queueInput(engine, {InputEvent::Kind::KeyUp, 0, 0, k});
    frames(1);
  };
  shiftKey("8");
  EXPECT_EQ(store->foodCount[7], 0) << "8 is no food on this shelf";
  shiftKey("1");
  EXPECT_EQ(store->foodCount[7], 1);
}

TEST_F(StoreTest, RevivalFadesBackIntoTheLivingHouse) {
  // firstTime at 1 marks the install as already set up; a first run would store currentmain as 1
  // and lose the death.
  start({{"food7", 1}, {"esqueleto", 1}, {"currentmain", 2}, {"firstTime", 1}});
  ASSERT_EQ(engine.sceneName(), "Main2") << "a dead cat's house is handed over at once";
  frames(1);
  store = engine.FindPath("GameController")->GetComponent<StoreController>();
  EXPECT_TRUE(engine.FindPath("Skeleton")->activeSelf());
  releaseAt(7, {0, 0, 0});
  EXPECT_EQ(settings->getInt("currentmain"), 1);
  EXPECT_EQ(settings->getInt("esqueleto"), 0);
  engine.clock().timeScale = 0;  // real-time waits and the fade run regardless
  frames(61);
  EXPECT_TRUE(engine.FindPath("Effects/Revive")->activeSelf());
  frames(60 * 5 + 60 * 2 + 2);  // five seconds, then two to fade out at 0.5 a second
  EXPECT_EQ(engine.sceneName(), "Main1");
  EXPECT_TRUE(engine.FindPath("Cat")->activeSelf());
}

TEST_F(StoreTest, BathroomWaterBubblesAndLeaving) {
  start();
  fc->ChangeRoom(-2);  // the bathroom
  auto* shower = engine.FindPath("Rooms/Bathroom")->GetComponent<pet::ShowerController>();
  ASSERT_NE(shower, nullptr);
  EXPECT_TRUE(engine.FindPath("BathroomUI/WaterOn")->activeSelf());
  // Rubbing outside the cat raises nothing; on the cat it raises bubbles.
  pointer(500, 150);  // over the wall, far from the cat
  frames(1);
  shower->Spawncalcetin();
  frames(3);
  shower->spawnBubbles();
  EXPECT_FALSE(house::state().inarea);
  pointer(270, 650);  // on the cat
  frames(3);
  EXPECT_TRUE(house::state().inarea);
  EXPECT_TRUE(log().contains("entro"));
  shower->spawnBubbles();
  frames(1);
  GameObject* bubbles = engine.FindPath("Bubbles");
  ASSERT_EQ(bubbles->children().size(), 1u);
  shower->OpenWater();
  shower->OpenWater();
  EXPECT_TRUE(house::state().cleaning);
  const float clean0 = FeaturesController::bar(fc->Clean)->fillAmount;
  frames(100);
  EXPECT_NEAR(bubbles->child(0)->GetComponent<SpriteRenderer>()->color.a, 0.5f, 1e-4);
  EXPECT_NEAR(FeaturesController::bar(fc->Clean)->fillAmount - clean0, 100 * kDt * (0.2f - fc->ReducerClean), 1e-3);
  engine.FindPath("Rooms/Bathroom/ShowerHead/Water")->SetActive(true);
  fc->ChangeRoom(1);  // leave with the water running
  EXPECT_FALSE(house::state().cleaning);
  EXPECT_FALSE(engine.FindPath("Rooms/Bathroom/ShowerHead/Water")->activeSelf());
  frames(1);
  EXPECT_TRUE(bubbles->children().empty());
}

TEST_F(StoreTest, ASockLetGoOnTheCatHasLeftIt) {
  start();
  fc->ChangeRoom(-2);  // the bathroom
  auto* shower = engine.FindPath("Rooms/Bathroom")->GetComponent<pet::ShowerController>();
  pointer(270, 650);  // on the cat
  frames(1);
  shower->Spawncalcetin();
  frames(3);
  ASSERT_TRUE(house::state().inarea);
  shower->dropCalcetin();
  frames(1);
  EXPECT_FALSE(house::state().inarea);
  EXPECT_TRUE(log().contains("salio"));
  // The next sock, taken away from the cat, raises nothing where it is.
  pointer(500, 150);
  frames(1);
  shower->Spawncalcetin();
  shower->spawnBubbles();
  frames(1);
  EXPECT_TRUE(engine.FindPath("Bubbles")->children().empty());
}

TEST_F(StoreTest, StartOverAsksFirstThenOpensAFreshHouse) {
  start({{"money", 300}, {"food2", 3}, {"windowWidth", 600}});
  auto press = [this](const std::string& path) {
    GameObject* o = engine.FindPath(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    o->GetComponent<Button>()->Press();
    frames(2);
  };
  fc->ChangeRoom(1);  // the play room
  GameObject* dialog = engine.FindPath("StartOverDialog");
  press("PlayRoomUI/StartOver");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(settings->getInt("money"), 300) << "nothing goes before the player says so";
  press("StartOverDialog/Box/No");
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(settings->getInt("food2"), 3);

  press("PlayRoomUI/StartOver");
  press("StartOverDialog/Box/Yes");
  EXPECT_EQ(engine.sceneName(), "Main1");
  store = engine.FindPath("GameController")->GetComponent<StoreController>();
  EXPECT_EQ(house::state().money(), 0);
  EXPECT_EQ(store->foodCount[2], 0);
  EXPECT_EQ(engine.FindPath("HUD/Coins/Label")->GetComponent<Text>()->text, "0");
  EXPECT_FALSE(engine.FindPath("StartOverDialog")->activeSelf());
  EXPECT_EQ(settings->getInt("windowWidth"), 600) << "the window's place is the player's, not the cat's";
  StoreController::AddCoins(100);
  EXPECT_EQ(settings->getInt("money"), 100);
  // Paid in from outside the store, the balance shows at the next frame.
  frames(1);
  EXPECT_EQ(engine.FindPath("HUD/Coins/Label")->GetComponent<Text>()->text, "100");
}

TEST_F(StoreTest, EachDeathEndsOnAPictureKeepsItsPropsInTheKitchenAndLeadsOnToTheHouseAfterIt) {
  struct Case {
    int food;
    const char* endPicture;  // shown once the sequence is over
    const char* prop;        // a prop of the kitchen's, or none
    const char* loop;        // a sound that lasts, or none
    const char* catInMain2;  // what stands for the cat there
  };
  const Case cases[] = {
      {6, "Cat/Dead", nullptr, nullptr, "Cat"},
      {5, "Categories/KitchenThings/Explosion/Scorch", "Categories/KitchenThings/Hand", nullptr, "Cat"},
      {8, "Skeleton", "Categories/KitchenThings/DeadlyFlies", "Categories/KitchenThings/DeadlyFlies", "Skeleton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("food " + std::to_string(c.food));
    // The case before stored a dead cat, and start() would then open Main2; the wipe and the fresh
    // statics give the next death a living cat.
    settings->deleteAll();
    pet::testing::freshLaunch();
    // The key's temporary string lives until start() returns, and start() reads the pointer within
    // that call.
    start({{("food" + std::to_string(c.food)).c_str(), 1}});
    fc->ChangeRoom(-3);  // the kitchen
    releaseAt(c.food, {0, 0, 0});
    if (c.loop) {
      frames(1);
      EXPECT_TRUE(engine.FindPath(c.loop)->GetComponent<AudioSource>()->isPlaying());
    }
    GameObject* end = engine.FindPath(c.endPicture);
    // Polls for up to five seconds and stops on the first frame the picture is in view, so the
    // wait for the way on is counted from there whatever the length of the death.
    for (int i = 0; i < 60 * 5 && !end->activeInHierarchy(); ++i) frames(1);
    ASSERT_TRUE(end->activeInHierarchy());
    if (c.food == 6) {
      EXPECT_EQ(engine.FindPath("Cat")->GetComponent<SpriteRenderer>()->color.a, 0.f) << "the living cat is gone";
    }
    GameObject* wayOn = engine.FindPath("AfterDeath");
    frames(60);
    EXPECT_FALSE(wayOn->activeSelf()) << "the picture is seen a moment first";
    // 60 frames are too few and 91 enough, so the notice comes between one and about one and a
    // half seconds after the picture.
    frames(31);
    EXPECT_TRUE(wayOn->activeSelf());
    // Leaving the kitchen leaves the death's props and lasting sound there; the way on stays.
    fc->ChangeRoom(1);
    if (c.prop) {
      EXPECT_FALSE(engine.FindPath(c.prop)->activeInHierarchy());
    }
    if (c.loop) {
      EXPECT_FALSE(engine.FindPath(c.loop)->GetComponent<AudioSource>()->isPlaying());
    }
    // The notice hangs outside the kitchen, so a player who walks away can still go on.
    EXPECT_TRUE(wayOn->activeInHierarchy());
    engine.FindPath("AfterDeath/Notice/GoOn")->GetComponent<Button>()->Press();
    frames(2);
    ASSERT_EQ(engine.sceneName(), "Main2");
    EXPECT_TRUE(engine.FindPath(c.catInMain2)->activeSelf());
    if (std::string(c.catInMain2) == "Cat") {
      EXPECT_EQ(engine.FindPath("Cat")->GetComponent<SpriteRenderer>()->sprite, "cat_dead.svg");
    }
    fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
    fc->ChangeRoom(-3);
    EXPECT_TRUE(engine.FindPath("KitchenUI/Pantry/Slot7")->activeInHierarchy()) << "the revival food is at hand";
  }
}

TEST_F(StoreTest, EveryHouseControlHasAKey) {
  bounce::registerBounceComponents();  // the play room's key leads there
  start({{"food1", 1}, {"money", 50}});
  auto key = [this](const std::string& name, const std::string& held = "") {
    if (!held.empty()) eng::queueInput(engine, {InputEvent::Kind::KeyDown, 0, 0, held});
    eng::queueInput(engine, {InputEvent::Kind::KeyDown, 0, 0, name});
    frames(1);
    eng::queueInput(engine, {InputEvent::Kind::KeyUp, 0, 0, name});
    if (!held.empty()) eng::queueInput(engine, {InputEvent::Kind::KeyUp, 0, 0, held});
    frames(1);
  };
  auto shown = [this](const char* path) { return engine.FindPath(path)->activeInHierarchy(); };
  // The talking room: the microphone and the three voices.
  auto* repeater = engine.FindPath("SpeechRepeater")->GetComponent<Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater>();
  key("3");
  EXPECT_EQ(static_cast<int>(repeater->audioConfig.currentAudioMixerOutputType), 2);
  key("M");
  EXPECT_TRUE(shown("TalkRoomUI/MicOff"));
  key("M");
  EXPECT_TRUE(shown("TalkRoomUI/MicOn"));
  // Rooms both ways, by arrows or A and D.
  key("Right");
  EXPECT_EQ(fc->currentRoom, 4);
  key("A");
  key("Left");
  EXPECT_EQ(fc->currentRoom, 2);
  // The bedroom: Space sleeps, wakes, and sleeps again within the wake-up's second.
  key("Space");
  EXPECT_TRUE(house::state().sleeping);
  key("Space");
  key("Space");
  frames(120);
  EXPECT_TRUE(house::state().sleeping);
  key("Space");
  frames(61);
  EXPECT_FALSE(house::state().sleeping);
  // The bathroom: Space turns the water on and off.
  key("Left");
  ASSERT_EQ(fc->currentRoom, 1);
  auto* shower = engine.FindPath("Rooms/Bathroom")->GetComponent<pet::ShowerController>();
  key("Space");
  EXPECT_TRUE(shower->iswater);
  key("Space");
  EXPECT_FALSE(shower->iswater);
  // The kitchen: a number feeds that food, with Shift it buys one; +100 is C.
  key("Left");
  key("2");
  EXPECT_EQ(store->foodCount[1], 0) << "eaten";
  EXPECT_EQ(settings->getInt("food1"), 0);
  key("2", "Left Shift");
  EXPECT_EQ(store->foodCount[1], 1) << "bought";
  EXPECT_EQ(house::state().money(), 40);
  // C is the rewarded advert's control: the advert runs to its reward, is skipped, and pays.
  frames(60);  // its advert has loaded
  key("C");
  auto* ads = eng::adsdk::AdsService::of(engine);
  ASSERT_NE(ads, nullptr);
  ASSERT_NE(ads->showing(), nullptr);
  EXPECT_EQ(ads->showing()->kind, eng::adsdk::AdKind::Rewarded);
  frames(330);
  ads->closeShowing();
  frames(40);
  EXPECT_EQ(ads->showing(), nullptr);
  EXPECT_EQ(house::state().money(), 140);
  // The play room: R asks to start over; the dialog holds the room keys until N closes it.
  key("Left");
  ASSERT_EQ(fc->currentRoom, 4);
  key("R");
  EXPECT_TRUE(shown("StartOverDialog"));
  key("Right");
  key("Space");
  EXPECT_EQ(fc->currentRoom, 4);
  key("Escape");
  EXPECT_FALSE(shown("StartOverDialog"));
  EXPECT_FALSE(eng::input(engine).quitRequested()) << "the dialog took the Escape";
  key("Space");
  EXPECT_EQ(engine.sceneName(), "Bounce");
  // Escape leaves the bounce game from its menu (and pauses a run first).
  key("Escape");
  EXPECT_EQ(engine.sceneName(), "Main1");
  // In the house Escape asks first; Escape again (or No) stays, and Yes quits.
  fc = engine.FindPath("GameController")->GetComponent<pet::FeaturesController>();
  const int room = fc->currentRoom;
  key("Escape");
  EXPECT_TRUE(shown("QuitDialog"));
  key("Left");
  EXPECT_EQ(fc->currentRoom, room) << "the question holds the room keys";
  key("Escape");
  EXPECT_FALSE(shown("QuitDialog"));
  EXPECT_FALSE(eng::input(engine).quitRequested());
  key("Escape");
  key("Y");
  EXPECT_TRUE(eng::input(engine).quitRequested());
}
