// The engine: scene loading, the lifecycle of objects and components, the frame.
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "platform/core/AssetPath.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"

namespace eng {

namespace {
// The constructor saves the previous engine and puts itself here; the destructor puts the saved
// one back. frame() also switches it for its own duration, so several engines can take turns.
Engine* g_current = nullptr;
// Slack for time comparisons, so a wait or a fixed step isn't a frame late because sums of float
// deltas fall a hair short.
constexpr double kTimeEpsilon = 1e-7;
constexpr int kMaxFixedStepsPerFrame = 10;
int g_phase = 0;
}  // namespace

double currentGameTime() { return g_current ? g_current->clock().time : 0; }
double currentRealTime() { return g_current ? g_current->clock().realtime : 0; }
// Each frame spans four ticks and g_phase picks one of them. In frame 5 the tick is 20, or 22
// during the end-of-frame pass, and dividing by 4 gives the frame back. The waits in runSequences
// rely on this.
long currentTick() { return g_current ? g_current->clock().frameCount * 4 + g_phase : 0; }

// Needs a current engine; check hasCurrent() first where there may be none.
Engine& Engine::current() { return *g_current; }
bool Engine::hasCurrent() { return g_current != nullptr; }

Engine::Engine(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)), previous_(g_current) {
  g_current = this;
}

Engine::~Engine() {
  // Tear down as a scene unload would, so components see their last hooks.
  const std::vector<GameObject*> all = roots_;
  unloading_ = true;
  for (auto* o : all) destroyNow(o);
  roots_.clear();
  running_.clear();
  destroyed_.clear();
  goneComponents_.clear();
  owned_.clear();
  // After the objects, whose last hooks may still reach them.
  services_.clear();
  if (g_current == this) g_current = previous_;
}

// --- Building scenes ---------------------------------------------------------------------

std::filesystem::path Engine::scenePath(const std::string& name) const {
  return assetDir_ / "scenes" / (name + ".json");
}

// Builds the scene and drops the result without installing it, so the running scene stays as it
// is.
void Engine::validateScene(const std::string& name) { SceneLoader(*this).buildNamed(name); }

PreparedScene Engine::prepareScene(const std::string& name) {
  return {name, SceneLoader(*this).buildNamed(name)};
}

void Engine::loadPrepared(PreparedScene scene) {
  // Built against the scene there was then; one built for another scene is built again.
  if (!scene.built || !roots_.empty()) {
    loadSceneNow(scene.name);
    return;
  }
  std::unique_ptr<BuiltScene> b(new BuiltScene(std::move(*scene.built)));
  install(std::move(b), scene.name);
}

// The build finishes before install starts, so a scene that fails to build leaves the old one in
// place.
void Engine::loadSceneNow(const std::string& name) { install(SceneLoader(*this).buildNamed(name), name); }

void Engine::loadSceneFromText(const std::string& name, const std::string& text, const std::string& file) {
  install(SceneLoader(*this).buildText(text, file), name);
}

// Just records the name; frame() loads it after its last sequences and the flush. A second call in
// the same frame replaces the first, and an empty name requests nothing.
void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

void Engine::install(std::unique_ptr<BuiltScene> b, const std::string& name) {
  // The old scene goes first, except what is kept across loads.
  std::vector<GameObject*> old;
  for (auto* r : roots_)
    if (!r->keep_) old.push_back(r);
  unloading_ = true;
  for (auto* r : old) destroyNow(r);
  flushDestroyed();  // also drops the old roots from the list
  unloading_ = false;
  sceneName_ = name;
  refusedTemplates_.clear();
  for (auto& o : b->owned) {
    o->engine_ = this;
    own(std::move(o));
  }
  peakLive_ = std::max(peakLive_, owned_.size());
  for (auto* r : b->roots) roots_.push_back(r);
  for (auto* c : b->comps) addToLists(c);
  templateCache_.insert(b->templates.begin(), b->templates.end());
  loading_ = true;
  for (auto* r : b->roots) wake(r);
  loading_ = false;
}

// An object that is hidden now is skipped and gets its Awake later, when notifyActiveChanged sees
// it become active.
void Engine::wake(GameObject* o) {
  if (!o->activeInHierarchy() || o->destroyPending_) return;
  enableHooks(o, true);
}

