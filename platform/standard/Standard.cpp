// The engine's component types and standard systems, gathered where every subsystem is known.
#include "platform/standard/Standard.h"

#include <algorithm>
#include <limits>

#include "platform/adcards/AdCards.h"
#include "platform/ads/Ads.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Microphone.h"
#include "platform/core/SceneLink.h"
#include "platform/core/StartEvent.h"
#include "platform/ui/KeyControl.h"
#include "platform/ui/Slider.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/video/VideoRecorder.h"
#include "platform/render/ScreenFade.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/storage/Settings.h"
#include "platform/tween/SimpleObjectAnimation.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"

namespace eng {

void registerEngineComponents() {
  auto& r = registry();
  r.add<Camera>("Camera");
  r.add<SpriteRenderer>("SpriteRenderer");
  r.add<ParticleSystem>("ParticleSystem");
  r.add<Material>("Material");
  r.add<Light>("Light");
  r.add<TrailRenderer>("TrailRenderer");
  r.add<Canvas>("Canvas");
  r.add<CanvasGroup>("CanvasGroup");
  r.add<RectTransform>("RectTransform");
  r.add<Image>("Image");
  r.add<Text>("Text");
  r.add<Button>("Button");
  r.add<PointerEvents>("PointerEvents");
  r.add<TouchText>("TouchText");
  r.add<KeyControl>("KeyControl");
  r.add<Slider>("Slider");
  r.add<SceneLink>("SceneLink");
  r.add<StartEvent>("StartEvent");
  r.add<ShownEvents>("ShownEvents");
  r.add<ScreenFade>("ScreenFade");
  registerPhysics3DComponents();
  registerPhysics2DComponents();
  r.add<Animator>("Animator");
  r.add<SimpleObjectAnimation>("SimpleObjectAnimation");
  registerAudioComponents();
}

namespace {

/// The real seconds of each frame reach the capture backend, so a file microphone keeps pace.
class MicrophoneSystem : public System {
 public:
  void input(Engine& e) override { Microphone::pump(e.clock().unscaledDeltaTime); }
};

/// How far along the ray the camera's far plane lies: presses reach no further than it draws.
float reachOf(const Camera& cam, const Ray& ray) {
  // The camera looks along its local +Z. The far plane is perpendicular to this direction, so
  // distances to it are measured along it.
  const Vec3 forward = glm::normalize(cam.transform().rotation() * Vec3(0, 0, 1));
  const float along = glm::dot(ray.direction, forward);
  // Depth still to go from the ray's origin, which need not be the camera's position. With the far
  // plane at 100, an origin 1 ahead of the camera and along = 0.5, depth is 99 and the reach 99 /
  // 0.5 = 198.
  const float depth = cam.farClipPlane - glm::dot(ray.origin - cam.transform().position(), forward);
  // A ray parallel to the far plane or pointing away from it never meets it, so it has no limit;
  // the negated test also catches NaN and keeps zero out of the division.
  if (!(along > 0)) return std::numeric_limits<float>::infinity();
  // An origin already past the far plane gives a negative depth, which becomes a reach of 0.
  return std::max(0.f, depth / along);
}

// Pairs the ray through a pixel with its greatest distance. Empty when there is no main camera or
// the pixel lies outside its viewport, as on letterbox bands.
std::optional<std::pair<Ray, float>> mainCameraRay(Vec2 pixel) {
  const Camera* cam = Camera::main();
  if (!cam || !cam->pixelRect().contains(pixel)) return std::nullopt;
  const Ray ray = cam->ScreenPointToRay(pixel);
  return std::make_pair(ray, reachOf(*cam, ray));
}

}  // namespace

void installStandardSystems(Engine& e) {
  // An input system installed beforehand is kept. The systems below are added without such a
  // check, so call this once per engine.
  if (!e.system<InputSystem>()) e.addSystem<InputSystem>();
  // Advert notifications arrive at the frame's start; an advert on screen takes the frame's presses.
  e.addSystem<adsdk::AdsService>();
  e.addSystem<adsdk::AdCardSystem>();
  e.addSystem<MicrophoneSystem>();
  e.addSystem<UiPressSystem>();
  // The first callback turns a pixel into a world ray and its reach; the second tells whether a UI
  // button lies there.
  e.addSystem<Presses3DSystem>(mainCameraRay, [](Vec2 pixel) { return ui::buttonAt(pixel) != nullptr; });
  e.addSystem<Triggers3DSystem>();
  e.addSystem<Physics2DSystem>();
  e.addSystem<VisibilitySystem>();
  e.addSystem<TweenSystem>();
  e.addSystem<SettingsCommitSystem>();
  e.addSystem<VideoRecorder>();
}

// Takes the centre of the object's UI rectangle if it has one, otherwise projects its world
// position through the main camera.
Vec2 screenPositionOf(const GameObject* o) {
  Rect r;
  // The rectangle is read only when both calls succeed; an object on a canvas whose rectangle
  // cannot be had falls through to the camera.
  if (ui::canvasOf(o) && ui::rectOf(o, r)) return r.center();
  if (Camera* cam = Camera::main()) {
    const Vec3 p = cam->WorldToScreenPoint(o->transform.position());
    // Depth is dropped, so a point behind the camera still yields a position.
    return {p.x, p.y};
  }
  return {0, 0};
}

}  // namespace eng
