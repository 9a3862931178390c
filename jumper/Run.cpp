// The darkness, the menu, the camera, the picture's shape and the overlays of a jumper run.
#include "jumper/Run.h"

#include <algorithm>
#include <cmath>

#include "jumper/DataPersistence.h"
#include "jumper/Player.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"

namespace jumper {

namespace {
/// `p` with its coordinate along the direction of play set to `value`.
template <class Rules>
eng::Vec3 withAlong(eng::Vec3 p, float value) {
  // The vector comes in by value, so the caller's copy is untouched and the other two coordinates
  // pass through.
  p[Rules::kAxis] = value;
  return p;
}
/// "Any key or press" for leaving the menu or restarting: a press on one of the screen's
/// controls belongs to that control, and Escape is the way out, not a start.
bool startPressed() {
  const eng::Input& in = eng::input(eng::engine());
  // A press that lands on a control falls through to the keys instead of returning false, so a key
  // down in the same frame still counts as a start.
  if (in.pointerPressedThisFrame() && !eng::ui::pressTargetAt(in.pointer())) return true;
  for (const std::string& k : in.keysDown())
    if (k != "Escape") return true;
  return false;
}
}  // namespace

// --- Darkness --------------------------------------------------------------------------------

template <class Rules>
void DarknessOf<Rules>::describe(eng::Describe<DarknessOf>& d) {
  d.field("movementSpeed", &DarknessOf::movementSpeed)
      .field("player", &DarknessOf::player)
      .field("gameOverHandler", &DarknessOf::gameOverHandler)
      .field("canMove", &DarknessOf::canMove)
      .state("deathHappened", &DarknessOf::_deathHappened)
      .op("OnDeath", &DarknessOf::OnDeath);
}

template <class Rules>
void DarknessOf<Rules>::Start() {
  if (auto* r = gameObject().template GetComponent<eng::SpriteRenderer>()) {
    // The opacity goes on the material's colour where there is a material, and on the sprite's own
    // colour otherwise.
    if (eng::Material* m = r->material.get()) m->color.a = 0.9f;
    else r->color.a = 0.9f;
  }
}

// The player reference doubles as the death signal: while it resolves, it sets the speed, and once
// it is empty the run is handed over. The speed is kept in a field, so after the cat is gone the
// darkness moves on at the last value worked out.
template <class Rules>
void DarknessOf<Rules>::LateUpdate() {
  if (eng::GameObject* p = player.get()) {
    const float at = along<Rules>(p->transform.position());
    // With a base speed of 1 and the cat at 50, this gives 1 + 50 * 0.008 = 1.4 units per second.
    _currentMovement = movementSpeed + at * kSpeedPerUnit;
    // This latches: the darkness wakes once the cat is beyond 10 when running or 5 when climbing,
    // and keeps coming if the cat turns back.
    if (at > Rules::kDarknessStartsPast) canMove = true;
  } else if (!_deathHappened) {
    OnDeath();
  }
  if (canMove) {
    const eng::Vec3 here = transform().position();
    transform().setPosition(withAlong<Rules>(here, along<Rules>(here) + _currentMovement * eng::deltaTime()));
  }
}

template <class Rules>
void DarknessOf<Rules>::OnDeath() {
  // Set before the handler is called and whether or not there is one, so LateUpdate hands the run
  // over a single time.
  _deathHappened = true;
  // The field holds a plain component, so the cast asks whether it is also a RunEnd. An empty
  // reference or another kind of component gives null and nothing is called.
  if (auto* end = dynamic_cast<RunEnd*>(gameOverHandler.get())) end->OnGameOver();
}

// --- FollowTarget ----------------------------------------------------------------------------

template <class Rules>
void FollowTargetOf<Rules>::describe(eng::Describe<FollowTargetOf>& d) {
  // Each variant reads its numbers under the name of its own axis, so scene data for the running
  // camera says xMargin and for the climbing one yMargin.
  const bool running = Rules::kAxis == 0;
  d.field("target", &FollowTargetOf::target)
      .field(running ? "xSmoothing" : "ySmoothing", &FollowTargetOf::smoothing)
      .field(running ? "xMargin" : "yMargin", &FollowTargetOf::margin)
      .op("Disable", &FollowTargetOf::Disable);
}

template <class Rules>
bool FollowTargetOf<Rules>::CheckMargin(float own, float goal) const {
  // A distance exactly equal to the margin still counts as within it.
  return std::abs(own - goal) > margin;
}

template <class Rules>
void FollowTargetOf<Rules>::LateUpdate() {
  eng::GameObject* t = target.get();
  // Without a target, or once disabled, the camera is left exactly where it is, pinned axis
  // included.
  if (!t || _disabled) return;
  const eng::Vec3 here = transform().position();
  float at = along<Rules>(here);
  const float goal = along<Rules>(t->transform.position());
  // Covers a share of the remaining distance each frame: from 0 towards 10 with smoothing 2 and a
  // frame of 0.1 s, the share is 0.2 and the camera goes to 2. The clamp makes a long frame land
  // on the goal instead of shooting past it.
  if (CheckMargin(at, goal)) at += (goal - at) * std::clamp(smoothing * eng::deltaTime(), 0.f, 1.f);
  eng::Vec3 p = withAlong<Rules>(here, at);
  // With the axis being 0 or 1, 1 - kAxis is the other of x and y: running pins y and climbing
  // pins x. It is written even when the margin holds the camera still along the play.
  p[1 - Rules::kAxis] = kPinned;
  transform().setPosition(p);
}

// --- MainMenu --------------------------------------------------------------------------------

template <class Rules>
void MainMenuOf<Rules>::describe(eng::Describe<MainMenuOf>& d) {
  d.field("backgroundAudio", &MainMenuOf::backgroundAudio)
      .field("cameraFollow", &MainMenuOf::cameraFollow)
      .field("darkness", &MainMenuOf::darkness)
      .sequence("LoadGame", &MainMenuOf::LoadGame);
}

template <class Rules>
void MainMenuOf<Rules>::validate(const eng::ReadContext& ctx) const {
  eng::checkAssetField(ctx, "backgroundAudio", "sounds", backgroundAudio);
}

template <class Rules>
void MainMenuOf<Rules>::Start() {
  _audio = gameObject().template GetComponent<eng::AudioSource>();
  eng::AudioSource* a = _audio.get();
  // With no audio source or no clip named, the menu stays silent.
  if (!a || backgroundAudio.empty()) return;
  a->clip = backgroundAudio;
  a->loop = true;
  a->Play();
}

template <class Rules>
void MainMenuOf<Rules>::Update() {
  if (!startPressed()) return;
  // Only the base speed is tripled; the part that grows with distance is added afterwards in the
  // darkness's LateUpdate. With base 1 and its target at 10, the speed goes from 1.08 to 3.08.
  if (auto* d = darkness.get()) d->movementSpeed *= 3;
  if (auto* f = cameraFollow.get()) f->Disable();
  // The name must match the sequence registered in describe.
  StartCoroutine("LoadGame");
}

template <class Rules>
eng::Sequence MainMenuOf<Rules>::LoadGame() {
  co_await eng::WaitForSeconds(kLeaveAfter);
  eng::engine().LoadScene(Rules::kGameScene);
}

// --- FixedRatio, UIFlash, FadeIn ---------------------------------------------------------------

void FixedRatio::describe(eng::Describe<FixedRatio>& d) {
  d.field("ratioX", &FixedRatio::ratioX).field("ratioY", &FixedRatio::ratioY);
}

void FixedRatio::Start() {
  if (eng::Camera* main = eng::Camera::main()) main->orthographicSize = 10;
  auto* cam = gameObject().template GetComponent<eng::Camera>();
  const eng::Vec2 screen = eng::engine().screenSize();
  // Both values are divisors below, so a zero or negative one leaves the camera's rectangle as it
  // was.
  if (!cam || !(ratioY > 0) || !(screen.y > 0)) return;
  // The screen's shape over the wanted one: below 1 the screen is too narrow, above 1 too wide.
  const float scale = (screen.x / screen.y) / (ratioX / ratioY);
  // For 9:16 on a 1080 by 2400 screen, scale is 0.45 / 0.5625 = 0.8: full width, 0.8 of the
  // height, starting at 0.1. On 1920 by 1080 it is about 3.16, so the other branch takes about
  // 0.316 of the width, centred.
  if (scale < 1) cam->rect = {0, (1 - scale) * 0.5f, 1, scale};
  else cam->rect = {(1 - 1 / scale) * 0.5f, 0, 1 / scale, 1};
}

void UIFlash::describe(eng::Describe<UIFlash>& d) {
  d.field("isMenu", &UIFlash::isMenu).field("gameOver", &UIFlash::gameOver).op("GameOverUIFlash", &UIFlash::GameOverUIFlash);
}

void UIFlash::Start() {
  _texture = gameObject().template GetComponent<eng::Image>();
  if (eng::Image* i = _texture.get()) i->color.a = 0.5f;
}

void UIFlash::Update() {
  eng::Image* image = _texture.get();
  if (!image) return;
  const float dt = eng::deltaTime();
  const float a = image->color.a;
  if (isMenu) {
    // From the starting 0.5 at half a unit per second, this settles after about 0.3 s.
    if (a > 0.35f) image->color.a = a - 0.5f * dt;
  } else if (!gameOver) {
    if (a > 0) image->color.a = a - 0.5f * dt;
    // Reads the opacity just lowered, so the image is switched off in the very frame it reaches
    // zero. The next line switches it back on if its opacity is raised again.
    if (image->color.a <= 0 && image->enabled()) image->setEnabled(false);
    if (image->color.a > 0 && !image->enabled()) image->setEnabled(true);
  } else if (a <= 0.35f) {
    // Dims at one unit per second, so it takes about 0.35 s from clear; the last step may end
    // slightly above 0.35.
    image->color.a = a + dt;
  }
}

// By the end of a run Update has usually disabled the cleared image, and its game-over branch does
// not enable it, so that has to happen here. Starting from zero makes the dimming begin from a
// clear screen.
void UIFlash::GameOverUIFlash() {
  if (eng::Image* image = _texture.get()) {
    image->color.a = 0;
    image->setEnabled(true);
  }
  gameOver = true;
}

void FadeIn::Update() {
  // The element's opacity: its group's, or its own image's.
  if (auto* g = gameObject().template GetComponent<eng::CanvasGroup>()) {
    // The clamp ends the fade at exactly zero, after which the test skips the element.
    if (g->alpha > 0) g->alpha = std::max(0.f, g->alpha - eng::deltaTime());
  } else if (auto* i = gameObject().template GetComponent<eng::Image>(); i && i->color.a > 0) {
    i->color.a = std::max(0.f, i->color.a - eng::deltaTime());
  }
}

// --- GameOver and HighScore -------------------------------------------------------------------

namespace {
/// The score keeper of the same variant.
template <class Rules>
struct ScoresFor;
// The primary template has no body, so a new variant without its own specialization here fails to
// compile.
template <>
struct ScoresFor<RunningRules> {
  using type = Hoplark::Horizontal::DataPersistence;
};
template <>
struct ScoresFor<ClimbingRules> {
  using type = Hoplark::Verical::DataPersistence;
};
}  // namespace

template <class Rules>
void GameOverOf<Rules>::describe(eng::Describe<GameOverOf>& d) {
  d.field("uiFlash", &GameOverOf::uiFlash)
      .field("score", &GameOverOf::score)
      .field("gameOverUI", &GameOverOf::gameOverUI)
      .field("controls", &GameOverOf::controls)
      .field("finalScore", &GameOverOf::finalScore)
      .field("bestScore", &GameOverOf::bestScore)
      .field("player", &GameOverOf::player)
      .field("caughtTitle", &GameOverOf::caughtTitle)
      .field("fellTitle", &GameOverOf::fellTitle)
      .field("newBest", &GameOverOf::newBest)
      .state("gameOver", &GameOverOf::_gameOver)
      .state("fell", &GameOverOf::_fell)
      .state("newBestShown", &GameOverOf::_newBest)
      .op("OnGameOver", &GameOverOf::OnGameOver);
  // The climbing variant has no such operation, as its restart is read from any press in Update.
  if constexpr (!Rules::kRestartByAnyPress) d.op("restartGame", &GameOverOf::restartGame);
}

template <class Rules>
void GameOverOf<Rules>::show(const std::vector<eng::Weak<eng::GameObject>>& list, bool shown) {
  for (const auto& w : list)
    if (eng::GameObject* o = w.get()) o->SetActive(shown);
}

template <class Rules>
void GameOverOf<Rules>::Awake() {
  // Sets the state of a run in progress whatever the scene was saved with. The caught title is
  // left alone here, since OnGameOver decides between the two.
  show(controls, true);
  show(gameOverUI, false);
  for (const auto* o : {&newBest, &fellTitle})
    if (eng::GameObject* g = o->get()) g->SetActive(false);
}

template <class Rules>
void GameOverOf<Rules>::OnGameOver() {
  _gameOver = true;
  if (UIFlash* f = uiFlash.get()) f->GameOverUIFlash();
  auto* scores = ScoresFor<Rules>::type::instance();
  ScoreOf<Rules>* s = score.get();
  if (scores && s) {
    // A new best is one the keeper took: it may know a better one on file than it had loaded.
    const int before = scores->Score();
    // The earlier best has to be read before this call, as saving may change what Score() returns.
    scores->Save(s->currentScore());
    // With 30 before and a run of 35, it is a new best if Score() now gives 35, but not if it
    // gives 40. Equalling the old 30 does not count.
    _newBest = s->currentScore() > before && scores->Score() == s->currentScore();
  }
  if (eng::Text* t = finalScore.get()) t->text = std::to_string(s ? s->currentScore() : 0);
  if (eng::Text* t = bestScore.get(); t && scores) t->text = std::to_string(scores->Score());
  // The caught title is switched only when there is a fall title to stand in for it, so a card
  // with a single title keeps it after either ending.
  if (eng::GameObject* o = fellTitle.get()) {
    o->SetActive(_fell);
    if (eng::GameObject* c = caughtTitle.get()) c->SetActive(!_fell);
  }
  if (eng::GameObject* o = newBest.get()) o->SetActive(_newBest);
  show(gameOverUI, true);
  show(controls, false);
}

template <class Rules>
void GameOverOf<Rules>::restartGame() {
  if (_gameOver) eng::engine().LoadScene(kRestartScene);
}

template <class Rules>
void GameOverOf<Rules>::Update() {
  // The cat is gone by the time the dark hands the run over: what ended it is read while it lives.
  if (const PlayerOf<Rules>* p = player.get(); p && p->dead()) _fell = p->fell();
  // Compiled in for the climbing variant alone; the running one goes through restartGame.
  if constexpr (Rules::kRestartByAnyPress)
    if (_gameOver && startPressed()) eng::engine().LoadScene(Rules::kGameScene);
}

template <class Rules>
void HighScoreOf<Rules>::Start() {
  auto* label = gameObject().template GetComponent<eng::Text>();
  auto* scores = ScoresFor<Rules>::type::instance();
  if (!scores) return;
  // Loading comes before the score is read for the label, and happens even when there is no label.
  scores->Load();
  if (label) label->text = HIGHSCORE_PRE_TEXT + std::to_string(scores->Score());
}

// The member bodies live in this source file, so these instantiations are what other files link
// against. A new variant needs its own set.
template class GameOverOf<RunningRules>;
template class GameOverOf<ClimbingRules>;
template class HighScoreOf<RunningRules>;
template class HighScoreOf<ClimbingRules>;
template class DarknessOf<RunningRules>;
template class DarknessOf<ClimbingRules>;
template class FollowTargetOf<RunningRules>;
template class FollowTargetOf<ClimbingRules>;
template class MainMenuOf<RunningRules>;
template class MainMenuOf<ClimbingRules>;

// --- RunPause --------------------------------------------------------------------------------

void RunPause::describe(eng::Describe<RunPause>& d) {
  d.field("pauseUI", &RunPause::pauseUI)
      .field("controls", &RunPause::controls)
      .state("paused", &RunPause::_paused)
      .op("Pause", &RunPause::Pause)
      .op("Resume", &RunPause::Resume);
}

void RunPause::Pause() {
  // A repeated call changes nothing, and Resume has the matching guard.
  if (_paused) return;
  _paused = true;
  eng::engine().clock().timeScale = 0;
  for (const auto& c : controls)
    if (eng::GameObject* o = c.get()) o->SetActive(false);
  if (eng::GameObject* o = pauseUI.get()) o->SetActive(true);
}

void RunPause::Resume() {
  if (!_paused) return;
  _paused = false;
  // Time returns to the normal rate of 1, not to whatever rate was set before the pause.
  eng::engine().clock().timeScale = 1;
  if (eng::GameObject* o = pauseUI.get()) o->SetActive(false);
  for (const auto& c : controls)
    if (eng::GameObject* o = c.get()) o->SetActive(true);
}

void RunPause::OnDestroy() {
  // The clock belongs to the engine, not the scene, so a scale of 0 would carry over into the next
  // one. When not paused, the scale is left as it stands.
  if (_paused) eng::engine().clock().timeScale = 1;
}

void registerRunComponents() {
  auto& r = eng::registry();
  // The strings are the names components are looked up by, so their spelling, Verical included,
  // has to agree with the data that uses them. The last four types do not depend on the variant
  // and are registered once, without a prefix.
  r.add<DarknessOf<RunningRules>>("Hoplark.Horizontal.Darkness");
  r.add<FollowTargetOf<RunningRules>>("Hoplark.Horizontal.FollowTarget");
  r.add<MainMenuOf<RunningRules>>("Hoplark.Horizontal.MainMenu");
  r.add<DarknessOf<ClimbingRules>>("Hoplark.Verical.Darkness");
  r.add<FollowTargetOf<ClimbingRules>>("Hoplark.Verical.FollowTarget");
  r.add<MainMenuOf<ClimbingRules>>("Hoplark.Verical.MainMenu");
  r.add<GameOverOf<RunningRules>>("Hoplark.Horizontal.GameOver");
  r.add<HighScoreOf<RunningRules>>("Hoplark.Horizontal.HighScore");
  r.add<GameOverOf<ClimbingRules>>("Hoplark.Verical.GameOver");
  r.add<HighScoreOf<ClimbingRules>>("Hoplark.Verical.HighScore");
  r.add<FixedRatio>("FixedRatio");
  r.add<UIFlash>("UIFlash");
  r.add<FadeIn>("FadeIn");
  r.add<RunPause>("RunPause");
}

}  // namespace jumper
