// The engine: owns the scene's objects, runs the frame in its fixed order, and holds time,
// input, randomness and the stored settings. One engine is current at a time.
//
// The moments, once and for all:
//  - A scene load builds and checks every object first; a bad file changes nothing. Then the old
//    scene is destroyed (kept objects stay) and each new active object, depth first, wakes: for
//    each component Awake, then OnEnable. Inactive objects wake when first shown.
//  - A frame: time advances; queued input applies; Start runs for components that have not
//    started (once, before their first update); scripted calls; presses; fixed steps of 0.02 s
//    as the scaled time requires (FixedUpdate, then physics); Update; delayed calls and timed
//    sequences; LateUpdate; late systems (visibility); drawing; end-of-frame waits; the dump
//    hook; deferred destruction (OnDisable, then OnDestroy, children first; weak references
//    read as none from here on); a scene load asked for during the frame; the commit of the
//    settings written during the frame (and that load), all in one transaction.
//  - Hiding an object calls OnDisable on what it hides and stops their timed sequences;
//    showing it calls OnEnable (and Awake the first time).
#pragma once

#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"

namespace eng {

class Settings;
class RenderDevice;
class Camera;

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
  std::filesystem::path scenePath(const std::string& name) const;
  const std::filesystem::path& assetDir() const { return assetDir_; }
  /// Checks a scene file without loading it (throws SceneError).
  void validateScene(const std::string& name);

  // --- Objects --------------------------------------------------------------------------
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  /// Makes an object from a template at a world position and rotation; it wakes at once.
  GameObject* Instantiate(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  /// Makes an object from a template at a world position, keeping the template's own rotation.
  GameObject* Instantiate(const TemplateRef& t, Vec3 position, GameObject* parent = nullptr);
  /// A template from the resources folder ("templates/NAME.json"), empty when absent.
  TemplateRef LoadTemplate(const std::string& name);
  /// Destroys at the end of the frame (the object and its children).
  void Destroy(GameObject* o);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* o);
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// An object by "a/b/c" path from the scene root.
  GameObject* FindPath(const std::string& path) const;
  /// The first active object with this name anywhere.
  GameObject* Find(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (auto* c : components_)
      if (auto* t = dynamic_cast<T*>(c); t && c->gameObject().activeInHierarchy() && !c->gameObject().destroyPending())
        return t;
    return nullptr;
  }
  /// Every object, depth first, children in order.
  std::vector<GameObject*> allObjects() const;

  // --- The frame ------------------------------------------------------------------------
  /// Queues input for the start of the next frame.
  void queueInput(const InputEvent& e) { pendingInput_.push_back(e); }
  /// Runs one frame of `realDt` real seconds (the frame time before the time scale).
  void frame(float realDt);
  /// Hooks into the frame, in the order they run: after starts (scripted calls), presses (UI,
  /// pressed colliders), after each fixed step (physics), after late updates, drawing, and the
  /// very end (dumps).
  std::vector<std::function<void()>> earlySystems;  // after input, before starts (microphone)
  std::function<void()> onFrameStart;
  std::vector<std::function<void()>> pressSystems;
  std::vector<std::function<void()>> fixedSystems;
  std::vector<std::function<void()>> lateSystems;  // after late updates (visibility reports)
  std::function<void()> onRender;
  std::function<void()> onFrameEnd;

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Input& input() { return input_; }
  std::mt19937& random() { return rng_; }
  void seed(unsigned s) { rng_.seed(s); }
  /// Uniform float in [a, b).
  float randomRange(float a, float b);
  /// Uniform int in [a, b).
  int randomRange(int a, int b);

  void setSettings(Settings* s) { settings_ = s; }
  Settings* settings() const { return settings_; }
  void setRenderDevice(RenderDevice* d) { render_ = d; }
  RenderDevice* renderDevice() const { return render_; }
  /// Screen size in logical pixels (the render device's, or the configured size headless).
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 s) { screenSize_ = s; }

  // --- Sequences (used by Component) ----------------------------------------------------
  void startSequence(Component* owner, const std::string& name, Sequence seq);
  void stopSequence(Component* owner, const std::string& name);
  void stopAllSequences(Component* owner);
  bool sequenceRunning(const Component* owner, const std::string& name) const;
  void invokeLater(Component* owner, const std::string& op, float delay);

  /// Calls an operation as a control would (throws std::invalid_argument when unknown).
  static void callOperation(Component& c, const std::string& op, const Arg& arg);
  /// Every component, in creation order (systems such as rendering walk it).
  const std::vector<Component*>& components() const { return components_; }

  // --- Lifecycle plumbing ---------------------------------------------------------------
  void notifyActiveChanged(GameObject* o, bool wasActive);
  void notifyEnabledChanged(Component* c, bool wasEnabled);
  void registerComponent(Component* c);
  void adoptRoot(GameObject* o);
  void removeRoot(GameObject* o);

 private:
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

 public:
  struct Built;

 private:

  std::unique_ptr<Built> build(const std::string& file, const Json& doc);
  /// Reads and builds the scene file of `name` (throws SceneError).
  std::unique_ptr<Built> buildNamed(const std::string& name);
  void install(std::unique_ptr<Built> b, const std::string& name);
  void wake(GameObject* o);
  void enableHooks(GameObject* o, bool enable);
  void runStarts();
  void runSequences(bool endOfFrame);
  void runDelayed();
  void flushDestroyed();
  void destroyNow(GameObject* o);
  void destroyComponentNow(Component* c);
  void collectAll(GameObject* o, std::vector<GameObject*>& out) const;

  std::filesystem::path assetDir_;
  std::string sceneName_;
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::deque<Running> running_;
  std::vector<Delayed> delayed_;
  std::string pendingScene_;
  std::vector<InputEvent> pendingInput_;
  std::map<std::string, TemplateRef> templateCache_;
  Clock clock_;
  Input input_;
  std::mt19937 rng_{1};
  double fixedAccumulator_ = 0;
  Settings* settings_ = nullptr;
  RenderDevice* render_ = nullptr;
  Vec2 screenSize_{540, 960};
  Engine* previous_ = nullptr;
  bool loading_ = false;
};

/// Shorthands for game code.
inline Engine& engine() { return Engine::current(); }
inline float deltaTime() { return Engine::current().clock().deltaTime; }

}  // namespace eng