TemplateRef Engine::LoadTemplate(const std::string& name) {
  // Successful loads alone are cached, so a template that was missing or broken is looked up again
  // on the next call.
  if (auto it = templateCache_.find(name); it != templateCache_.end()) return it->second;
  std::string err;
  const auto path = assetPath(assetDir_ / "templates", name + ".json", err);
  if (path.empty()) {
    log().error("template '" + name + "' " + err);
    return {};
  }
  // A missing file gives an empty reference without a log line, unlike a refused name or a file
  // that fails to load.
  if (!std::filesystem::exists(path)) return {};
  Json doc;
  if (!loadJsonFile(path, FileKind::Template, doc, err)) {
    log().error("Error loading file: " + path.string());
    return {};
  }
  TemplateRef t{name, std::make_shared<const Json>(std::move(doc))};
  templateCache_[name] = t;
  return t;
}

namespace {
/// Objects a template's description makes (deeper than a scene may nest counts as one).
std::size_t objectsIn(const Json& d, int depth = 0) {
  std::size_t n = 1;
  if (depth < kMaxJsonDepth && d.is_object() && d.contains("children") && d["children"].is_array())
    for (const Json& c : d["children"]) n += objectsIn(c, depth + 1);
  return n;
}
}  // namespace

Engine::ObjectCounts Engine::objectCounts() const {
  return {owned_.size(), madeThisFrame_, peakLive_, peakMadeInAFrame_};
}

bool Engine::roomFor(const std::string& name, std::size_t count) {
  const bool tooMany = owned_.size() + count > kMaxObjects;
  if (!tooMany && madeThisFrame_ + count <= kMaxMadeInAFrame) return true;
  if (refusedTemplates_.insert(name).second)
    log().error("Instantiate: template '" + name + "' refused: " +
                (tooMany ? std::to_string(owned_.size()) + " objects are alive, and at most " +
                               std::to_string(kMaxObjects) + " may be"
                         : std::to_string(madeThisFrame_) + " objects were made this frame, and at most " +
                               std::to_string(kMaxMadeInAFrame) + " may be") +
                "; further copies are refused until there is room");
  return false;
}

void Engine::noteMade(std::size_t count) {
  madeThisFrame_ += count;
  peakMadeInAFrame_ = std::max(peakMadeInAFrame_, madeThisFrame_);
  peakLive_ = std::max(peakLive_, owned_.size());
}

GameObject* Engine::Instantiate(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent) {
  if (!t) {
    log().error("Instantiate: no template");
    return nullptr;
  }
  // Counted before anything is built, so a refusal costs little however often it comes.
  if (!roomFor(t.name, 1) || !roomFor(t.name, objectsIn(*t.description))) return nullptr;
  std::unique_ptr<BuiltScene> b;
  try {
    b = SceneLoader(*this).buildInstance(t);
  } catch (const SceneError& e) {
    log().error(e.what());
    return nullptr;
  }
  GameObject* root = b->roots.front();
  for (auto& owned : b->owned) {
    owned->engine_ = this;
    own(std::move(owned));
  }
  noteMade(b->owned.size());
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  } else {
    roots_.push_back(root);
  }
  for (auto* c : b->comps) addToLists(c);  // after the parent: under a parked one they wait
  root->transform.setPosition(position);
  root->transform.setRotation(rotation);
  if (inFrame_) {
    // Not inside the caller's call: a structural change waits for a defined point.
    root->wakePending_ = true;
    created_.emplace_back(root);
  } else {
    wake(root);
  }
  return root;
}

GameObject* Engine::Instantiate(const TemplateRef& t, Vec3 position, GameObject* parent) {
  // Quat takes w first, so this is the identity. It stays when the template has no "rotation" or
  // when that isn't three numbers, which are read as degrees about x, y and z.
  Quat rot(1, 0, 0, 0);
  if (t && t.description->is_object() && t.description->contains("rotation")) {
    const Json& r = (*t.description)["rotation"];
    if (r.is_array() && r.size() == 3 && r[0].is_number() && r[1].is_number() && r[2].is_number())
      rot = Quat(glm::radians(Vec3(r[0].get<float>(), r[1].get<float>(), r[2].get<float>())));
  }
  return Instantiate(t, position, rot, parent);
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
  auto o = std::make_unique<GameObject>(name);
  GameObject* raw = o.get();
  raw->engine_ = this;
  raw->awoken_ = true;  // components added to it wake as they come
  own(std::move(o));
  noteMade(1);
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
  } else {
    roots_.push_back(raw);
  }
  return raw;
}

