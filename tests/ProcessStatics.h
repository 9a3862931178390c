// The game's process-wide state (the house's flags and coin balance, the talking room's
// singletons) back at the values a fresh launch finds. Every test that starts a game scene
// calls this first, so no test sees what an earlier one left behind.
#pragma once

#include "ads/Placements.h"
#include "bounce/AudioManager.h"
#include "bounce/GameManager.h"
#include "pet/Bathroom.h"
#include "pet/FeaturesController.h"
#include "pet/StoreController.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/ServiceLocator.h"

namespace testsupport {

inline void resetProcessStatics() {
  using pet::FeaturesController;
  FeaturesController::sleeping = FeaturesController::isplaying = FeaturesController::cleaning = false;
  FeaturesController::readytohear = false;
  FeaturesController::sleepValue = FeaturesController::foodValue = FeaturesController::cleanValue = 0;
  pet::Calcetin::inarea = false;
  pet::StoreController::money = 0;
  ads::AdmobManager::instance = nullptr;
  ads::AdmobManager::testads = false;
  ads::ShowInterstitialOnInit::TIMES = 0;
  bounce::GameManager::gamended = false;
  bounce::GameManager::Instance = nullptr;
  bounce::AudioManager::Instance = nullptr;
  Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater::ResetInstance();
  Brackwell::Plugins::Core::ServiceLocator::Reset();
}

}  // namespace testsupport
