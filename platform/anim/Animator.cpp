// Controller assets read into plain structs, and the Animator that plays them.
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/SpriteRenderer.h"

namespace eng {

// The index, not the name, is what transitions and the running animator keep, so the list must not
// be reordered once it is read. -1 means no such state.
int AnimatorController::findState(const std::string& name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(const std::string& name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// --- Reading assets ----------------------------------------------------------------------

namespace {

/// A fault in an asset: the field it is in and what is wrong.
struct AssetError {
  std::string field;
  std::string what;
};

// Throwing lets a reader deep in the document give up at once. parseAnimatorController() catches
// the fault and makes it an error text, so it does not escape this file.
[[noreturn]] void fail(const std::string& field, const std::string& what) { throw AssetError{field, what}; }

// Must stand in the order of AnimTrackKind: readTrack() turns a name's index here straight into
// the enum.
constexpr const char* kTrackKinds[] = {"sprite", "position", "scale", "rotation", "color", "active"};

/// Fails on any key of `obj` not in `allowed`, so a misspelt field is reported, not ignored.
void onlyFields(const Json& obj, const std::string& field, std::initializer_list<std::string_view> allowed) {
  // At the top level `field` is empty and the key is reported alone; deeper down the path comes
  // first, as in "states.run.lop".
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      fail(field.empty() ? it.key() : field + "." + it.key(), "unknown field");
}

// Hands its argument back, so a check can stand where the value is used.
const Json& object(const Json& j, const std::string& field) {
  if (!j.is_object()) fail(field, "expected an object, got " + jsonExcerpt(j));
  return j;
}

bool readBool(const Json& j, const std::string& field) {
  if (!j.is_boolean()) fail(field, "expected true or false, got " + jsonExcerpt(j));
  return j.get<bool>();
}

int readInt(const Json& j, const std::string& field) {
  int v = 0;
  if (!detail::toInt(j, v)) fail(field, "expected an integer, got " + jsonExcerpt(j));
  return v;
}

std::string readString(const Json& j, const std::string& field) {
  if (!j.is_string()) fail(field, "expected a string, got " + jsonExcerpt(j));
  return j.get<std::string>();
}

float readSeconds(const Json& j, const std::string& field) {
  float v = 0;
  if (!detail::toFloat(j, v) || v < 0) fail(field, "expected seconds (a number >= 0), got " + jsonExcerpt(j));
  return v;
}

// The fourth number starts at 1, so a colour given as three is opaque: [1, 0.5, 0] becomes 1, 0.5,
// 0, 1. For positions, scales and rotations, pose() drops it.
glm::vec4 readNumbers(const Json& j, std::size_t minCount, std::size_t maxCount, const std::string& field) {
  const std::string shape = minCount == maxCount ? "a list of " + std::to_string(minCount) + " numbers"
                                                 : "a list of " + std::to_string(minCount) + " to " +
                                                       std::to_string(maxCount) + " numbers";
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) fail(field, "expected " + shape + ", got " + jsonExcerpt(j));
  glm::vec4 v{0, 0, 0, 1};
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!detail::toFloat(j[i], v[static_cast<int>(i)])) fail(field, "expected " + shape + ", got " + jsonExcerpt(j));
  return v;
}

// Promises at least one key and times that do not go back. readState() takes the last key's time
// and the samplers search by halves, so both rely on this. Equal times are allowed and make a
// sudden jump in value.
std::vector<AnimKey> readKeys(AnimTrackKind kind, const Json& list, const std::string& field) {
  if (!list.is_array() || list.empty()) fail(field, "expected a non-empty list of [time, value] keys, got " + jsonExcerpt(list));
  std::vector<AnimKey> keys;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = field + "[" + std::to_string(i) + "]";
    const Json& k = list[i];
    if (!k.is_array() || k.size() != 2) fail(at, "expected [time, value], got " + jsonExcerpt(k));
    AnimKey key;
    key.time = readSeconds(k[0], at);
    if (!keys.empty() && key.time < keys.back().time)
      fail(at, "key times must not go back (" + std::to_string(key.time) + " after " +
                   std::to_string(keys.back().time) + ")");
    switch (kind) {
      case AnimTrackKind::Sprite:
        key.sprite = readString(k[1], at);
        // Checks the name while loading, so a bad one is reported with its key's index instead of
        // turning up when the animation reaches it.
        if (std::string bad = assetNameProblem(key.sprite); !bad.empty())
          fail(at, "sprite " + jsonExcerpt(k[1]) + " " + bad);
        break;
      case AnimTrackKind::Position:
      case AnimTrackKind::Scale:
      case AnimTrackKind::Rotation: key.value = readNumbers(k[1], 3, 3, at); break;
      case AnimTrackKind::Color: key.value = readNumbers(k[1], 3, 4, at); break;
      // Stored as 1 or 0 in the first number, where pose() reads it back.
      case AnimTrackKind::Active: key.value.x = readBool(k[1], at) ? 1.f : 0.f; break;
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

// The track's kind is itself the key that holds its keys, as in {"target": "body", "position":
// [[0, [0, 0, 0]]]}. The fields may come in any order, so the keys are read after the loop, once
// the kind is known.
AnimTrack readTrack(const Json& j, const std::string& field) {
  object(j, field);
  AnimTrack t;
  std::string kindName;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "target") {
      t.target = readString(it.value(), field + ".target");
      // An empty target means the animator's own object. "." and "./" both end up empty, and
      // "./arm" becomes "arm".
      if (t.target == ".") t.target.clear();
      if (t.target.starts_with("./")) t.target.erase(0, 2);
      continue;
    }
    const auto* kind = std::find(std::begin(kTrackKinds), std::end(kTrackKinds), it.key());
    if (kind == std::end(kTrackKinds))
      fail(field + "." + it.key(), "unknown track kind (expected sprite, position, scale, rotation, color or active)");
    if (!kindName.empty()) fail(field, "a track animates one thing; found both '" + kindName + "' and '" + it.key() + "'");
    kindName = it.key();
    t.kind = static_cast<AnimTrackKind>(kind - std::begin(kTrackKinds));
  }
  if (kindName.empty()) fail(field, "a track needs one of sprite, position, scale, rotation, color or active");
  t.keys = readKeys(t.kind, j[kindName], field + "." + kindName);
  // Has to wait until the loop is done: the target may be written after the active key, and "."
  // has by then become empty.
  if (t.kind == AnimTrackKind::Active && t.target.empty())
    fail(field + ".target", "an active track cannot hide the animator's own object (it would stop itself)");
  return t;
}

AnimState readState(const std::string& name, const Json& j, const std::string& field) {
  object(j, field);
  onlyFields(j, field, {"duration", "loop", "tracks"});
  AnimState s;
  s.name = name;
  if (j.contains("loop")) s.loop = readBool(j["loop"], field + ".loop");
  if (j.contains("tracks")) {
    const Json& tracks = j["tracks"];
    if (!tracks.is_array()) fail(field + ".tracks", "expected a list of tracks, got " + jsonExcerpt(tracks));
    for (std::size_t i = 0; i < tracks.size(); ++i)
      s.tracks.push_back(readTrack(tracks[i], field + ".tracks[" + std::to_string(i) + "]"));
  }
  float lastKey = 0;
  // A track's last key is its latest, since readKeys() refuses times that go back. Without tracks
  // the result stays 0.
  for (const auto& t : s.tracks) lastKey = std::max(lastKey, t.keys.back().time);
  if (j.contains("duration")) {
    s.duration = readSeconds(j["duration"], field + ".duration");
    // A key past the end could not be reached in play, so it is refused. One exactly at the end is
    // fine.
    if (lastKey > s.duration)
      fail(field + ".duration", "a key at " + std::to_string(lastKey) + " s lies past the duration " +
                                    std::to_string(s.duration) + " s");
  } else {
    // Without a duration the state lasts until its latest key: tracks ending at 0.4 s and 0.6 s
    // give 0.6.
    s.duration = lastKey;
  }
  return s;
}

AnimParameter readParameter(const std::string& name, const Json& j, const std::string& field) {
  object(j, field);
  onlyFields(j, field, {"type", "default"});
  AnimParameter p;
  p.name = name;
  if (!j.contains("type")) fail(field + ".type", "missing (\"int\" or \"bool\")");
  const std::string type = readString(j["type"], field + ".type");
  if (type == "int")
    p.type = AnimParamType::Int;
  else if (type == "bool")
    p.type = AnimParamType::Bool;
  else
    fail(field + ".type", "expected \"int\" or \"bool\", got \"" + type + "\"");
  // A bool default becomes 1 or 0, because the animator keeps the values of both types in one list
  // of ints.
  if (j.contains("default"))
    p.defaultValue = p.type == AnimParamType::Int ? readInt(j["default"], field + ".default")
                                                  : (readBool(j["default"], field + ".default") ? 1 : 0);
  return p;
}

// Looks the parameter up by name once and stores its index, so the parameters must already be in
// `c`. The parameter's type decides which operators are allowed.
AnimCondition readCondition(const AnimatorController& c, const Json& j, const std::string& field) {
  object(j, field);
  onlyFields(j, field, {"param", "equals", "notEquals", "greater", "less", "is"});
  if (!j.contains("param")) fail(field + ".param", "missing");
  const std::string name = readString(j["param"], field + ".param");
  AnimCondition cond;
  cond.param = c.findParameter(name);
  if (cond.param < 0) fail(field + ".param", "unknown parameter '" + name + "'");
  const AnimParameter& p = c.parameters[static_cast<std::size_t>(cond.param)];
  static const std::pair<const char*, AnimCompare> kOps[] = {{"equals", AnimCompare::Equals},
                                                             {"notEquals", AnimCompare::NotEquals},
                                                             {"greater", AnimCompare::Greater},
                                                             {"less", AnimCompare::Less},
                                                             {"is", AnimCompare::Is}};
  // Counts the operators instead of stopping at the first, so a condition with two is refused just
  // like one with none. A range takes two conditions: greater than 2 and less than 5.
  int found = 0;
  for (const auto& [key, op] : kOps) {
    if (!j.contains(key)) continue;
    ++found;
    cond.op = op;
    const std::string at = field + "." + key;
    if (p.type == AnimParamType::Bool) {
      if (op != AnimCompare::Is) fail(at, "'" + name + "' is a bool parameter; test it with \"is\"");
      cond.value = readBool(j[key], at) ? 1 : 0;
    } else {
      if (op == AnimCompare::Is) fail(at, "'" + name + "' is an int parameter; test it with equals, notEquals, greater or less");
      cond.value = readInt(j[key], at);
    }
  }
  if (found != 1) fail(field, "a condition needs exactly one of equals, notEquals, greater, less or is");
  return cond;
}

AnimTransition readTransition(const AnimatorController& c, const Json& j, const std::string& field) {
  object(j, field);
  onlyFields(j, field, {"from", "to", "conditions", "exitTime"});
  AnimTransition t;
  // Turns a state's name into its index. "any" gives -1 and is accepted as a source alone; as a
  // target it fails the lookup, since readController() refuses a state of that name.
  auto stateOf = [&](const char* key) {
    const std::string at = field + "." + key;
    if (!j.contains(key)) fail(at, "missing");
    const std::string name = readString(j[key], at);
    if (name == "any" && std::string_view(key) == "from") return -1;
    const int s = c.findState(name);
    if (s < 0) fail(at, "unknown state '" + name + "'");
    return s;
  };
  t.from = stateOf("from");
  t.to = stateOf("to");
  if (j.contains("exitTime")) t.exitTime = readBool(j["exitTime"], field + ".exitTime");
  if (j.contains("conditions")) {
    const Json& list = j["conditions"];
    if (!list.is_array()) fail(field + ".conditions", "expected a list of conditions, got " + jsonExcerpt(list));
    for (std::size_t i = 0; i < list.size(); ++i)
      t.conditions.push_back(readCondition(c, list[i], field + ".conditions[" + std::to_string(i) + "]"));
  }
  return t;
}

// The order matters. Conditions look up parameters, and both the default and the transitions look
// up states, so those lists must be complete first. In the file itself the sections may stand in
// any order.
void readController(const Json& doc, AnimatorController& c) {
  if (!doc.is_object()) fail("", "a controller file holds one JSON object");
  onlyFields(doc, "", {"parameters", "states", "default", "transitions"});
  if (doc.contains("parameters")) {
    const Json& params = object(doc["parameters"], "parameters");
    for (auto it = params.begin(); it != params.end(); ++it) {
      if (it.key().empty()) fail("parameters", "a parameter needs a name");
      c.parameters.push_back(readParameter(it.key(), it.value(), "parameters." + it.key()));
    }
  }
  if (!doc.contains("states")) fail("states", "missing");
  const Json& states = object(doc["states"], "states");
  if (states.empty()) fail("states", "a controller needs at least one state");
  for (auto it = states.begin(); it != states.end(); ++it) {
    if (it.key().empty()) fail("states", "a state needs a name");
    if (it.key() == "any") fail("states.any", "'any' is kept for transitions from every state");
    c.states.push_back(readState(it.key(), it.value(), "states." + it.key()));
  }
  if (doc.contains("default")) {
    const std::string name = readString(doc["default"], "default");
    c.entry = c.findState(name);
    if (c.entry < 0) fail("default", "unknown state '" + name + "'");
  }
  if (doc.contains("transitions")) {
    const Json& list = doc["transitions"];
    if (!list.is_array()) fail("transitions", "expected a list of transitions, got " + jsonExcerpt(list));
    // Transitions keep their order in the file, which is also their priority: pickTransition()
    // takes the first that fits.
    for (std::size_t i = 0; i < list.size(); ++i)
      c.transitions.push_back(readTransition(c, list[i], "transitions[" + std::to_string(i) + "]"));
  }
}

}  // namespace

// Gives null with `error` filled on a fault, and the half-read controller is thrown away. The text
// names the file, then the field, then the fault; a fault of the whole document has no field.
std::unique_ptr<AnimatorController> parseAnimatorController(const std::string& text, const std::string& file,
                                                            std::string& error) {
  Json doc;
  if (!parseJson(text, file, doc, error)) return nullptr;
  auto c = std::make_unique<AnimatorController>();
  c->file = file;
  try {
    readController(doc, *c);
  } catch (const AssetError& e) {
    error = file + ": " + (e.field.empty() ? "" : e.field + ": ") + e.what;
    return nullptr;
  }
  return c;
}

// Animators with the same file share one controller, which is read once and not reread if the file
// changes. Entries are not removed, so the pointer stays good for the rest of the run. Failures
// are not kept, so the next call tries the file again.
const AnimatorController* loadAnimatorController(const std::filesystem::path& path, std::string& error) {
  static std::map<std::string, std::unique_ptr<AnimatorController>> cache;
  // Normalised so that two spellings of one path, such as "a/../b" and "b", share an entry.
  const std::string key = path.lexically_normal().string();
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  std::string text;
  if (!readFile(path, FileKind::Animator, text, error)) return nullptr;
  auto c = parseAnimatorController(text, path.string(), error);
  if (!c) return nullptr;
  return cache.emplace(key, std::move(c)).first->second.get();
}

// --- The component -----------------------------------------------------------------------

void Animator::describe(Describe<Animator>& d) {
  d.field("controller", &Animator::controller)
      .state("state", [](const Animator& a) { return Json(a.currentState()); })
      .state("parameters",
             [](const Animator& a) {
               Json out = Json::object();
               if (!a.asset_) return out;
               for (std::size_t i = 0; i < a.asset_->parameters.size(); ++i) {
                 const AnimParameter& p = a.asset_->parameters[i];
                 // Both types are stored as ints, so a bool is turned back into true or false
                 // here. `values_` runs parallel to the controller's parameters.
                 out[p.name] = p.type == AnimParamType::Bool ? Json(a.values_[i] != 0) : Json(a.values_[i]);
               }
               return out;
             })
      .op("Play", &Animator::Play);
}

void Animator::validate(const ReadContext& ctx) const {
  checkAssetField(ctx, "controller", "animators", controller);
}

std::string Animator::who() const { return "Animator on '" + pathOf(&gameObject()) + "'"; }

// Each early return leaves `asset_` null. The other methods test for that and do nothing, so a bad
// controller costs an error line and not a crash.
void Animator::Awake() {
  if (controller.empty()) {
    log().error(who() + ": no controller set");
    return;
  }
  std::string error;
  const auto path = assetPath(assetFolder("animators"), controller, error);
  if (path.empty()) {
    log().error(who() + ": field 'controller': " + jsonExcerpt(Json(controller)) + " " + error);
    return;
  }
  asset_ = loadAnimatorController(path, error);
  if (!asset_) {
    log().error(who() + ": " + error);
    return;
  }
  values_.clear();
  // One value for each parameter, in the same order, because conditions use the parameter's index
  // to read from this list.
  for (const auto& p : asset_->parameters) values_.push_back(p.defaultValue);
  // Targets are found once: a missing one is reported here, not every frame.
  bound_.assign(asset_->states.size(), {});
  for (std::size_t s = 0; s < asset_->states.size(); ++s) {
    const AnimState& state = asset_->states[s];
    for (std::size_t i = 0; i < state.tracks.size(); ++i) {
      const AnimTrack& t = state.tracks[i];
      Bound b;
      const std::string where =
          who() + ": " + asset_->file + ": states." + state.name + ".tracks[" + std::to_string(i) + "].target";
      GameObject* o = t.target.empty() ? &gameObject() : gameObject().Find(t.target);
      if (!o) {
        log().error(where + ": no object '" + t.target + "' below '" + pathOf(&gameObject()) + "'");
      } else if (t.kind == AnimTrackKind::Sprite || t.kind == AnimTrackKind::Color) {
        // Sprite and colour tracks write to the renderer, so the object is bound only if it has
        // one. Otherwise the binding stays empty and pose() passes over the track.
        b.sprite = o->GetComponent<SpriteRenderer>();
        if (b.sprite)
          b.object = o;
        else
          log().error(where + ": object '" + pathOf(o) + "' has no SpriteRenderer");
      } else {
        b.object = o;
      }
      // Added even when the target was not found: pose() pairs bindings with tracks by index, and
      // a gap would shift the later ones onto wrong objects.
      bound_[s].push_back(std::move(b));
    }
  }
  // Sets the state and its time without touching the scene.
  enter(asset_->entry);
}

// The first pose waits for Start: showing a hidden child while the scene is still waking would
// wake it twice.
void Animator::Start() {
  if (asset_ && state_ >= 0) pose();
}

// Takes at most one transition a frame and then poses. A state just entered is shown at time 0;
// time left over from the old one is not carried across.
void Animator::Update() {
  if (!asset_ || state_ < 0) return;
  const float dt = deltaTime();
  if (dt <= 0) return;  // a stopped clock holds the state and the pose
  time_ += dt;
  if (const int t = pickTransition(); t >= 0) enter(asset_->transitions[static_cast<std::size_t>(t)].to);
  pose();
}

// Gives the index of the first transition in file order that may be taken now, or -1. Testing
// changes no parameter, so a value that was set goes on satisfying its conditions until somebody
// sets another.
int Animator::pickTransition() const {
  // Summed frame times fall a hair short of round durations; this keeps exit times on their frame.
  constexpr float kSlack = 1e-4f;
  const AnimState& current = asset_->states[static_cast<std::size_t>(state_)];
  for (std::size_t i = 0; i < asset_->transitions.size(); ++i) {
    const AnimTransition& tr = asset_->transitions[i];
    // A named source must be the current state. One from "any" is skipped when its target is
    // already playing, or it would restart that state in each frame its conditions hold. A named
    // source may lead back to itself, which does restart it.
    if (tr.from >= 0 ? tr.from != state_ : tr.to == state_) continue;
    // Waits for one full duration. `time_` is not wrapped in a looping state, so after the first
    // pass this stays fulfilled. With a duration of 0.5, a summed time of 0.49995 passes thanks to
    // the slack.
    if (tr.exitTime && time_ + kSlack < current.duration) continue;
    // Every condition must hold. An empty list counts as holding, so a transition with neither
    // conditions nor exit time is taken at the next update that reaches it.
    const bool holds = std::all_of(tr.conditions.begin(), tr.conditions.end(), [&](const AnimCondition& c) {
      const int v = values_[static_cast<std::size_t>(c.param)];
      switch (c.op) {
        case AnimCompare::Equals:
        case AnimCompare::Is: return v == c.value;
        case AnimCompare::NotEquals: return v != c.value;
        case AnimCompare::Greater: return v > c.value;
        case AnimCompare::Less: return v < c.value;
      }
      return false;
    });
    if (holds) return static_cast<int>(i);
  }
  return -1;
}

// Restarts the clock even if the state is the current one. It does not pose, so the caller decides
// when the change is shown.
void Animator::enter(int state) {
  state_ = state;
  time_ = 0;
}

namespace {

/// The linear blend of the keys around `t`, holding the ends.
glm::vec4 sampleLinear(const std::vector<AnimKey>& keys, float t) {
  // Finds the first key later than `t`, so `a` is at or before `t` and `b` strictly after it. The
  // division below thus cannot be by zero, even with keys at equal times; of those, the last one
  // counts.
  const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
  if (next == keys.begin()) return keys.front().value;
  if (next == keys.end()) return keys.back().value;
  const AnimKey& a = *(next - 1);
  const AnimKey& b = *next;
  // With 0 at 0 s and 10 at 1 s, a `t` of 0.25 gives 2.5.
  return glm::mix(a.value, b.value, (t - a.time) / (b.time - a.time));
}

/// The last key at or before `t` (the first before any).
const AnimKey& sampleStep(const std::vector<AnimKey>& keys, float t) {
  // With keys at 0, 0.1 and 0.2 s, a `t` of 0.15 gives the key at 0.1, which holds until 0.2.
  const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
  return next == keys.begin() ? keys.front() : *(next - 1);
}

}  // namespace

// Writes the state's tracks to their targets at the current time. Needs a controller and a valid
// state, which the callers check. Tracks apply in file order, so of two that set the same thing on
// one object, the later wins.
void Animator::pose() {
  const auto s = static_cast<std::size_t>(state_);
  const AnimState& state = asset_->states[s];
  // A looping state wraps: 2.0 s into a 0.8 s loop is 0.4. Others hold their end pose. The test
  // for a positive duration keeps fmod from dividing by zero, which would give no number.
  const float t = state.loop && state.duration > 0 ? std::fmod(time_, state.duration) : std::min(time_, state.duration);
  for (std::size_t i = 0; i < state.tracks.size(); ++i) {
    const AnimTrack& track = state.tracks[i];
    GameObject* o = bound_[s][i].object.get();
    // Empty where Awake() found no usable target, which was reported there.
    if (!o) continue;
    Transform& tf = o->transform;
    switch (track.kind) {
      case AnimTrackKind::Position: tf.localPosition = Vec3(sampleLinear(track.keys, t)); break;
      case AnimTrackKind::Scale: tf.localScale = Vec3(sampleLinear(track.keys, t)); break;
      // The angles are blended number by number, so going from 350 to 10 turns back through 180
      // and not the short way over 0.
      case AnimTrackKind::Rotation: tf.setLocalEulerAngles(Vec3(sampleLinear(track.keys, t))); break;
      case AnimTrackKind::Color:
        if (SpriteRenderer* r = bound_[s][i].sprite.get()) {
          const glm::vec4 c = sampleLinear(track.keys, t);
          r->color = {c.r, c.g, c.b, c.a};
        }
        break;
      case AnimTrackKind::Sprite:
        if (SpriteRenderer* r = bound_[s][i].sprite.get()) {
          const std::string& name = sampleStep(track.keys, t).sprite;
          // Written only on a change, which spares copying the string each frame. A sprite set by
          // other code is replaced at the next pose.
          if (r->sprite != name) r->sprite = name;
        }
        break;
      case AnimTrackKind::Active: {
        const bool on = sampleStep(track.keys, t).value.x != 0;
        // Called only on a real change, not in each frame the key holds.
        if (o->activeSelf() != on) o->SetActive(on);
        break;
      }
    }
  }
}

// The index of a parameter of the wanted type, or -1 after logging why not. It reads `asset_`
// without a test, so callers must check that first. An unknown name is logged at each call.
int Animator::param(const std::string& name, AnimParamType type) const {
  const int i = asset_->findParameter(name);
  if (i < 0) {
    log().error(who() + ": no parameter '" + name + "'");
    return -1;
  }
  if (asset_->parameters[static_cast<std::size_t>(i)].type != type) {
    log().error(who() + ": parameter '" + name + "' is " + (type == AnimParamType::Int ? "a bool, not an int" : "an int, not a bool"));
    return -1;
  }
  return i;
}

// An inert animator (no controller) takes and gives nothing quietly: its one error line is enough.
void Animator::SetInteger(const std::string& name, int value) {
  // Also true before Awake() has run, so a value set that early is dropped without a word.
  if (!asset_) return;
  // Only stores the value; transitions see it at the next Update() in which the clock moves.
  if (const int i = param(name, AnimParamType::Int); i >= 0) values_[static_cast<std::size_t>(i)] = value;
}

void Animator::SetBool(const std::string& name, bool value) {
  if (!asset_) return;
  if (const int i = param(name, AnimParamType::Bool); i >= 0) values_[static_cast<std::size_t>(i)] = value ? 1 : 0;
}

int Animator::GetInteger(const std::string& name) const {
  if (!asset_) return 0;
  const int i = param(name, AnimParamType::Int);
  // 0 also stands for an unknown or wrongly typed parameter, so the caller cannot tell that from a
  // real 0.
  return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0;
}

bool Animator::GetBool(const std::string& name) const {
  if (!asset_) return false;
  const int i = param(name, AnimParamType::Bool);
  // The index is tested first, so a failed lookup gives false and does not read outside the list.
  return i >= 0 && values_[static_cast<std::size_t>(i)] != 0;
}

// Jumps to a state without regard to transitions, restarting it if it is already playing. It poses
// at once, so the change shows even while the clock is stopped. The next Update() may leave the
// state again if a transition allows it. An unknown name keeps the current state.
void Animator::Play(const std::string& state) {
  if (!asset_) return;
  const int s = asset_->findState(state);
  if (s < 0) {
    log().error(who() + ": no state '" + state + "'");
    return;
  }
  enter(s);
  pose();
}

const std::string& Animator::currentState() const {
  // The result is a reference, so the empty name must outlive the call.
  static const std::string none;
  return asset_ && state_ >= 0 ? asset_->states[static_cast<std::size_t>(state_)].name : none;
}

}  // namespace eng