// The counter is shared by all engines in the process, so no two calls get the same index.
std::size_t Engine::nextPoolIndex() {
  static std::size_t next = 0;
  return next++;
}

std::size_t Engine::nextServiceIndex() {
  static std::size_t next = 0;
  return next++;
}

void Engine::setSettings(Settings* s) {
  settings_ = s;
  // By index: a service that loads may ask for another, which may grow the list.
  for (std::size_t i = 0; i < services_.size(); ++i)
    if (services_[i]) services_[i]->settingsChanged(*this);
}

void Engine::addToLists(Component* c) {
  c->serial_ = ++lastSerial_;
  if (c->gameObject().parked()) return;  // listed when its object comes back
  c->listed_ = true;
  components_.push_back(c);
  for (auto& pool : pools_)
    if (pool) pool->offer(c);
}

// --- Parking -----------------------------------------------------------------------------

void Engine::Park(GameObject* o) {
  if (!o) return;
  parking_.emplace_back(o, Parking::Park);
  if (!inFrame_) applyParking();
}

void Engine::Unpark(GameObject* o) {
  if (!o) return;
  parking_.emplace_back(o, Parking::Unpark);
  if (!inFrame_) applyParking();
}

void Engine::reconcileParked(GameObject* o) {
  parking_.emplace_back(o, Parking::Reconcile);
  if (!inFrame_) applyParking();
}

std::vector<Component*> Engine::componentsBelow(GameObject* o, bool listed) const {
  std::vector<Component*> out;
  std::vector<GameObject*> stack{o};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (const auto& c : g->components_)
      if (c->alive() && c->listed_ == listed) out.push_back(c.get());
    for (GameObject* k : g->children_)
      if (!k->destroyPending_) stack.push_back(k);
  }
  std::sort(out.begin(), out.end(), [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
  return out;
}

void Engine::delist(const std::vector<Component*>& sorted) {
  if (sorted.empty()) return;
  for (Component* c : sorted) c->listed_ = false;
  eraseSorted(components_, sorted);
  for (auto& pool : pools_)
    if (pool) pool->remove(sorted);
}

void Engine::relist(const std::vector<Component*>& sorted) {
  if (sorted.empty()) return;
  for (Component* c : sorted) c->listed_ = true;
  mergeSorted(components_, sorted);
  for (auto& pool : pools_)
    if (pool) pool->insert(sorted);
}

void Engine::applyParking() {
  while (!parking_.empty()) {
    const auto batch = std::exchange(parking_, {});
    for (const auto& [weak, what] : batch) {
      GameObject* o = weak.get();
      if (!o || o->destroyPending_) continue;
      switch (what) {
        case Parking::Park:
          if (o->parked()) break;
          o->activeBeforePark_ = o->activeSelf_;
          o->SetActive(false);
          o->parked_ = true;
          delist(componentsBelow(o, true));
          break;
        case Parking::Unpark:
          if (!o->parked_) break;
          o->parked_ = false;
          if (o->parked()) break;  // still below another parked object
          relist(componentsBelow(o, false));
          o->SetActive(o->activeBeforePark_);
          break;
        case Parking::Reconcile:
          if (o->parked()) delist(componentsBelow(o, true));
          else relist(componentsBelow(o, false));
          break;
      }
    }
  }
}

void Engine::registerComponent(Component* c) {
  addToLists(c);
  GameObject& o = c->gameObject();
  // A component added by code to a live object wakes at once, as it would have with its scene.
  if (o.awoken_ && o.activeInHierarchy() && !loading_) enableComponent(c);
}

void Engine::adoptRoot(GameObject* o) { roots_.push_back(o); }
void Engine::removeRoot(GameObject* o) {
  // From the back: a root that is reparented is most often one made a moment ago.
  const auto it = std::find(roots_.rbegin(), roots_.rend(), o);
  // A reverse iterator's base() points one past its element, so it is advanced first. With roots
  // A, B, C and a match on B, it.base() is C and std::next(it).base() is B.
  if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void Engine::DontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  GameObject* root = o;
  while (root->parent_) root = root->parent_;
  // The mark goes on the topmost parent because install decides what to keep by looking at roots;
  // the whole tree under it is kept.
  root->keep_ = true;
}

// --- Lifecycle ---------------------------------------------------------------------------

// The one place a component wakes and is enabled: Awake once, then OnEnable unless it has run
// since the last OnDisable, then Start is queued for its first frame. An Awake that hides its
// own object leaves the component disabled.
void Engine::enableComponent(Component* c) {
  if (!c->awoken_) {
    // Set before the call, so an Awake that hides and shows its own object doesn't run a second
    // time.
    c->awoken_ = true;
    c->Awake();
  }
  if (!c->gameObject().activeInHierarchy() || !c->enabled_ || c->enableNotified_) return;
  c->enableNotified_ = true;
  c->OnEnable();
  // startQueued_ keeps a component that is disabled and enabled again before its first frame from
  // being queued twice.
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    startQueue_.push_back(c);
  }
}

