// The cat answers the hand: a slow stroke over its head or back makes it lean in and purr, a
// quick poke on the nose or belly makes it flinch, and a run of pokes makes it hiss and turn
// away. It reads the house's flags and never touches a meter.
#pragma once

#include <string>
#include <vector>

#include "pet/Bathroom.h"
#include "pet/StoreController.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/SpriteRenderer.h"

namespace pet {

/// What one press has done so far, in world units and game seconds; free of the engine so
/// the thresholds can be checked on their own.
struct Gesture {
  enum class Kind { None, Stroke, Poke };

  float minStrokeSpeed = 1.5f;   // slower than this is a hand resting, not a stroke
  float maxStrokeSpeed = 14.f;   // faster is a swipe
  float strokeDistance = 0.8f;   // in-band travel over a stroke zone before it counts
  float pokeSeconds = 0.3f;      // a poke is released within this
  float pokeDistance = 0.35f;    // and moves less than this

  /// A press begins at `p`.
  void press(eng::Vec2 p, double now);
  /// The pointer is at `p` this frame, `overStrokeZone` when a stroke zone is under it.
  /// True while it moves within the band over a zone.
  bool move(eng::Vec2 p, double now, float dt, bool overStrokeZone);
  /// The press ends at `p`: a poke when short and still, else none.
  Kind release(eng::Vec2 p, double now) const;
  /// Whether the in-band travel so far makes a stroke.
  bool stroking() const { return travel >= strokeDistance; }

  eng::Vec2 start{0, 0}, last{0, 0};
  double pressedAt = 0;
  float travel = 0;    // in-band travel over stroke zones
  float farthest = 0;  // how far the pointer has gone from where it was pressed
};

/// The cat's touch zones and how it answers them. The zones are objects with a BoxCollider and
/// a TouchZone below the cat; the timings are the scene's.
class CatTouch : public eng::Component {
 public:
  enum class State { Calm, Purring, Flinch, Away, Stir };

  eng::Weak<FeaturesController> features;
  eng::Weak<StoreController> store;
  eng::Weak<ShowerController> shower;
  eng::Weak<eng::Animator> body;           // the body's animator (lean, flinch, turn away)
  eng::Weak<eng::SpriteRenderer> face;     // the body picture whose face changes
  eng::Weak<eng::GameObject> eyes;         // the pupils, hidden while the eyes are shut
  eng::Weak<eng::GameObject> tail;         // the purring picture's own tail, turned about its base
  eng::Weak<eng::SpriteRenderer> dirt;     // the mud drawn over the body...
  eng::Weak<eng::SpriteRenderer> tailDirt; // ...and on the tail, as strong, turned with it
  eng::Weak<eng::AudioSource> purr;        // a loop; its volume follows the stroke
  eng::Weak<eng::AudioSource> mrrp;
  eng::Weak<eng::AudioSource> hiss;
  std::vector<eng::Weak<eng::GameObject>> strokeZones;
  std::vector<eng::Weak<eng::GameObject>> pokeZones;
  std::string purringSprite, annoyedSprite, awaySprite;
  float minStrokeSpeed = 1.5f;  // world units a second; the gesture's band
  float maxStrokeSpeed = 14.f;
  float strokeDistance = 0.8f;
  float pokeSeconds = 0.3f;
  float pokeDistance = 0.35f;
  float stillSeconds = 0.25f;  // a stroke that stops for this long lets the purr fade
  float purrFade = 0.8f;       // seconds the purr takes to fade away
  float purrVolume = 0.9f;
  float flinchSeconds = 0.6f;  // the annoyed face after a poke
  float pokeGap = 1.0f;        // pokes closer than this run together
  int pokesToHiss = 5;
  float awaySeconds = 2.0f;    // turned away after the hiss; pokes meanwhile get nothing
  float stirSeconds = 0.8f;    // a sleeping cat stroked stirs this long
  float eatSeconds = 1.5f;     // a bite keeps the cat busy this long
  float tailSwingSeconds = 1.2f;  // one swing of the purring tail from side to side
  float tailDegrees = 12.f;       // how far it swings either way at a full purr
  float tailRiseSeconds = 0.4f;   // how long a fresh stroke takes to bring it to its full reach
  // The body animator's "state" values for each answer, and the idle one it goes back to.
  int idleState = 1, leanState = 5, flinchState = 6, awayState = 7, stirState = 8;

  static void describe(eng::Describe<CatTouch>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  /// A press began on one of the zones (from its TouchZone).
  void pressedOn(const eng::GameObject& zone);

  State state() const { return state_; }
  // How often each answer began since the scene loaded.
  int purrs() const { return purrs_; }
  int flinches() const { return flinches_; }
  int hisses() const { return hisses_; }
  int stirs() const { return stirs_; }
  static const char* stateName(State s);
  /// The tail's turn from where it rests, in degrees (0 while it is hidden).
  float tailAngle() const { return tailAngle_; }

 private:
  bool busy() const;  // something else has the cat: dead, eating, washing, the drag, the sock
  bool over(const std::vector<eng::Weak<eng::GameObject>>& zones) const;
  void enter(State s, float seconds, int bodyState);
  void poke(double now);
  void swish(float dt);

  Gesture gesture_;
  State state_ = State::Calm;
  double until_ = 0;       // when the current answer ends
  bool pressing_ = false;  // a press that began on a zone is held
  bool pokeZonePress_ = false;
  double lastStroke_ = -1e9;
  double lastPoke_ = -1e9;
  int pokeRun_ = 0;
  float purrLevel_ = 0;  // 0..1 of purrVolume
  float tailTime_ = 0;   // seconds the tail has swung
  float tailLevel_ = 0;  // 0..1 of tailDegrees; follows the purr, rising no faster than tailRiseSeconds
  float tailAngle_ = 0;
  bool wasEating_ = false;
  double eatingUntil_ = 0;
  int setBodyState_ = -1;  // the animator state this component set, so it only undoes its own
  // Counts since the scene loaded, for the dump.
  int purrs_ = 0, flinches_ = 0, hisses_ = 0, stirs_ = 0;
};

/// A touch zone of the cat: tells the cat when a press begins on it.
class TouchZone : public eng::Component {
 public:
  eng::Weak<CatTouch> cat;
  static void describe(eng::Describe<TouchZone>& d) { d.field("cat", &TouchZone::cat); }
  void OnMouseDown() override {
    if (auto* c = cat.get()) c->pressedOn(gameObject());
  }
};

}  // namespace pet
