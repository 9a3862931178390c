// Touch reactions, eyes and the sleep secret.
#include "pet/Reactions.h"

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/render/Camera.h"
#include "platform/tween/SimpleObjectAnimation.h"

namespace pet {

// Three small scene components. One starts its object's waypoint path on a press and turns the
// collider off, one aims an eye at the pointer each frame and shifts its pupil to match, and one
// counts how often it is enabled and fires an event on the third. They share no state with each
// other; only the counter reads and writes the stored settings, through the house state.
void AnimationOnTouch::OnMouseDown() {
  eng::log().info("touch");
  if (auto* a = gameObject().GetComponent<eng::SimpleObjectAnimation>()) a->Action();
  if (auto* c = gameObject().GetComponent<eng::Collider3D>()) c->setEnabled(false);
}

void EyeController::describe(eng::Describe<EyeController>& d) {
  d.field("distance", &EyeController::distance)
      .field("pupil", &EyeController::pupil)
      .field("reach", &EyeController::reach)
      .state("look", [](const EyeController& e) { return eng::FieldCodec<eng::Vec3>::write(e.look()); });
}

void EyeController::Awake() {
  if (auto* p = pupil.get()) pupilRest_ = p->transform.localPosition;
}

void EyeController::Update() {
  const eng::Camera* cam = eng::Camera::main();
  if (!cam) return;
  const eng::Ray ray = cam->ScreenPointToRay(eng::input(eng::engine()).pointer());
  transform().LookAt(ray.GetPoint(distance));
  if (auto* p = pupil.get()) {
    const eng::Vec3 f = look();
    // The offset starts from the rest position, not the current one, so it cannot build up over
    // frames. With `reach` 0.1 and a forward x of 0.6 the pupil sits 0.06 to the side.
    p->transform.localPosition = pupilRest_ + eng::Vec3(f.x, f.y, 0) * reach;
  }
}

void DormirSecret::describe(eng::Describe<DormirSecret>& d) {
  d.field("myevent", &DormirSecret::myevent)
      .state("count", [](const DormirSecret& s) { return eng::Json(s.count); });
}

void DormirSecret::OnEnable() {
  ++count;
  house::HouseState& h = house::state();
  if (count != maxcount || h.stored(house::keys::kSecret1) != 0) return;
  myevent.Invoke();
  h.store(house::keys::kSecret1, 1);
}

}  // namespace pet