// The one place a component is disabled: OnDisable, once, if OnEnable ran.
void Engine::disableComponent(Component* c) {
  if (!c->enableNotified_) return;
  // Cleared before the hook, so a change made inside OnDisable can't run OnDisable again.
  c->enableNotified_ = false;
  c->OnDisable();
}

// Walks a subtree, parent before children. A child that is itself hidden is skipped with all below
// it, since showing its parent doesn't make it active. When enabling, callers have checked that
// the object is active in the hierarchy.
void Engine::enableHooks(GameObject* o, bool enable) {
  if (enable) {
    if (!o->activeSelf_) return;
    o->awoken_ = true;
    // Index loop: a hook may add components.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      enableComponent(o->components_[i].get());
      if (!o->activeInHierarchy()) return;  // a hook hid its own object
    }
    // A copy, because hooks may reparent or add children during the walk.
    const std::vector<GameObject*> kids = o->children_;
    for (auto* k : kids) enableHooks(k, true);
  } else {
    if (!o->activeSelf_ && o->awoken_ == false) return;
    for (auto& cp : o->components_) {
      disableComponent(cp.get());
      // Hiding an object ends its sequences for good; showing it again doesn't resume them.
      // Disabling a single component through notifyEnabledChanged leaves its sequences running.
      stopAllSequences(cp.get());
    }
    const std::vector<GameObject*> kids = o->children_;
    for (auto* k : kids)
      if (k->activeSelf_) enableHooks(k, false);
  }
}

// True if the object or any parent is still waiting for wakeCreated, in which case its hooks must
// not run yet.
bool Engine::wakePendingAt(const GameObject* o) const {
  for (; o; o = o->parent_)
    if (o->wakePending_) return true;
  return false;
}

void Engine::wakeCreated() {
  while (!created_.empty()) {
    // The batch is taken out first because waking can instantiate more objects, which land in
    // created_ and are handled by the next round of the loop.
    const auto batch = std::exchange(created_, {});
    for (const auto& w : batch) {
      GameObject* o = w.get();
      // The reference is empty if the object has been destroyed since it was made.
      if (!o || !o->wakePending_) continue;
      o->wakePending_ = false;
      if (!wakePendingAt(o)) wake(o);  // under another new object, it wakes with that one
    }
  }
}

// wasActive is the state in the hierarchy before the change. Showing a child under a hidden parent
// goes from inactive to inactive, so no hook runs.
void Engine::notifyActiveChanged(GameObject* o, bool wasActive) {
  const bool now = o->activeInHierarchy();
  if (now == wasActive || o->destroyPending_ || wakePendingAt(o)) return;
  enableHooks(o, now);
}

void Engine::notifyEnabledChanged(Component* c, bool wasEnabled) {
  GameObject& o = c->gameObject();
  // For an object that is hidden or not yet awake nothing runs now; enableComponent reads enabled_
  // when the object wakes.
  if (!o.activeInHierarchy() || !o.awoken_ || o.destroyPending_) return;
  if (c->enabled_ && !wasEnabled) enableComponent(c);
  else if (!c->enabled_ && wasEnabled) disableComponent(c);
}

// Just queues the object, which stays in the scene and can be found until flushDestroyed. Queuing
// it twice is harmless, because the flush skips what is no longer alive.
void Engine::Destroy(GameObject* o) {
  if (!o || o->destroyPending_ || !o->alive()) return;
  destroyQueue_.push_back(o);
}

void Engine::Destroy(Component* c) {
  if (!c || !c->alive()) return;
  componentDestroyQueue_.push_back(c);
}

