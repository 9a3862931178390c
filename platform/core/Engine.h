// The engine: owns the scene's objects, runs the frame in its fixed order, and holds time,
// input, randomness, the stored settings and the game's services (state that outlives scenes,
// one of each per engine). One engine is current at a time.
//
// The moments, once and for all:
//  - A scene load builds and checks every object first; a bad file changes nothing. Then the old
//    scene is destroyed (kept objects stay) and each new active object, depth first, wakes: for
//    each component Awake, then OnEnable. Inactive objects wake when first shown.
//  - A frame: time advances, then the phases of platform/core/System.h run with the component
//    moments between them: Start for components that have not started (once, before their
//    first update); fixed steps of 0.02 s as the scaled time requires (FixedUpdate, then the
//    physics systems); Update; delayed calls and timed sequences; LateUpdate; end-of-frame waits;
//    deferred destruction (OnDisable, then OnDestroy, children first; weak references read as
//    none from here on); a scene load asked for during the frame.
//  - Hiding an object calls OnDisable on what it hides and stops their timed sequences;
//    showing it calls OnEnable (and Awake the first time).
#pragma once

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Calendar.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/PreparedScene.h"
#include "platform/core/Reflect.h"
#include "platform/core/System.h"

namespace eng {

class Settings;
struct BuiltScene;
class WindowControls;
class Camera;

/// State of the game's own that one engine holds: one of each type, made on first use and
/// destroyed with the engine after its objects, so a new engine starts with fresh ones.
class Service {
 public:
  virtual ~Service() = default;
  /// The engine's stored settings have been set (or replaced): load what comes from them.
  virtual void settingsChanged(Engine&) {}
};

/// Frame time, game time, the time scale and real time.
struct Clock {
  float deltaTime = 0;          // scaled seconds of this frame
  float unscaledDeltaTime = 0;  // real seconds of this frame
  double time = 0;              // scaled game seconds since start
  double realtime = 0;          // real seconds since start
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  int targetFrameRate = 60;
  long frameCount = 0;
};

class Engine {
 public:
  explicit Engine(std::filesystem::path assetDir = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The current engine (the most recently constructed live one).
  static Engine& current();
  static bool hasCurrent();

  // --- Scenes ---------------------------------------------------------------------------
  /// Loads `name` from the asset folder now, replacing the current scene. Throws SceneError
  /// (and changes nothing) when the file is missing or bad.
  void loadSceneNow(const std::string& name);
  /// Builds a scene from JSON text (tests and tools); `file` names it in errors.
  void loadSceneFromText(const std::string& name, const std::string& text, const std::string& file);
  /// Loads `name` at the end of this frame; a bad scene is logged and the current one stays.
  void LoadScene(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  /// True while a scene load tears down the old scene, or the engine itself closes.
  bool unloading() const { return unloading_; }
  std::filesystem::path scenePath(const std::string& name) const;
  const std::filesystem::path& assetDir() const { return assetDir_; }
  /// Checks a scene file without loading it (throws SceneError).
  void validateScene(const std::string& name);
  /// A scene file checked and built, ready to load (throws SceneError): a start that checks
  /// the scene before it writes anything need not build it twice.
  PreparedScene prepareScene(const std::string& name);
  /// Loads a prepared scene now, as loadSceneNow would have loaded its file then.
  void loadPrepared(PreparedScene scene);

  // --- Objects --------------------------------------------------------------------------
  /// Templates are scene data, and one that makes copies of itself would grow without end:
  /// past these an instance is refused (Instantiate gives null, with one error line naming the
  /// template each scene), and the game goes on with what it has.
  static constexpr std::size_t kMaxObjects = 100000;
  static constexpr std::size_t kMaxMadeInAFrame = 10000;
  /// Objects alive now (destroyed ones until the end of their frame), made this frame, and the
  /// most of each there have been.
  struct ObjectCounts {
    std::size_t live = 0, madeThisFrame = 0, peakLive = 0, peakMadeInAFrame = 0;
  };
  ObjectCounts objectCounts() const;

  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  /// Makes an object from a template at a world position and rotation. Outside a frame it wakes
  /// at once; during a frame it is in the scene at once (found, parented, shown or hidden) but
  /// wakes at the frame's next wake point, after the call that made it has returned. Null when
  /// the template is missing or bad, or the limits above refuse it.
  GameObject* Instantiate(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  /// Makes an object from a template at a world position, keeping the template's own rotation.
  GameObject* Instantiate(const TemplateRef& t, Vec3 position, GameObject* parent = nullptr);
  /// A template from the resources folder ("templates/NAME.json"), empty when absent.
  TemplateRef LoadTemplate(const std::string& name);
  /// Destroys at the end of the frame (the object and its children).
  void Destroy(GameObject* o);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* o);
  /// Takes an object and everything below it out of play: hidden as SetActive(false) would hide
  /// it, and its components out of every list the frame and its systems walk, so it costs nothing
  /// per frame. Unpark brings it back as it was (SetActive on it meanwhile is kept for then).
  /// Both take effect at the end of the frame, at once outside one. Objects below a parked one
  /// are not parked again.
  void Park(GameObject* o);
  void Unpark(GameObject* o);
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// An object by "a/b/c" path from the scene root.
  GameObject* FindPath(const std::string& path) const;
  /// The first active object with this name anywhere.
  GameObject* Find(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (T* t : componentsOf<T>())
      if (t->alive() && t->gameObject().activeInHierarchy() && !t->gameObject().destroyPending()) return t;
    return nullptr;
  }
  /// Every object, depth first, children in order.
  std::vector<GameObject*> allObjects() const;

  // --- The frame ------------------------------------------------------------------------
  /// Runs one frame of `realDt` real seconds (the frame time before the time scale).
  void frame(float realDt);

  // --- Systems --------------------------------------------------------------------------
  /// Adds a system; it takes part in every frame from the next phase on, after those added
  /// before it.
  template <class S, class... A>
  S& addSystem(A&&... args) {
    auto s = std::make_unique<S>(std::forward<A>(args)...);
    S& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  /// The first system of type S, or null.
  template <class S>
  S* system() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }
  /// Every live or just-destroyed component that is a T, in creation order. Kept up to date
  /// as components come and go (the first call for a type builds its list); check alive().
  template <class T>
  const std::vector<T*>& componentsOf() const {
    const std::size_t index = poolIndex<T>;
    if (index >= pools_.size()) pools_.resize(index + 1);
    auto& slot = pools_[index];
    if (!slot) {
      auto pool = std::make_unique<Pool<T>>();
      for (Component* c : components_) pool->offer(c);
      slot = std::move(pool);
    }
    return static_cast<Pool<T>&>(*slot).items;
  }

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  std::mt19937& random() { return rng_; }
  void seed(unsigned s) { rng_.seed(s); }
  /// Uniform float in [a, b).
  float randomRange(float a, float b);
  /// Uniform int in [a, b).
  int randomRange(int a, int b);
  /// Today's local date as a day number (Calendar.h): the day set, else this machine's clock.
  long today() const;
  /// Fixes the date (a headless run's), or gives it back to the clock.
  void setToday(std::optional<long> day) { today_ = day; }

  /// The game's data folder, where files of its own sit beside the stored settings; empty
  /// when the run keeps none.
  void setDataDir(std::filesystem::path dir) { dataDir_ = std::move(dir); }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  /// Where kept sounds go: the one set, else "recordings" in the data folder.
  void setRecordingsDir(std::filesystem::path dir) { recordingsDir_ = std::move(dir); }
  std::filesystem::path recordingsDir() const {
    return recordingsDir_.empty() ? dataDir_ / "recordings" : recordingsDir_;
  }
  /// Sets the stored settings; every service made so far hears of it.
  void setSettings(Settings* s);
  Settings* settings() const { return settings_; }
  /// The window the run shows in (the settings' full screen asks it), null when none is set.
  void setWindow(WindowControls* w) { window_ = w; }
  WindowControls* window() const { return window_; }
  /// Screen size in logical pixels (the render device's, or the configured size headless).
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 s) { screenSize_ = s; }

  // --- Game services --------------------------------------------------------------------
  /// The engine's one T (a Service), made on first use (from the engine, when T takes one).
  template <class T>
  T& service() const {
    static_assert(std::is_base_of_v<Service, T>);
    const std::size_t index = serviceIndex<T>;
    if (index >= services_.size() || !services_[index]) {
      // Made before its slot is taken: a service that asks for another as it is made may
      // grow the list.
      std::unique_ptr<Service> made;
      if constexpr (std::is_constructible_v<T, Engine&>)
        made = std::make_unique<T>(const_cast<Engine&>(*this));
      else
        made = std::make_unique<T>();
      if (index >= services_.size()) services_.resize(index + 1);
      services_[index] = std::move(made);
    }
    return static_cast<T&>(*services_[index]);
  }

  // --- Sequences (used by Component) ----------------------------------------------------
  void startSequence(Component* owner, const std::string& name, Sequence seq);
  void stopSequence(Component* owner, const std::string& name);
  void stopAllSequences(Component* owner);
  bool sequenceRunning(const Component* owner, const std::string& name) const;
  void invokeLater(Component* owner, const std::string& op, float delay);

  /// Calls an operation as a control would (throws std::invalid_argument when unknown).
  static void callOperation(Component& c, const std::string& op, const Arg& arg);
  /// Every component, in creation order.
  const std::vector<Component*>& components() const { return components_; }

  // --- Lifecycle plumbing ---------------------------------------------------------------
  void notifyActiveChanged(GameObject* o, bool wasActive);
  void notifyEnabledChanged(Component* c, bool wasEnabled);
  void registerComponent(Component* c);
  /// An object moved into or out of a parked one: its components follow at the end of the frame.
  void reconcileParked(GameObject* o);
  void adoptRoot(GameObject* o);
  void removeRoot(GameObject* o);

 private:
  static std::size_t nextPoolIndex();
  static std::size_t nextServiceIndex();
  template <class T>
  static inline const std::size_t serviceIndex = nextServiceIndex();
  // A small number per component type asked for, so finding its list is an index, not a lookup.
  template <class T>
  static inline const std::size_t poolIndex = nextPoolIndex();

  struct PoolBase {
    virtual ~PoolBase() = default;
    virtual void offer(Component* c) = 0;
    virtual void prune() = 0;
    /// Takes out or puts back components sorted by serial, keeping the list in creation order.
    virtual void remove(const std::vector<Component*>& sorted) = 0;
    virtual void insert(const std::vector<Component*>& sorted) = 0;
  };
  template <class T>
  struct Pool final : PoolBase {
    std::vector<T*> items;
    // Whether components of a registered type are Ts, once asked: a cast per type, not per component.
    std::vector<std::pair<const ComponentType*, T*>> kinds;
    T* as(Component* c) {
      const ComponentType* k = typeOf(c);
      if (!k) return dynamic_cast<T*>(c);
      for (const auto& [kind, sample] : kinds)
        if (kind == k) return sample ? static_cast<T*>(c) : nullptr;
      T* t = dynamic_cast<T*>(c);
      kinds.emplace_back(k, t);
      return t;
    }
    void offer(Component* c) override {
      if (T* t = as(c)) items.push_back(t);
    }
    void prune() override {
      std::erase_if(items, [](T* t) { return !t->alive(); });
    }
    void remove(const std::vector<Component*>& sorted) override {
      std::vector<T*> gone;
      for (Component* c : sorted)
        if (T* t = as(c)) gone.push_back(t);
      eraseSorted(items, gone);
    }
    void insert(const std::vector<Component*>& sorted) override {
      std::vector<T*> back;
      for (Component* c : sorted)
        if (T* t = as(c)) back.push_back(t);
      mergeSorted(items, back);
    }
  };
  static const ComponentType* typeOf(const Component* c) { return c->type_; }
  /// `from` and `which` sorted by serial; `which` holds only members of `from`.
  template <class T>
  static void eraseSorted(std::vector<T*>& from, const std::vector<T*>& which) {
    if (which.empty()) return;
    std::size_t out = 0, w = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (w < which.size() && from[i] == which[w]) {
        ++w;
        continue;
      }
      from[out++] = from[i];
    }
    from.resize(out);
  }
  template <class T>
  static void mergeSorted(std::vector<T*>& into, const std::vector<T*>& more) {
    if (more.empty()) return;
    std::vector<T*> merged;
    merged.reserve(into.size() + more.size());
    std::merge(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(merged),
               [](const T* a, const T* b) { return a->serial() < b->serial(); });
    into = std::move(merged);
  }
  struct Running {
    Weak<Component> owner;
    std::string name;
    Sequence seq;
    bool stopped = false;
  };
  struct Delayed {
    Weak<Component> owner;
    std::string op;
    double at;
  };

