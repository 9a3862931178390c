// Sets the process up as a fresh launch of the game would find it: every component type known
// and an empty log. (The house's state belongs to each test's engine, which starts it afresh.)
#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "effects/EffectsComponents.h"
#include "house/HouseState.h"
#include "pet/PetComponents.h"
#include "ads/AdsComponents.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "platform/storage/Settings.h"
#include "voice/VoiceComponents.h"

namespace pet::testing {

inline void freshLaunch() {
  eng::registerEngineComponents();
  registerPetComponents();
  fx::registerEffectsComponents();
  ads::registerAdsComponents();
  voice::registerVoiceComponents();
  eng::log().clear();
}

/// A stored-settings file of the test's own in a fresh folder named after `prefix` and the
/// running test (removed first, so nothing an earlier run left is seen); `dir` is set to it.
inline std::unique_ptr<eng::Settings> openTestStore(const std::string& prefix, std::filesystem::path& dir) {
  dir = std::filesystem::temp_directory_path() /
        (prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::string error;
  auto settings = eng::Settings::open(*eng::prepareDataDir(dir.string(), error), error);
  EXPECT_NE(settings, nullptr) << error;
  return settings;
}

}  // namespace pet::testing

namespace testsupport {

/// Gives the current engine's house exactly `coins`, stored as a payment would store them.
inline void setCoins(int coins) {
  house::HouseState& h = house::state();
  h.AddCoins(coins - h.money());
}

}  // namespace testsupport