// Destroyed objects leave their parent's list and the roots in one pass afterwards (the
// children below, the rest in flushDestroyed and the destructor), so removing n objects costs n
// and not n squared; until then they stay in place, marked, and lookups pass over them.
void Engine::destroyNow(GameObject* o) {
  if (o->destroyPending_) return;
  // Children go first, so a parent's OnDestroy sees them gone.
  const std::vector<GameObject*> kids = o->children_;
  for (auto* k : kids) destroyNow(k);
  std::erase_if(o->children_, [](const GameObject* k) { return k->destroyPending_; });
  for (auto& cp : o->components_) disableComponent(cp.get());
  // Its timed sequences end with it: a sequence whose owner is gone never resumes, and the
  // frame sweeps it out (stopping them here would scan every sequence for every component).
  for (auto& cp : o->components_) {
    Component* c = cp.get();
    if (c->awoken_) c->OnDestroy();
    c->markDestroyed();
    goneComponents_.push_back(c);
  }
  o->destroyPending_ = true;
  o->markDestroyed();
  destroyed_.push_back(o);
}

void Engine::destroyComponentNow(Component* c) {
  if (!c->alive()) return;
  disableComponent(c);
  if (c->awoken_) c->OnDestroy();
  stopAllSequences(c);
  c->markDestroyed();
  goneComponents_.push_back(c);
}

void Engine::flushDestroyed() {
  if (destroyQueue_.empty() && componentDestroyQueue_.empty() && destroyed_.empty() && goneComponents_.empty()) return;
  // OnDestroy may destroy more; keep going until the queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto* o : objs)
      if (o->alive()) destroyNow(o);
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto* c : comps) destroyComponentNow(c);
  }
  // Only what went, and the objects it went from, are visited: the cost follows what was
  // destroyed, not the size of the scene.
  std::erase_if(roots_, [](const GameObject* o) { return o->destroyPending_; });
  std::vector<Component*> gone = std::exchange(goneComponents_, {});
  std::vector<Component*> listed;
  listed.reserve(gone.size());
  for (Component* c : gone)
    if (c->listed_) listed.push_back(c);
  std::sort(listed.begin(), listed.end(), [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
  eraseSorted(components_, listed);
  for (auto& pool : pools_)
    if (pool) pool->remove(listed);
  std::erase_if(startQueue_, [](Component* c) { return !c->alive(); });
  std::erase_if(running_, [](const Running& r) { return !r.owner; });
  for (Component* c : gone) {
    GameObject& o = *c->gameObject_;
    if (o.destroyPending_) continue;  // it goes with its object
    auto& cs = o.components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& k) { return !k->alive(); }),
             cs.end());
  }
  const std::vector<GameObject*> objects = std::exchange(destroyed_, {});
  for (GameObject* o : objects)
    if (GameObject* p = o->parent_; p && !p->destroyPending_)
      std::erase_if(p->children_, [](const GameObject* k) { return k->destroyPending_; });
  for (GameObject* o : objects) {
    // The last object takes the freed place: what owns an object has no order.
    const std::size_t at = o->ownedIndex_;
    if (at != owned_.size() - 1) {
      std::swap(owned_[at], owned_.back());
      owned_[at]->ownedIndex_ = at;
    }
    owned_.pop_back();
  }
}

void Engine::own(std::unique_ptr<GameObject> o) {
  o->ownedIndex_ = owned_.size();
  owned_.push_back(std::move(o));
}

void Engine::runStarts() {
  // Components enabled by a Start go into the fresh queue and get their own Start in the next
  // frame.
  auto queue = std::move(startQueue_);
  startQueue_.clear();
  for (auto* c : queue) {
    if (!c->alive()) continue;
    // Cleared even if the component turns out to be disabled, so that enableComponent can queue it
    // again.
    c->startQueued_ = false;
    if (c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    c->Start();
  }
}

// --- Sequences ---------------------------------------------------------------------------

namespace {
/// Runs a sequence to its next wait; a sequence that throws ends there, with one error line.
void resumeSequence(Sequence::Handle h, const std::string& name) {
  h.resume();
  if (auto err = h.promise().error) {
    h.promise().error = nullptr;
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      log().error("timed sequence '" + name + "' failed: " + e.what());
    } catch (...) {
      log().error("timed sequence '" + name + "' failed");
    }
  }
}
}  // namespace