  void install(std::unique_ptr<BuiltScene> b, const std::string& name);
  /// Whether `count` more objects of template `name` fit the limits; says so once if not.
  bool roomFor(const std::string& name, std::size_t count);
  void noteMade(std::size_t count);
  void wake(GameObject* o);
  void enableHooks(GameObject* o, bool enable);
  void enableComponent(Component* c);
  /// The wake point: objects made since the last one wake, in the order they were made.
  void wakeCreated();
  bool wakePendingAt(const GameObject* o) const;
  void disableComponent(Component* c);
  void runStarts();
  void runSequences(bool endOfFrame);
  void runDelayed();
  void flushDestroyed();
  void destroyNow(GameObject* o);
  void destroyComponentNow(Component* c);
  void collectAll(GameObject* o, std::vector<GameObject*>& out) const;
  void addToLists(Component* c);
  void runPhase(void (System::*phase)(Engine&));
  void own(std::unique_ptr<GameObject> o);
  void applyParking();
  /// The subtree's components that are (or are not) in the lists, sorted by serial.
  std::vector<Component*> componentsBelow(GameObject* o, bool listed) const;
  void delist(const std::vector<Component*>& sorted);
  void relist(const std::vector<Component*>& sorted);

  std::filesystem::path assetDir_;
  std::string sceneName_;
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  // Destroyed and not yet freed or taken out of the lists (the next flush does it).
  std::vector<GameObject*> destroyed_;
  std::vector<Component*> goneComponents_;
  std::deque<Running> running_;
  std::vector<Delayed> delayed_;
  std::string pendingScene_;
  std::vector<std::unique_ptr<System>> systems_;
  mutable std::vector<std::unique_ptr<PoolBase>> pools_;  // by poolIndex; empty until asked for
  WindowControls* window_ = nullptr;
  mutable std::vector<std::unique_ptr<Service>> services_;  // by serviceIndex; empty until asked for
  std::map<std::string, TemplateRef> templateCache_;
  Clock clock_;
  std::mt19937 rng_{1};
  std::optional<long> today_;
  // The clock's day, worked out again only when the clock's second has changed.
  mutable long clockSecond_ = -1;
  mutable long clockDay_ = 0;
  double fixedAccumulator_ = 0;
  Settings* settings_ = nullptr;
  std::filesystem::path dataDir_;
  std::filesystem::path recordingsDir_;
  Vec2 screenSize_{540, 960};
  Engine* previous_ = nullptr;
  bool loading_ = false;
  bool unloading_ = false;
  long lastSerial_ = 0;
  bool inFrame_ = false;
  std::vector<Weak<GameObject>> created_;  // made during the frame, waiting for the wake point
  std::size_t madeThisFrame_ = 0, peakLive_ = 0, peakMadeInAFrame_ = 0;
  std::set<std::string> refusedTemplates_;  // said so in this scene already
  enum class Parking { Park, Unpark, Reconcile };
  std::vector<std::pair<Weak<GameObject>, Parking>> parking_;  // waiting for the end of the frame
};

/// Shorthands for game code.
inline Engine& engine() { return Engine::current(); }
inline float deltaTime() { return Engine::current().clock().deltaTime; }

}  // namespace eng
