// Sock, bubbles, water.
#include "pet/Bathroom.h"

#include "house/HouseState.h"
#include "pet/Carry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace pet {

// Washing has three parts. ShowerController carries the sock at the pointer, raises bubbles and
// turns the water on and off, while Calcetin's triggers keep the shared inarea flag that
// spawnBubbles asks for. Running water sets the shared cleaning flag, and
// FeaturesController::Update fills the clean meter while it is set. Shower keeps its own On switch
// and reads nothing from the other two.
void ShowerController::describe(eng::Describe<ShowerController>& d) {
  d.field("calcetin", &ShowerController::calcetin)
      .field("bubblesParent", &ShowerController::bubblesParent)
      .field("bubble", &ShowerController::bubble)
      .field("water", &ShowerController::water)
      .field("WaterButton", &ShowerController::WaterButton)
      .field("CutWatterButton", &ShowerController::CutWatterButton)
      .state("iswater", &ShowerController::iswater)
      .state("currentobj", &ShowerController::currentobj)
      .state("fingerPos", &ShowerController::fingerPos_)
      .op("Spawncalcetin", &ShowerController::Spawncalcetin)
      .op("dropCalcetin", &ShowerController::dropCalcetin)
      .op("spawnBubbles", &ShowerController::spawnBubbles)
      .op("OpenWater", &ShowerController::OpenWater)
      .op("CutWater", &ShowerController::CutWater);
}

void ShowerController::OnEnable() {
  if (auto* b = WaterButton.get()) b->SetActive(true);
  if (auto* b = CutWatterButton.get()) b->SetActive(false);
}

// CutWater runs here so that the shared cleaning flag does not stay set after the controller is
// disabled and go on filling the clean meter.
void ShowerController::OnDisable() {
  CutWater();
  if (auto* w = water.get()) w->SetActive(false);
}

void ShowerController::Update() {
  // Without a main camera fingerPos_ keeps its last value.
  if (eng::Camera* cam = eng::Camera::main())
    fingerPos_ = cam->ScreenPointToRay(carriedPoint()).GetPoint(kFingerDistance);
  if (auto* sock = currentobj.get()) sock->transform.setPosition(fingerPos_);
  // The fade counts frames, not seconds: a bubble at alpha 1 is used up after 200 frames of 0.005.
  // It stays as an object until CutWater destroys it.
  if (iswater)
    if (auto* parent = bubblesParent.get())
      for (eng::GameObject* b : parent->children())
        if (auto* s = b->GetComponentInChildren<eng::SpriteRenderer>()) s->color.a -= kBubbleFadePerFrame;
}

void ShowerController::Spawncalcetin() {
  eng::GameObject* sock = eng::engine().Instantiate(calcetin, fingerPos_);
  if (!sock) return;
  sock->SetActive(true);
  currentobj = sock;
}

void ShowerController::dropCalcetin() {
  if (auto* sock = currentobj.get()) eng::engine().Destroy(sock);
}

void ShowerController::spawnBubbles() {
  if (!house::state().inarea) return;
  eng::GameObject* b = eng::engine().Instantiate(bubble, fingerPos_);
  // Update fades and CutWater destroys only the children of bubblesParent, so a bubble has to hang
  // there.
  if (b && bubblesParent) b->SetParent(bubblesParent.get(), true);
}

void ShowerController::OpenWater() {
  house::HouseState& h = house::state();
  // Pressing again during a wash keeps the first reading: opened at 0.3 and again at 0.5, the rise
  // still counts from 0.3.
  if (!iswater) washFrom_ = h.meters.clean;
  iswater = true;
  h.cleaning = true;
}

void ShowerController::CutWater() {
  house::HouseState& h = house::state();
  // A wash that really cleaned the cat is worth something; a splash is not.
  if (iswater && h.meters.clean - washFrom_ >= house::progress::kWashRise) h.earnExperience(house::progress::kWash);
  // Cleared after the experience check, which reads it; a second call, such as the one from
  // OnDisable, then pays nothing.
  iswater = false;
  h.cleaning = false;
  if (auto* parent = bubblesParent.get())
    for (eng::GameObject* b : parent->children()) eng::engine().Destroy(b);
}

void Calcetin::describe(eng::Describe<Calcetin>& d) { d.staticField("inarea", house::shown(&house::HouseState::inarea)); }

void Calcetin::OnTriggerEnter(eng::Component* other) {
  if (!other || other->gameObject().tag != "cat") return;
  house::state().inarea = true;
  eng::log().info("entro");
}

void Calcetin::OnTriggerExit(eng::Component* other) {
  if (!other || other->gameObject().tag != "cat") return;
  eng::log().info("salio");
  house::state().inarea = false;
}

void Shower::Update() {
  if (eng::input(eng::engine()).keyDown("Space")) On = !On;
  eng::ParticleSystem* fx = effect.get();
  eng::AudioSource* sound = aud.get();
  if (auto* a = anim_.get()) a->SetBool("ShowerOn", On);
  if (On) {
    // Comparing with the spray's own state makes Play and Stop follow a change of On, so the sound
    // is not restarted every frame.
    if (fx && !fx->isEmitting()) {
      fx->Play();
      if (sound) sound->Play();
    }
  } else if (fx && fx->isEmitting()) {
    fx->Stop();
    if (sound) sound->Stop();
  }
}

}  // namespace pet