void Engine::startSequence(Component* owner, const std::string& name, Sequence seq) {
  if (!seq.valid()) return;
  // Listed before it first runs, so the sequence can already be found or stopped by name from
  // inside that first stretch. An earlier sequence of the same name isn't replaced here.
  running_.push_back({Weak<Component>(owner), name, std::move(seq), false});
  // Runs at once up to its first wait.
  resumeSequence(running_.back().seq.handle(), name);
}

// Marks and doesn't erase, because the call may come from a sequence that runSequences is
// resuming; erasing would shift the list under its loop. Every sequence of this owner with the
// name is marked.
void Engine::stopSequence(Component* owner, const std::string& name) {
  for (auto& r : running_)
    if (r.owner.get() == owner && r.name == name) r.stopped = true;
}

void Engine::stopAllSequences(Component* owner) {
  for (auto& r : running_)
    if (r.owner.get() == owner) r.stopped = true;
}

bool Engine::sequenceRunning(const Component* owner, const std::string& name) const {
  for (const auto& r : running_)
    if (r.owner.get() == owner && r.name == name && !r.stopped && !r.seq.done()) return true;
  return false;
}

// Called twice a frame: after Update for frame and time waits, and after rendering for
// end-of-frame waits. Each pass resumes a ready sequence once, up to its next wait, then drops the
// finished, stopped and ownerless ones.
void Engine::runSequences(bool endOfFrame) {
  g_phase = endOfFrame ? 2 : 0;
  const long tick = currentTick();
  const std::size_t n = running_.size();  // those started during the pass wait for the next
  for (std::size_t i = 0; i < n; ++i) {
    Running& r = running_[i];
    if (r.stopped || r.seq.done() || !r.owner) continue;
    const WaitState& w = r.seq.wait();
    bool ready = false;
    switch (w.kind) {
      case WaitState::Kind::EndOfFrame:
        // A wait set on tick 20 is ready at tick 22, the end of the same frame. One set during
        // that pass, on tick 22, isn't below 22 and waits for the next frame's 26.
        ready = endOfFrame && w.setOnTick < tick;
        break;
      case WaitState::Kind::NextFrame:
        // Waits set on ticks 20 and 22 both divide to frame 5, so either resumes in frame 6.
        ready = !endOfFrame && w.setOnTick / 4 < clock_.frameCount;
        break;
      case WaitState::Kind::ScaledSeconds:
        // The frame check makes even a wait of zero seconds last until the next frame, so a loop
        // of such waits can't spin within one.
        ready = !endOfFrame && w.setOnTick / 4 < clock_.frameCount && clock_.time + kTimeEpsilon >= w.until;
        break;
      case WaitState::Kind::RealSeconds:
        ready = !endOfFrame && w.setOnTick / 4 < clock_.frameCount && clock_.realtime + kTimeEpsilon >= w.until;
        break;
      default:
        break;
    }
    if (!ready) continue;
    const std::string name = r.name;  // the sequence may start others, growing the list
    // r may dangle once this returns, as the list can move when it grows; nothing below uses it.
    resumeSequence(r.seq.handle(), name);
  }
  g_phase = 0;
  std::erase_if(running_, [](const Running& r) { return r.stopped || r.seq.done() || !r.owner; });
}

void Engine::invokeLater(Component* owner, const std::string& op, float delay) {
  // Due times are on the scaled clock: a delay of 0.5 asked for at time 2.0 is due at 2.5, and it
  // doesn't come closer while timeScale is 0.
  delayed_.push_back({Weak<Component>(owner), op, clock_.time + delay});
}

void Engine::runDelayed() {
  const std::size_t n = delayed_.size();
  std::vector<Delayed> due;
  std::vector<Delayed> keep;
  for (std::size_t i = 0; i < n; ++i) {
    if (clock_.time + kTimeEpsilon >= delayed_[i].at)
      due.push_back(delayed_[i]);
    else
      keep.push_back(delayed_[i]);
  }
  for (std::size_t i = n; i < delayed_.size(); ++i) keep.push_back(delayed_[i]);
  // The list is settled before any call is made, so an operation that invokes again, even with no
  // delay, is called in a later frame.
  delayed_ = std::move(keep);
  for (auto& d : due) {
    Component* c = d.owner.get();
    // Calls whose owner is gone are dropped silently. A disabled owner is still called.
    if (!c) continue;
    try {
      callOperation(*c, d.op, {});
    } catch (const std::exception& e) {
      log().error(std::string("Invoke: ") + e.what());
    }
  }
}

