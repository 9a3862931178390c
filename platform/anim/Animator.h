// Animation state machines: controller assets (parameters, timed states of keyframe tracks,
// transitions on conditions) and the Animator component that plays one on its object.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

class SpriteRenderer;

enum class AnimParamType { Int, Bool };

struct AnimParameter {
  std::string name;
  AnimParamType type = AnimParamType::Int;
  int defaultValue = 0;  // bools as 0 or 1
};

enum class AnimTrackKind { Sprite, Position, Scale, Rotation, Color, Active };

/// One key: vectors, colours and on/off (1 or 0) in `value`, sprite names in `sprite`.
struct AnimKey {
  float time = 0;
  glm::vec4 value{0};
  std::string sprite;
};

struct AnimTrack {
  AnimTrackKind kind = AnimTrackKind::Position;
  std::string target;  // path below the animator's object; empty for the object itself
  std::vector<AnimKey> keys;  // times never decrease
};

struct AnimState {
  std::string name;
  float duration = 0;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

enum class AnimCompare { Equals, NotEquals, Greater, Less, Is };

struct AnimCondition {
  int param = 0;  // index into the controller's parameters
  AnimCompare op = AnimCompare::Equals;
  int value = 0;  // bools as 0 or 1
};

struct AnimTransition {
  int from = -1;  // state index, -1 for any state
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool exitTime = false;  // only once the state's duration has played
};

/// A parsed, checked controller asset.
struct AnimatorController {
  std::string file;
  std::vector<AnimParameter> parameters;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  int entry = 0;

  /// The index of a state or parameter by name, -1 when absent.
  int findState(const std::string& name) const;
  int findParameter(const std::string& name) const;
};

/// Parses and checks a controller from JSON text; `file` names it in errors. Null (and a message
/// naming the file and field in `error`) when the text is bad.
std::unique_ptr<AnimatorController> parseAnimatorController(const std::string& text, const std::string& file,
                                                            std::string& error);
/// Loads a controller file once per path and keeps it for the process; null with `error` when the
/// file is missing or bad (bad files are not kept, so a fixed file loads on the next try).
const AnimatorController* loadAnimatorController(const std::filesystem::path& path, std::string& error);

/// Plays a controller on its object: evaluates transitions every update and poses the targets.
/// Tracks set values absolutely; what a state does not animate keeps its last value.
class Animator : public Component {
 public:
  std::string controller;  // file under <assetDir>/animators/

  static void describe(Describe<Animator>& d);
  void validate(const ReadContext& ctx) const override;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Sets an int parameter; transitions see it at the next update.
  void SetInteger(const std::string& name, int value);
  /// Sets a bool parameter; transitions see it at the next update.
  void SetBool(const std::string& name, bool value);
  /// A parameter's value (0 or false, with an error line, when there is no such parameter).
  int GetInteger(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  /// Jumps to a state at time 0 and poses it at once.
  void Play(const std::string& state);

  /// The state playing, empty while no controller is loaded.
  const std::string& currentState() const;
  /// Seconds since the current state was entered (scaled time; not wrapped by looping).
  float stateTime() const { return time_; }
  /// The loaded controller, null when the asset was missing or bad (the animator does nothing).
  const AnimatorController* controllerAsset() const { return asset_; }

 private:
  /// A track's resolved target; empty when it could not be found (logged once).
  struct Bound {
    Weak<GameObject> object;
    Weak<SpriteRenderer> sprite;
  };
  void enter(int state);
  void pose();
  int pickTransition() const;
  /// The parameter index for `name` of `type`, or -1 after an error line.
  int param(const std::string& name, AnimParamType type) const;
  std::string who() const;

  const AnimatorController* asset_ = nullptr;
  std::vector<int> values_;
  std::vector<std::vector<Bound>> bound_;  // per state, per track
  int state_ = -1;
  float time_ = 0;
};

}  // namespace eng
