// The jumper's cat, its head and its score.
#include "jumper/Player.h"

#include <algorithm>
#include <cmath>

#include "house/HouseState.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/Haptics.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"
#include "jumper/Platforms.h"

namespace jumper {


/// The platform type of the same variant as the cat.
template <class Rules>
struct PlatformFor;
// The general template has no body, so a new set of rules does not compile in FixedUpdate until it
// names its platform type here.
template <>
struct PlatformFor<RunningRules> {
  using type = Hoplark::Horizontal::Platform;
};
template <>
struct PlatformFor<ClimbingRules> {
  using type = Hoplark::Verical::Platform;
};

// --- Score -----------------------------------------------------------------------------------

template <class Rules>
void ScoreOf<Rules>::describe(eng::Describe<ScoreOf>& d) {
  d.state("currentScore", &ScoreOf::_currentScore)
      .op("SetScore", &ScoreOf::SetScore)
      .op("IncrementScore", &ScoreOf::IncrementScore)
      .op("UpdateUI", &ScoreOf::UpdateUI);
}

template <class Rules>
void ScoreOf<Rules>::Awake() {
  // Held weakly: without a text component the score still counts, and UpdateUI simply shows
  // nothing.
  _text = gameObject().template GetComponent<eng::Text>();
}

template <class Rules>
void ScoreOf<Rules>::SetScore(int score) {
  // Any value is accepted here, lower ones included. That the score does not fall during a run is
  // ensured by the comparison in PlayerOf::Update.
  _currentScore = score;
  UpdateUI();
}

template <class Rules>
void ScoreOf<Rules>::IncrementScore(int amount) {
  _currentScore += amount;
  UpdateUI();
}

template <class Rules>
void ScoreOf<Rules>::UpdateUI() {
  if (eng::Text* t = _text.get()) t->text = std::to_string(_currentScore);
}

// --- Player ----------------------------------------------------------------------------------

template <class Rules>
void PlayerOf<Rules>::describe(eng::Describe<PlayerOf>& d) {
  d.field("maxSpeed", &PlayerOf::maxSpeed)
      .field("jumpForce", &PlayerOf::jumpForce)
      .field("groundCheck", &PlayerOf::groundCheck)
      .field("groundMask", &PlayerOf::groundMask)
      .field("jumpClips", &PlayerOf::jumpClips)
      .field("walkClips", &PlayerOf::walkClips)
      .field("audioOnDeath", &PlayerOf::audioOnDeath)
      .field("groundScale", &PlayerOf::groundScale)
      .field("jumpingScale", &PlayerOf::jumpingScale)
      .field("explosionParticleContainer", &PlayerOf::explosionParticleContainer)
      .field("landParticle", &PlayerOf::landParticle)
      .field("score", &PlayerOf::score)
      .field("playerSpriteContainer", &PlayerOf::playerSpriteContainer);
  // Coins is described only for the variant that pays them; OnDeath tests the same rule before it
  // uses the text.
  if constexpr (Rules::kPaysCoins) d.field("Coins", &PlayerOf::Coins);
  // The sequence names below are the strings that Jump and OnDeath pass to StartCoroutine, so they
  // have to change together.
  d.state("isGrounded", &PlayerOf::_isGrounded)
      .state("canDoubleJump", &PlayerOf::_canDoubleJump)
      .state("dead", &PlayerOf::_dead)
      .state("fell", &PlayerOf::_fell)
      .op("MoveLeft", &PlayerOf::MoveLeft)
      .op("MoveRight", &PlayerOf::MoveRight)
      .op("StopMovingLeft", &PlayerOf::StopMovingLeft)
      .op("StopMovingRight", &PlayerOf::StopMovingRight)
      .op("Jump", &PlayerOf::Jump)
      .op("OnDeath", &PlayerOf::OnDeath)
      .sequence("JumpAnimation", &PlayerOf::JumpAnimation)
      .sequence("Destroy", &PlayerOf::Destroy);
}

template <class Rules>
void PlayerOf<Rules>::validate(const eng::ReadContext& ctx) const {
  for (const auto* list : {&jumpClips, &walkClips, &audioOnDeath})
    for (const std::string& clip : *list) eng::checkAssetField(ctx, "clips", "sounds", clip);
}

template <class Rules>
void PlayerOf<Rules>::Start() {
  _rigidbody = gameObject().template GetComponent<eng::Rigidbody2D>();
  _audio = gameObject().template GetComponent<eng::AudioSource>();
  // This flag lives in the shared house state, outside this component, and is not cleared here.
  if constexpr (Rules::kMarksPlaying) house::state().isplaying = true;
}

template <class Rules>
void PlayerOf<Rules>::stopHorizontal() {
  // Only the sideways speed is cleared, so a jump or a fall goes on undisturbed.
  if (eng::Rigidbody2D* rb = _rigidbody.get()) rb->velocity.x = 0;
}

template <class Rules>
void PlayerOf<Rules>::StopMovingLeft() {
  // If the right flag is still set, the stop does not last: the next FixedUpdate sets the speed to
  // the right again.
  _moveLeft = false;
  stopHorizontal();
}

template <class Rules>
void PlayerOf<Rules>::StopMovingRight() {
  _moveRight = false;
  stopHorizontal();
}

template <class Rules>
void PlayerOf<Rules>::Update() {
  const eng::Input& in = eng::input(eng::engine());
  // While the run is paused a key let go still stops the cat, but nothing starts it. A key let
  // go stops the run only when no key for that way is still held: one let go and pressed again
  // within a frame, or the other of the pair held on, keeps the cat running.
  const bool running = eng::engine().clock().timeScale > 0;
  if (running && (in.keyDown("A") || in.keyDown("Left"))) _moveLeft = true;
  if ((in.keyUp("A") || in.keyUp("Left")) && !in.key("A") && !in.key("Left")) StopMovingLeft();
  if (running && (in.keyDown("D") || in.keyDown("Right"))) _moveRight = true;
  if ((in.keyUp("D") || in.keyUp("Right")) && !in.key("D") && !in.key("Right")) StopMovingRight();
  if (running && in.buttonDown("Jump")) Jump();
  ScoreOf<Rules>* s = score.get();
  // Caught, the cat is paid for its score: what the body still travels before it is gone
  // does not count.
  if (!s || _dead || (!Rules::kScoresInTheAir && !_isGrounded)) return;
  // The furthest whole unit reached beyond the start line; it never goes down.
  const int d = static_cast<int>(std::floor(along<Rules>(transform().position()))) - Rules::kScoreFrom;
  // The position is floored before the start line is subtracted: at 12.7 with a start line of 3
  // the score is 9. A plain cast would round towards zero and turn -0.5 into 0 instead of -1.
  if (d >= 0 && d > s->currentScore()) s->SetScore(d);
}

template <class Rules>
void PlayerOf<Rules>::playOneOf(const std::vector<std::string>& clips) {
  eng::AudioSource* a = _audio.get();
  // An empty list has no index to draw, so it must be caught before the random pick. A clip that
  // does not load is passed over silently.
  if (clips.empty() || !a) return;
  const std::string& name = clips[static_cast<std::size_t>(eng::engine().randomRange(0, static_cast<int>(clips.size())))];
  if (auto clip = eng::AudioClip::Load(name)) a->PlayOneShot(clip);
}

template <class Rules>
void PlayerOf<Rules>::Jump() {
  eng::Rigidbody2D* rb = _rigidbody.get();
  if (!rb) return;
  // A jump from the ground grants one more in the air, and using that one takes it away. The grant
  // is not withdrawn on landing, so a cat that walks off an edge may still use one left over from
  // an earlier jump.
  if (_isGrounded) {
    rb->AddForce({0, jumpForce});
    _canDoubleJump = true;
  } else if (_canDoubleJump) {
    // The vertical speed is cleared first so that the second push has the same effect whether the
    // cat is rising or falling; otherwise a fast fall would eat up part of it.
    rb->velocity.y = 0;
    rb->AddForce({0, jumpForce});
    _canDoubleJump = false;
  } else {
    // A refused jump leaves before the sound and the animation.
    return;
  }
  playOneOf(jumpClips);
  StartCoroutine("JumpAnimation");
}

template <class Rules>
eng::Sequence PlayerOf<Rules>::JumpAnimation() {
  transform().localScale = jumpingScale;
  co_await eng::WaitForSeconds(0.2);
  // The ground scale returns after 0.2 seconds whether or not the cat has landed.
  transform().localScale = groundScale;
}

template <class Rules>
void PlayerOf<Rules>::FixedUpdate() {
  eng::Rigidbody2D* rb = _rigidbody.get();
  if (!rb) return;
  const eng::Vec3 p = transform().position();
  std::optional<eng::RaycastHit2D> hit;
  // The probe runs from the cat's position to the check object. Without that object there is no
  // hit, and only the vertical speed decides whether the cat stands.
  if (eng::GameObject* check = groundCheck.get()) {
    const eng::Vec3 to = check->transform.position();
    hit = eng::Physics2D::Linecast({p.x, p.y}, {to.x, to.y}, groundMask);
  }
  // A top the feet pass while the cat rises (jumping up through a platform, or past the edge of
  // one beside it), or one the cat is still passing through, is not ground: standing there would
  // give a second push to one press, and mark a platform the cat never stood on.
  if (hit && (rb->velocity.y > kRisingSpeed || rb->passingThrough(*hit->collider))) {
    _isGrounded = false;
  } else if (hit) {
    _isGrounded = true;
    // The platform is looked up only when the collider differs from the last one stood on. Marking
    // it once is enough, as nothing here takes playerTouched back. Ground without a platform
    // component is just remembered.
    if (hit->collider != _previousCollision.get()) {
      if (auto* platform = hit->collider->gameObject().template GetComponent<typename PlatformFor<Rules>::type>())
        platform->playerTouched = true;
      _previousCollision = hit->collider;
    }
  } else {
    // With nothing under the probe, a cat that neither rises nor falls counts as standing.
    _isGrounded = rb->velocity.y == 0;
  }
  // Left wins when both flags are set.
  if (_moveLeft) _move = -1;
  else if (_moveRight) _move = 1;
  const bool steering = _moveLeft || _moveRight;
  // The speed is set rather than added, so the cat reaches it at once. The step length is a
  // factor, so maxSpeed is not in units per second: 300 at a step of 0.02 gives a speed of 6.
  // Without steering the speed is left alone; stopHorizontal has already cleared it.
  if (steering) rb->velocity.x = _move * maxSpeed * eng::engine().clock().fixedDeltaTime;
  // Dust comes only in the step that turns from air to ground, so the previous state may be
  // overwritten only after this test.
  if (_isGrounded && !_groundedLastUpdate)
    if (eng::ParticleSystem* dust = landParticle.get()) dust->Emit(kLandingDust);
  _groundedLastUpdate = _isGrounded;
  if (_isGrounded && steering) playOneOf(walkClips);
}

template <class Rules>
void PlayerOf<Rules>::OnDeath() {
  // The head may report the end in every frame until the cat is gone: it is one death.
  if (_dead) return;
  // Set before anything else, this also stops Update from raising the score, so the points paid
  // below are final.
  _dead = true;
  // The head below the level reports a fall; the body is lower still.
  _fell = Rules::kFallsOut && transform().position().y < kBelowLevel;
  eng::vibrate(eng::Buzz::Death);
  playOneOf(audioOnDeath);
  // Only the sprite container is hidden. The cat's own object has to live on, because it runs the
  // Destroy sequence started below.
  if (eng::GameObject* body = playerSpriteContainer.get()) body->SetActive(false);
  if (eng::GameObject* burst = explosionParticleContainer.get()) burst->SetActive(true);
  StartCoroutine("Destroy");
  const int points = score ? score->currentScore() : 0;
  if constexpr (Rules::kPaysCoins) {
    // Whole coins only: 23 points give 4. The label and the balance use the same number, and the
    // coins are added even when there is no label.
    const int coins = points / 5;
    if (eng::Text* t = Coins.get()) t->text = "+" + std::to_string(coins);
    house::state().AddCoins(coins);
  }
  // Both variants earn from their points, each at the rate in its own rules.
  house::state().earnForPoints(points, Rules::kPointsPerExperience);
}

template <class Rules>
eng::Sequence PlayerOf<Rules>::Destroy() {
  co_await eng::WaitForSeconds(0.3);
  // The removal comes last because it takes away the object this sequence belongs to.
  eng::engine().Destroy(&gameObject());
}

// --- Head ------------------------------------------------------------------------------------

template <class Rules>
void HeadOf<Rules>::Update() {
  // The test is compiled in only for the variant whose cat can fall out of the level. It stays
  // true in every frame below the limit, and OnDeath ignores the repeats.
  if constexpr (Rules::kFallsOut)
    if (transform().position().y < PlayerOf<Rules>::kBelowLevel)
      if (auto* p = player.get()) p->OnDeath();
}

template <class Rules>
void HeadOf<Rules>::OnTriggerEnter2D(eng::Collider2D* other) {
  if (other && other->gameObject().tag == "Darkness")
    if (auto* p = player.get()) p->OnDeath();
}

// --- Pose ------------------------------------------------------------------------------------

template <class Rules>
void CatPoseOf<Rules>::describe(eng::Describe<CatPoseOf>& d) {
  d.field("player", &CatPoseOf::player)
      .field("body", &CatPoseOf::body)
      .field("idle", &CatPoseOf::idle)
      .field("run", &CatPoseOf::run)
      .field("jump", &CatPoseOf::jump)
      .field("airJump", &CatPoseOf::airJump)
      .field("landingScale", &CatPoseOf::landingScale)
      .field("jumpScale", &CatPoseOf::jumpScale)
      .field("landClip", &CatPoseOf::landClip)
      .field("airJumpClip", &CatPoseOf::airJumpClip);
}

template <class Rules>
void CatPoseOf<Rules>::validate(const eng::ReadContext& ctx) const {
  // The three single poses share the name "pose" in a failure message, while the run frames and
  // the two clips are reported under their own fields.
  for (const std::string* s : {&idle, &jump, &airJump}) eng::checkAssetField(ctx, "pose", "sprites", *s);
  for (const std::string& s : run) eng::checkAssetField(ctx, "run", "sprites", s);
  eng::checkAssetField(ctx, "landClip", "sounds", landClip);
  eng::checkAssetField(ctx, "airJumpClip", "sounds", airJumpClip);
}

template <class Rules>
void CatPoseOf<Rules>::Update() {
  PlayerOf<Rules>* p = player.get();
  eng::SpriteRenderer* r = body.get();
  if (!p || !r) return;
  auto* rb = p->gameObject().template GetComponent<eng::Rigidbody2D>();
  const eng::Vec2 v = rb ? rb->velocity : eng::Vec2{0, 0};
  const float dt = eng::deltaTime();
  // Just after the air jump the feet report ground for a step while the jump's push is still
  // to come: rising is never standing.
  const bool grounded = p->grounded() && v.y <= PlayerOf<Rules>::kRisingSpeed;
  // The sounds go through the cat's own audio source, not one on the sprite. An empty clip name
  // means no sound.
  auto play = [&](const std::string& clip) {
    auto* a = p->gameObject().template GetComponent<eng::AudioSource>();
    if (a && !clip.empty())
      if (auto c = eng::AudioClip::Load(clip)) a->PlayOneShot(c);
  };
  // Landing cancels a stretch still running, so the two scales do not follow each other on the
  // ground.
  if (grounded && !_wasGrounded) {
    _squash = kSquashTime;
    _stretch = 0;
    play(landClip);
  }
  // Leaving the ground without rising, as when walking off an edge, gives no stretch.
  if (!grounded && _wasGrounded && v.y > PlayerOf<Rules>::kRisingSpeed) _stretch = kStretchTime;
  // The air jump is the second jump going while the cat is off the ground.
  if (grounded) {
    // The second jump is noticed by its grant disappearing between two frames in the air. After
    // the first jump canDoubleJump() is true and is remembered; in the frame where it turns false
    // the air jump starts; one frame later the remembered value is false too, so the sound plays
    // once.
    _airJumped = false;
  } else if (_hadSecondJump && !p->canDoubleJump()) {
    _airJumped = true;
    _stretch = kStretchTime;
    play(airJumpClip);
  }
  // Must follow the test above, which needs the value of the frame before. On the ground it is
  // cleared, because canDoubleJump() can stay true after a landing.
  _hadSecondJump = !grounded && p->canDoubleJump();
  _wasGrounded = grounded;

  // Idle is the fallback, also for a moving cat without run frames. In the air an empty airJump
  // falls back to the jump pose.
  const std::string* pose = &idle;
  if (!grounded) {
    pose = _airJumped && !airJump.empty() ? &airJump : &jump;
  } else if (std::fabs(v.x) > 0.1f && !run.empty()) {
    // The clock advances only while the cat runs and is not reset, so the next run carries on from
    // the frame where the last one stopped. With a step time of 0.1 and 3 frames, a clock of 0.75
    // gives step 7 and frame 1.
    _stepClock += dt;
    pose = &run[static_cast<std::size_t>(_stepClock / kStepTime) % run.size()];
  }
  if (!pose->empty()) r->sprite = *pose;
  // Between -0.1 and 0.1 the sprite keeps the side it last faced, so a standing cat does not turn.
  if (v.x < -0.1f) r->flipX = true;
  else if (v.x > 0.1f) r->flipX = false;

  eng::Transform& t = r->gameObject().transform;
  // The squash goes before the stretch. In the frame where both timers have run out the scale is
  // put back to 1, and after that it is not written any more. With 0.03 seconds left and frames of
  // 0.02, the first frame still shows landingScale and the second restores 1.
  if (_squash > 0 || _stretch > 0) {
    _squash = std::max(0.f, _squash - dt);
    _stretch = std::max(0.f, _stretch - dt);
    t.localScale = _squash > 0 ? landingScale : _stretch > 0 ? jumpScale : eng::Vec3(1, 1, 1);
  }
}

// Every component template of this file is instantiated for both sets of rules, since the member
// bodies are visible only here. A new component needs its two lines here and its two names below.
template class CatPoseOf<RunningRules>;
template class CatPoseOf<ClimbingRules>;
template class ScoreOf<RunningRules>;
template class ScoreOf<ClimbingRules>;
template class PlayerOf<RunningRules>;
template class PlayerOf<ClimbingRules>;
template class HeadOf<RunningRules>;
template class HeadOf<ClimbingRules>;

void registerPlayerComponents() {
  auto& r = eng::registry();
  r.add<Hoplark::Horizontal::Player>("Hoplark.Horizontal.Player");
  r.add<Hoplark::Horizontal::Head>("Hoplark.Horizontal.Head");
  r.add<Hoplark::Horizontal::Score>("Hoplark.Horizontal.Score");
  r.add<Hoplark::Horizontal::CatPose>("Hoplark.Horizontal.CatPose");
  r.add<Hoplark::Verical::Player>("Hoplark.Verical.Player");
  r.add<Hoplark::Verical::Head>("Hoplark.Verical.Head");
  r.add<Hoplark::Verical::Score>("Hoplark.Verical.Score");
  r.add<Hoplark::Verical::CatPose>("Hoplark.Verical.CatPose");
}

}  // namespace jumper