void Engine::callOperation(Component& c, const std::string& op, const Arg& arg) {
  const OpInfo* info = c.type().op(op);
  // Thrown to the caller; runDelayed turns it into a log line so the other due calls still go
  // ahead.
  if (!info) throw std::invalid_argument("unknown operation '" + c.type().name + "." + op + "'");
  info->call(c, arg);
}

// --- The frame ---------------------------------------------------------------------------

void Engine::runPhase(void (System::*phase)(Engine&)) {
  for (auto& s : systems_) (s.get()->*phase)(*this);
  wakeCreated();
}

void Engine::frame(float realDt) {
  Engine* saved = g_current;
  g_current = this;
  clock_.frameCount++;
  madeThisFrame_ = 0;
  clock_.unscaledDeltaTime = realDt;
  clock_.deltaTime = realDt * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  clock_.realtime += realDt;
  // Cleared however the frame ends (a scripted call may throw out of it).
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);

  runPhase(&System::input);
  runStarts();
  wakeCreated();
  runPhase(&System::calls);
  runPhase(&System::press);

  fixedAccumulator_ += clock_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ + kTimeEpsilon >= clock_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= clock_.fixedDeltaTime;
    ++steps;
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->started_ && c->alive() && c->isActiveAndEnabled()) c->FixedUpdate();
    }
    wakeCreated();
    runPhase(&System::fixedStep);
  }
  if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;  // a long stall: drop the backlog

  {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->started_ && c->alive() && c->isActiveAndEnabled()) c->Update();
    }
  }
  wakeCreated();
  runDelayed();
  runSequences(false);
  wakeCreated();
  {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->started_ && c->alive() && c->isActiveAndEnabled()) c->LateUpdate();
    }
  }
  wakeCreated();
  runPhase(&System::lateUpdate);
  runPhase(&System::tweens);
  runPhase(&System::render);
  runSequences(true);
  wakeCreated();
  runPhase(&System::endOfFrame);
  flushDestroyed();
  applyParking();
  if (!pendingScene_.empty()) {
    const std::string name = std::exchange(pendingScene_, {});
    try {
      loadSceneNow(name);
    } catch (const SceneError& e) {
      log().error(e.what());
    }
  }
  runPhase(&System::frameDone);
  g_current = saved ? saved : this;
}

// --- Finding -----------------------------------------------------------------------------

GameObject* Engine::FindPath(const std::string& path) const {
  // Splits off the first name: "ui/panel/ok" looks for a root "ui" and asks it for "panel/ok".
  // When several roots share the name, each is tried until one has the rest. Unlike Find, hidden
  // roots count too.
  const auto slash = path.find('/');
  const std::string first = path.substr(0, slash);
  for (auto* r : roots_) {
    if (r->name != first || r->destroyPending_) continue;
    if (slash == std::string::npos) return r;
    if (auto* o = r->Find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

// Lists a parent before its children, which settles which object Find returns when several share a
// name.
void Engine::collectAll(GameObject* o, std::vector<GameObject*>& out) const {
  out.push_back(o);
  for (auto* c : o->children_) collectAll(c, out);
}

std::vector<GameObject*> Engine::allObjects() const {
  std::vector<GameObject*> out;
  for (auto* r : roots_)
    if (!r->destroyPending_) collectAll(r, out);
  return out;
}

// Builds a list of the whole scene on every call, so keep the result instead of searching each
// frame.
GameObject* Engine::Find(const std::string& name) const {
  for (auto* o : allObjects())
    if (o->name == name && o->activeInHierarchy()) return o;
  return nullptr;
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  for (auto* o : allObjects())
    if (o->tag == tag && o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto* o : allObjects())
    if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
  return out;
}

long Engine::today() const {
  if (today_) return *today_;
  const auto now = static_cast<long>(std::time(nullptr));
  if (now != clockSecond_) {
    clockSecond_ = now;
    clockDay_ = localDay(now);
  }
  return clockDay_;
}

float Engine::randomRange(float a, float b) {
  // Written this way round so that a NaN bound also returns a; the distribution needs ordered
  // bounds.
  if (!(b > a)) return a;
  return std::uniform_real_distribution<float>(a, b)(rng_);
}

int Engine::randomRange(int a, int b) {
  if (b <= a) return a;
  // The upper bound is left out: randomRange(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(a, b - 1)(rng_);
}

}  // namespace eng
