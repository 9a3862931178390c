// The engine's moments, destruction, weak references, timed sequences, scenes and transforms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <ostream>

#include "platform/automation/Dump.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/render/Camera.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

// Shared by the helpers below: `Recorder`, `PhaseProbe` and `BallMaker` append here, so one list
// gives the order between components, systems and a running call. It outlives each test's engine,
// and `take()` reads and empties it in one step.
std::vector<std::string> g_events;

/// Records every moment it is called at, tagged with its `label`.
class Recorder : public Component {
 public:
  std::string label;
  Weak<GameObject> other;
  // Counted instead of logged, so the exact event lists stay free of fixed steps. A 0.02 s frame
  // runs one, yet no expected list has an entry for it.
  int fixedSteps = 0;
  static void describe(Describe<Recorder>& d) {
    // These strings are what scene text, `StartCoroutine`, `Invoke` and a button's "call" use to
    // reach the members. Renaming one here means changing the strings in the tests too;
    // `fixedSteps` and `step` are left out and are read straight from C++.
    d.field("label", &Recorder::label).field("other", &Recorder::other).op("Hello", &Recorder::Hello);
    d.op("Count", &Recorder::Count).sequence("Steps", &Recorder::Steps).sequence("Real", &Recorder::Real);
    d.sequence("EndFrames", &Recorder::EndFrames);
  }
  void Awake() override { g_events.push_back(label + ":Awake"); }
  void OnEnable() override { g_events.push_back(label + ":OnEnable"); }
  void Start() override { g_events.push_back(label + ":Start"); }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override { g_events.push_back(label + ":Update"); }
  void LateUpdate() override { g_events.push_back(label + ":LateUpdate"); }
  void OnDisable() override { g_events.push_back(label + ":OnDisable"); }
  void OnDestroy() override { g_events.push_back(label + ":OnDestroy"); }
  void Hello() { g_events.push_back(label + ":Hello"); }
  void Count(int n) { g_events.push_back(label + ":Count" + std::to_string(n)); }
  // Tells how far a sequence has got and which one ran: `Steps` writes 1 to 3, `Real` writes 10
  // and 11.
  int step = 0;
  Sequence Steps() {
    step = 1;
    co_await WaitForSeconds(1);
    step = 2;
    co_await WaitForSeconds(1);
    step = 3;
  }
  Sequence Real() {
    step = 10;
    co_await WaitForSecondsRealtime(0.5);
    step = 11;
  }
  // Has no end of its own, so it runs until it is stopped or its object goes. It logs after the
  // wait, not before, so starting it adds no event.
  Sequence EndFrames() {
    for (;;) {
      co_await WaitForEndOfFrame();
      g_events.push_back(label + ":EndOfFrame");
    }
  }
};

// GoogleTest builds a new fixture, and so a new `engine`, for each test. The type registry, the
// log and `g_events` live outside it and carry over, which is why `SetUp` registers again and
// clears the other two.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    registry().add<Recorder>("Recorder");
    // An engine going away still calls `OnDestroy` on its components, so the test before may have
    // left entries here after its last `take()`.
    g_events.clear();
    log().clear();
  }
  void load(const std::string& text) { engine.loadSceneFromText("Test", text, "test.json"); }
  // Leaves the list empty, so each call returns just what happened since the one before. A bare
  // `take();` drops setup events that a test doesn't want in its next comparison.
  std::vector<std::string> take() { return std::exchange(g_events, {}); }
  // The path must lead to an existing object: the result of `FindPath` is used without a check.
  // Nested objects need the full path, as in "A/B".
  Recorder* rec(const std::string& path) { return engine.FindPath(path)->GetComponent<Recorder>(); }
  Engine engine;
};

// Two active objects, one inside the other, plus a root that starts inactive. The "A" in `other`
// is text that loading resolves to the object itself, and the tag on B is there for the lookup by
// tag.
const char* kTwo = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder", "label": "a"}],
   "children": [{"name": "B", "tag": "Player", "components": [{"type": "Recorder", "label": "b", "other": "A"}]}]},
  {"name": "Off", "active": false, "components": [{"type": "Recorder", "label": "off"}]}
]})";

}  // namespace

TEST_F(EngineTest, MomentsRunInOrder) {
  load(kTwo);
  // Everything active wakes on load; the inactive object does not.
  EXPECT_EQ(take(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
  // The first frame also brings the `Start` calls. Every object gets one moment before the next
  // moment begins, so b's `Update` comes ahead of a's `LateUpdate`.
  engine.frame(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                              "b:LateUpdate"}));
  // Outside a frame the wake happens inside this call, so `take()` sees it without a frame.
  // `Start` still waits for the next frame.
  engine.FindPath("Off")->SetActive(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"off:Awake", "off:OnEnable"}));
  engine.FindPath("A")->SetActive(false);  // hides its child too
  EXPECT_EQ(take(), (std::vector<std::string>{"a:OnDisable", "b:OnDisable"}));
  // A and B are hidden by now, so the newly shown object is the one left to start and update.
  engine.frame(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"off:Start", "off:Update", "off:LateUpdate"}));
}

/// Notes each phase it takes part in, between the components' moments.
class PhaseProbe : public System {
 public:
  void input(Engine&) override { g_events.push_back("input"); }
  void calls(Engine&) override { g_events.push_back("calls"); }
  void press(Engine&) override { g_events.push_back("press"); }
  void fixedStep(Engine&) override { g_events.push_back("fixedStep"); }
  void lateUpdate(Engine&) override { g_events.push_back("lateUpdate"); }
  void tweens(Engine&) override { g_events.push_back("tweens"); }
  void render(Engine&) override { g_events.push_back("render"); }
  void endOfFrame(Engine&) override { g_events.push_back("endOfFrame"); }
  void frameDone(Engine&) override { g_events.push_back("frameDone"); }
};

TEST_F(EngineTest, SystemPhasesRunInFrameOrderAroundTheMoments) {
  load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  // Drops the wake events, so the list below begins with the frame's first phase.
  take();
  engine.addSystem<PhaseProbe>();
  // Runs at once up to its first wait, so the coming frame is the first one it can report the end
  // of.
  rec("A")->StartCoroutine("EndFrames");
  engine.frame(0.02f);  // exactly one fixed step
  // Three places are easy to disturb: `Start` falls between the input and calls phases, the fixed
  // step comes before `Update`, and a sequence waiting for the end of the frame resumes before the
  // systems' own `endOfFrame`.
  EXPECT_EQ(take(), (std::vector<std::string>{"input", "a:Start", "calls", "press", "fixedStep", "a:Update",
                                              "a:LateUpdate", "lateUpdate", "tweens", "render", "a:EndOfFrame",
                                              "endOfFrame", "frameDone"}));
  EXPECT_EQ(engine.system<PhaseProbe>(), engine.system<PhaseProbe>());
  // Asking for a system that was never added gives null. A service, by contrast, is made when
  // first asked for.
  EXPECT_EQ(engine.system<UiPressSystem>(), nullptr);
}

TEST_F(EngineTest, TypedComponentListsFollowCreationAndDestruction) {
  load(R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera"}, {"type": "Recorder", "label": "c"}]},
    {"name": "Box", "components": [{"type": "BoxCollider"}]}]})");
  // Built on first use from what exists, then kept as components come and go; a base type
  // gathers every subtype.
  ASSERT_EQ(engine.componentsOf<Recorder>().size(), 1u);
  // The box is listed under its base type. Asking here, before the sphere exists, also means the
  // later counts test a list that is already built.
  ASSERT_EQ(engine.componentsOf<Collider3D>().size(), 1u);
  GameObject* made = engine.CreateObject("Made");
  made->AddComponent<SphereCollider>();
  EXPECT_EQ(engine.componentsOf<Collider3D>().size(), 2u);
  EXPECT_EQ(engine.componentsOf<Camera>().size(), 1u);
  // Destruction waits for the end of a frame, so the count is taken after the next one.
  engine.Destroy(engine.FindPath("Box"));
  engine.frame(0.02f);
  ASSERT_EQ(engine.componentsOf<Collider3D>().size(), 1u);
  // The count alone could hide the wrong one leaving; this pins the survivor to the sphere on
  // "Made".
  EXPECT_EQ(&engine.componentsOf<Collider3D>()[0]->gameObject(), made);
  // Serials grow in creation order, also across types: the camera came with the scene, the sphere
  // after it.
  EXPECT_LT(engine.componentsOf<Camera>()[0]->serial(), engine.componentsOf<Collider3D>()[0]->serial());
}

/// Parks its `other` from its Update, as a game component would mid-frame.
class Parker : public Component {
 public:
  Weak<GameObject> target;
  static void describe(Describe<Parker>& d) { d.field("target", &Parker::target); }
  // An empty or dead `target` gives null and nothing is parked. Clearing it afterwards makes this
  // a single park; otherwise the object would be parked again in the frame after it came back.
  void Update() override {
    if (GameObject* t = target.get()) engine().Park(t);
    target = nullptr;
  }
};

TEST_F(EngineTest, AParkedObjectIsOutOfPlayUntilItComesBackAsItWas) {
  // Must come before the load, since the scene text names the type.
  registry().add<Parker>("Parker");
  load(R"({"objects": [
    {"name": "P", "components": [{"type": "Parker"}]},
    {"name": "A", "components": [{"type": "Recorder", "label": "a"}],
     "children": [{"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]},
    {"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]})");
  engine.frame(0.02f);
  take();
  // Joins the labels in list order, so one string comparison checks both who is listed and in what
  // order.
  auto labels = [&] {
    std::string out;
    for (const Recorder* r : engine.componentsOf<Recorder>()) out += r->label;
    return out;
  };
  // Parked from an Update: the frame goes on as it was, and the object leaves at its end.
  engine.FindPath("P")->GetComponent<Parker>()->target = engine.FindPath("A");
  engine.frame(0.02f);
  // P is first in the scene, so A is parked before its own `Update` has come round. It still gets
  // both updates, and the `OnDisable` calls follow after the last `LateUpdate`.
  EXPECT_EQ(take(), (std::vector<std::string>{"a:Update", "b:Update", "c:Update", "a:LateUpdate", "b:LateUpdate",
                                              "c:LateUpdate", "a:OnDisable", "b:OnDisable"}));
  GameObject* a = engine.FindPath("A");
  EXPECT_TRUE(a->parked());
  EXPECT_FALSE(engine.FindPath("A/B")->activeInHierarchy());
  // Parked components leave the typed lists, B's along with its parent's.
  EXPECT_EQ(labels(), "c");
  engine.frame(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"c:Update", "c:LateUpdate"}));
  // What happens to it meanwhile waits for its return: a new component, an object moved in,
  // a wish to hide it.
  engine.FindPath("A/B")->AddComponent<Recorder>()->label = "n";
  // C itself was never parked; moving it under a parked object takes it out of play, which is why
  // the list is empty below.
  engine.FindPath("C")->SetParent(engine.FindPath("A/B"));
  a->SetActive(false);
  engine.frame(0.02f);
  EXPECT_EQ(labels(), "");
  take();
  engine.Unpark(a);  // outside a frame: at once
  EXPECT_FALSE(a->parked());
  EXPECT_FALSE(a->activeSelf()) << "hidden while parked, so hidden now";
  EXPECT_EQ(labels(), "abcn") << "back in creation order";
  a->SetActive(true);
  // a, b and c were awake before and are just enabled again, while n was added during the parking
  // and needs its `Awake` first. Enabling walks the tree, so n on B comes before c on B's child.
  EXPECT_EQ(take(), (std::vector<std::string>{"a:OnEnable", "b:OnEnable", "n:Awake", "n:OnEnable", "c:OnEnable"}));
  engine.frame(0.02f);
  // Updates go by creation order instead of tree order, so c now runs before n. Just n gets a
  // `Start`, as the others had theirs in the first frame.
  EXPECT_EQ(take(), (std::vector<std::string>{"n:Start", "a:Update", "b:Update", "c:Update", "n:Update",
                                              "a:LateUpdate", "b:LateUpdate", "c:LateUpdate", "n:LateUpdate"}));
  // Destroyed while parked, it goes as anything does.
  engine.Park(a);
  engine.Destroy(a);
  engine.frame(0.02f);
  EXPECT_EQ(engine.FindPath("A"), nullptr);
  EXPECT_EQ(labels(), "");
}

/// A game service that keeps a tally of its lifetime.
struct Tally : Service {
  // Static because the counts have to be read after the instance, and its engine, are gone.
  static inline int made = 0, gone = 0;
  int settingsNews = 0;
  Tally() { ++made; }
  ~Tally() override { ++gone; }
  void settingsChanged(Engine&) override { ++settingsNews; }
};

/// Looks its engine's tally up as it goes, as a component's last hook may.
class TallyReader : public Component {
 public:
  // -1 means the hook never ran, so a 0 after the engine is gone proves both that it ran and that
  // the tally was still alive then.
  static inline int goneWhenDestroyed = -1;
  static void describe(Describe<TallyReader>&) {}
  void OnDestroy() override {
    // The result isn't needed. The call checks that a service can still be looked up from an
    // object's last hook.
    engine().service<Tally>();
    goneWhenDestroyed = Tally::gone;
  }
};

// Uses no fixture, because it has to end one engine and start another inside a single test.
TEST(EngineServices, OnePerEngineMadeOnFirstUseToldOfTheSettingsAndGoneAfterItsObjects) {
  // The counters are static, so a repeated run in the same process would otherwise start from the
  // old totals.
  Tally::made = Tally::gone = 0;
  {
    Engine first;
    EXPECT_EQ(Tally::made, 0) << "nothing is made before it is asked for";
    Tally& t = first.service<Tally>();
    EXPECT_EQ(&first.service<Tally>(), &t);
    // Null settings count as a change too: the tally is told once.
    first.setSettings(nullptr);
    EXPECT_EQ(t.settingsNews, 1);
    // Added by type, so it needs no registered name. The closing brace below ends the engine and
    // with it this object, which sets `goneWhenDestroyed`.
    first.CreateObject("Reader")->AddComponent<TallyReader>();
  }
  EXPECT_EQ(TallyReader::goneWhenDestroyed, 0) << "the objects go first";
  EXPECT_EQ(Tally::gone, 1);
  Engine second;
  EXPECT_EQ(second.service<Tally>().settingsNews, 0) << "a new engine starts with a fresh one";
  EXPECT_EQ(Tally::made, 2);
}

/// Shows a hidden object while its scene wakes.
class Revealer : public Component {
 public:
  Weak<GameObject> target;
  static void describe(Describe<Revealer>& d) { d.field("target", &Revealer::target); }
  void Awake() override {
    // Runs while the scene is still waking, when the target may not have had its own turn yet.
    if (target) target->SetActive(true);
  }
};

// The child can be woken by two routes, the `SetActive` in its parent's `Awake` and the scene's
// own wake pass. The exact list shows that just one of them takes effect.
TEST_F(EngineTest, ShowingAnObjectDuringWakeEnablesItOnce) {
  registry().add<Revealer>("Revealer");
  load(R"({"objects": [{"name": "R", "components": [{"type": "Revealer", "target": "R/Kid"}],
                        "children": [{"name": "Kid", "active": false, "components": [{"type": "Recorder", "label": "kid"}]}]}]})");
  EXPECT_EQ(take(), (std::vector<std::string>{"kid:Awake", "kid:OnEnable"}));
  // Hiding first and destroying after gives `OnDisable` two chances to run. The counts below
  // require it once, from the hiding, and not again from the destruction.
  engine.FindPath("R")->SetActive(false);
  engine.Destroy(engine.FindPath("R"));
  engine.frame(0.02f);
  const auto ev = take();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "kid:OnDisable"), 1);
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "kid:OnDestroy"), 1);
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
  load(kTwo);
  Recorder* a = rec("A");
  for (int i = 0; i < 10; ++i) engine.frame(0.01f);  // 0.1 s = five 0.02 s steps
  EXPECT_EQ(a->fixedSteps, 5);
  // The counter is a running total, so staying at 5 means ten more frames brought no step at all.
  engine.clock().timeScale = 0;
  for (int i = 0; i < 10; ++i) engine.frame(0.01f);
  EXPECT_EQ(a->fixedSteps, 5);
}

TEST_F(EngineTest, DestroyIsDeferredAndWeakReferencesClear) {
  load(kTwo);
  // Gets the `Start` calls out of the way, so the list taken later holds just the frame of the
  // destroy.
  engine.frame(0.02f);
  take();
  GameObject* a = engine.FindPath("A");
  Weak<GameObject> weakA = a;
  // B is never destroyed by name. Its reference shows that the whole subtree goes and that weak
  // references to components clear as well.
  Weak<Recorder> weakB = rec("A/B");
  engine.Destroy(a);
  EXPECT_TRUE(weakA) << "still there until the end of the frame";
  engine.frame(0.02f);
  EXPECT_FALSE(weakA);
  EXPECT_FALSE(weakB);
  EXPECT_EQ(engine.FindPath("A"), nullptr);
  const auto ev = take();
  // Updates still ran in the frame of the destroy; children go before their parent.
  const std::vector<std::string> tail(ev.end() - 4, ev.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"b:OnDisable", "b:OnDestroy", "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(EngineTest, WhatSurvivesADestroyKeepsItsOrder) {
  load(R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "b1"}, {"name": "b2"}, {"name": "b3"}]},
                       {"name": "C"}, {"name": "D", "children": [{"name": "d1"}]}]})");
  engine.frame(0.02f);
  // Covers a root without children, a middle child, a root between others and an only child. All
  // four leave at the end of the same frame, so the removals happen together.
  for (const char* p : {"A", "B/b2", "C", "D/d1"}) engine.Destroy(engine.FindPath(p));
  engine.frame(0.02f);
  std::vector<std::string> names;
  // Objects are listed parent first, then children, as the scene creates them: A, B, b1, b2, b3,
  // C, D, d1. Taking out the four leaves B, b1, b3, D.
  for (auto* o : engine.allObjects()) names.push_back(o->name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "b1", "b3", "D"}));
  EXPECT_EQ(engine.roots().size(), 2u);
  EXPECT_EQ(engine.FindPath("B")->children().size(), 2u);
  EXPECT_TRUE(engine.FindPath("D")->children().empty());
}

TEST_F(EngineTest, FindByNameTagAndType) {
  load(kTwo);
  EXPECT_EQ(engine.Find("B"), engine.FindPath("A/B"));
  EXPECT_EQ(engine.FindWithTag("Player"), engine.FindPath("A/B"));
  EXPECT_EQ(engine.Find("Off"), nullptr) << "inactive objects are not found by name";
  // Three objects in the scene carry a `Recorder`; the first active one is returned.
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(), rec("A"));
  EXPECT_EQ(rec("A/B")->other.get(), engine.FindPath("A"));
}

// The frame times 0.5 and 0.25 are exact in binary, so their sums meet the 1 s and 0.5 s waits
// exactly and the step can be checked frame by frame.
TEST_F(EngineTest, SequenceRestartStopAndTimeScale) {
  load(kTwo);
  engine.frame(0.5f);
  Recorder* a = rec("A");
  a->StartCoroutine("Steps");
  EXPECT_EQ(a->step, 1) << "runs at once up to its first wait";
  engine.frame(0.5f);
  EXPECT_EQ(a->step, 1);
  // Brings the time since the start to 1.0 s, which ends the first wait.
  engine.frame(0.5f);
  EXPECT_EQ(a->step, 2);
  // Restarting by name starts again from the beginning.
  a->StopCoroutine("Steps");
  a->StartCoroutine("Steps");
  EXPECT_EQ(a->step, 1);
  engine.clock().timeScale = 0;
  // Five seconds of real time, enough for both waits in `Steps` if they ignored the time scale.
  for (int i = 0; i < 10; ++i) engine.frame(0.5f);
  EXPECT_EQ(a->step, 1) << "scaled waits stand still under time scale 0";
  a->StopCoroutine("Steps");
  a->StartCoroutine("Real");
  EXPECT_EQ(a->step, 10);
  engine.frame(0.25f);
  EXPECT_EQ(a->step, 10);
  engine.frame(0.25f);
  EXPECT_EQ(a->step, 11) << "real-time waits go on under time scale 0";
  // Without this the last check would prove nothing, since scaled waits stand still at 0 whether
  // or not the sequence was stopped.
  engine.clock().timeScale = 1;
  // Sets `step` to 1 before returning, and the stop follows before any frame. Were it still
  // running, the 5 s below would take it to 3.
  a->StartCoroutine("Steps");
  a->StopCoroutine("Steps");
  for (int i = 0; i < 10; ++i) engine.frame(0.5f);
  EXPECT_EQ(a->step, 1) << "a stopped sequence never resumes";
}

TEST_F(EngineTest, SequencesEndWithTheirObjectAndEndOfFrameWaits) {
  load(kTwo);
  engine.frame(0.02f);
  Recorder* b = rec("A/B");
  b->StartCoroutine("EndFrames");
  take();
  engine.frame(0.02f);
  auto ev = take();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), "b:EndOfFrame") << "after the frame's late updates";
  // Takes B along as its child, and B's sequence with it. The events of the destroying frame
  // itself are thrown away.
  engine.Destroy(engine.FindPath("A"));
  engine.frame(0.02f);
  take();
  // A and B are gone and "Off" is inactive, so any event in this frame could come from nothing but
  // a sequence that outlived its object.
  engine.frame(0.02f);
  EXPECT_TRUE(take().empty());
}

TEST_F(EngineTest, InvokeCallsByNameAfterDelay) {
  load(kTwo);
  // Two frames reach 0.04 s, short of the 0.05 s delay; the third reaches 0.06 s and makes the
  // call.
  rec("A")->Invoke("Hello", 0.05f);
  take();
  engine.frame(0.02f);
  engine.frame(0.02f);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a:Hello"), 0);
  engine.frame(0.02f);
  // Reads the list without emptying it, so the count covers all three frames and also rules out a
  // second call.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a:Hello"), 1);
}

TEST_F(EngineTest, TemplatesWiredEventsAndKeptObjects) {
  // "." stands for the object that carries the component. "keep" is what lets an object outlive
  // the loading of another scene, and each "onClick" entry names a component and one of its
  // described operations, with an argument where it takes one.
  load(R"({"templates": {"Ball": {"name": "Ball", "components": [{"type": "Recorder", "label": "ball", "other": "."}],
             "children": [{"name": "Inner"}]}},
           "objects": [
             {"name": "Keeper", "keep": true, "components": [{"type": "Recorder", "label": "keep"}]},
             {"name": "Btn", "components": [{"type": "Button", "onClick": [
                {"target": "Keeper", "call": "Recorder.Count", "arg": 7},
                {"target": "Keeper", "call": "Recorder.Hello"}]}]}]})");
  take();
  // Outside a frame the copy wakes inside this call, so its events are there without running a
  // frame.
  GameObject* ball = engine.Instantiate(engine.LoadTemplate("Ball"), {1, 2, 0}, Quat(1, 0, 0, 0));
  ASSERT_EQ(engine.LoadTemplate("Ball").name, "Ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->GetComponent<Recorder>()->other.get(), ball) << "a template's references point into the copy";
  EXPECT_EQ(take(), (std::vector<std::string>{"ball:Awake", "ball:OnEnable"}));
  engine.FindPath("Btn")->GetComponent<Button>()->Press();
  // The wired calls run in the order they are listed, and the 7 from the scene text arrives as the
  // int argument of `Count`.
  EXPECT_EQ(take(), (std::vector<std::string>{"keep:Count7", "keep:Hello"}));
  // Replaces the scene: Btn goes with the old one, while Keeper can still be found by its path.
  engine.loadSceneFromText("Other", R"({"objects": [{"name": "New"}]})", "other.json");
  EXPECT_NE(engine.FindPath("Keeper"), nullptr);
  EXPECT_EQ(engine.FindPath("Btn"), nullptr);
  EXPECT_EQ(engine.sceneName(), "Other");
}

/// Makes a "Ball" in its first Update and notes when the call that made it returns.
class BallMaker : public Component {
 public:
  static void describe(Describe<BallMaker>&) {}
  void Update() override {
    // One ball is enough. Without this check each further frame would make another and the second
    // frame's list would no longer match.
    if (made_) return;
    made_ = engine().Instantiate(engine().LoadTemplate("Ball"), {0, 0, 0});
    made_->SetActive(true);  // showing it before its wake point changes nothing
    // Logged after both calls have returned, so an `Awake` of the ball from inside either of them
    // would show up before this entry.
    g_events.push_back("maker:made");
  }
  GameObject* made_ = nullptr;
};

TEST_F(EngineTest, ObjectsMadeDuringAFrameWakeAtTheNextWakePoint) {
  registry().add<BallMaker>("BallMaker");
  // BallMaker stands before the Recorder on S, which is why "maker:made" comes ahead of
  // "s:Update".
  load(R"({"templates": {"Ball": {"name": "Ball", "components": [{"type": "Recorder", "label": "ball"}]}},
           "objects": [{"name": "S", "components": [{"type": "BallMaker"}, {"type": "Recorder", "label": "s"}]}]})");
  take();
  // The ball is woken in this frame but gets no `Start`, `Update` or `LateUpdate` until the next
  // one.
  engine.frame(0.02f);
  // Made inside BallMaker's Update, woken once every Update of the frame has run, started the
  // next frame.
  EXPECT_EQ(take(), (std::vector<std::string>{"s:Start", "maker:made", "s:Update", "ball:Awake", "ball:OnEnable",
                                              "s:LateUpdate"}));
  engine.frame(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"ball:Start", "s:Update", "ball:Update", "s:LateUpdate",
                                              "ball:LateUpdate"}));
}

// An empty type, like the one after it: the registry test needs two different classes to compete
// for one name.
class TakenFirst : public Component {
 public:
  static void describe(Describe<TakenFirst>&) {}
};
class TakenSecond : public Component {
 public:
  static void describe(Describe<TakenSecond>&) {}
};

TEST(TypeRegistryTest, ATakenNameOrASecondNameIsRefusedNamingBothTypes) {
  registry().add<TakenFirst>("TakenName");
  registry().add<TakenFirst>("TakenName");  // the same registration again is harmless
  // Turns a refusal into its message. If nothing is thrown it returns a marker holding none of the
  // expected parts, so the checks fail and print it. An exception other than `std::logic_error`
  // passes through and fails the test.
  auto refusal = [](auto&& registerIt) {
    try {
      registerIt();
    } catch (const std::logic_error& e) {
      return std::string(e.what());
    }
    return std::string("(registered)");
  };
  // A second type under a name already in use: the message has to give the name and both types.
  const std::string taken = refusal([] { registry().add<TakenSecond>("TakenName"); });
  for (const char* part : {"'TakenName'", "TakenFirst", "TakenSecond"})
    EXPECT_NE(taken.find(part), std::string::npos) << taken;
  // The reverse case, one type under a second name: here both names have to appear.
  const std::string renamed = refusal([] { registry().add<TakenFirst>("OtherName"); });
  for (const char* part : {"TakenFirst", "'TakenName'", "'OtherName'"})
    EXPECT_NE(renamed.find(part), std::string::npos) << renamed;
  EXPECT_NE(dynamic_cast<TakenFirst*>(registry().find("TakenName")->create().get()), nullptr) << "the first one stays";
  // A refused registration leaves nothing behind under the new name.
  EXPECT_EQ(registry().find("OtherName"), nullptr);
}

TEST_F(EngineTest, DeeplyNestedChildrenAreRefused) {
  std::string text = R"({"objects": [)";
  // Each round opens one object and its "children" list, and the loop after it closes them again.
  // The text is well-formed JSON, so the nesting depth is the sole reason to refuse it.
  for (int i = 0; i < 100; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < 100; ++i) text += "]}";
  text += "]}";
  try {
    load(text);
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("nested too deep"), std::string::npos) << e.what();
  }
}

TEST_F(EngineTest, ADeeplyNestedSceneIsRefusedWithItsLineAndAShortMessage) {
  const std::string text = R"({"templates":{},"objects":[)" + std::string(50000, '[') + std::string(50000, ']') + "]}";
  load(kTwo);
  try {
    engine.loadSceneFromText("Deep", text, "deep.json");
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    const std::string msg = e.what();
    // `rfind` with start 0 can match at the very beginning and nowhere else, so this tests for a
    // prefix. The printed message is cut in case it repeats the huge text.
    EXPECT_EQ(msg.rfind("deep.json:1: ", 0), 0u) << msg.substr(0, 200);
    EXPECT_LT(msg.size(), 200u);
  }
  // The scene loaded before the failed attempt is still the current one.
  EXPECT_EQ(engine.sceneName(), "Test");
}

TEST_F(EngineTest, TransformsComposeThroughParents) {
  load(R"({"objects": [{"name": "P", "position": [1, 0, 0], "rotation": [0, 0, 90], "scale": [2, 2, 2],
                        "children": [{"name": "C", "position": [1, 0, 0]}]}]})");
  GameObject* c = engine.FindPath("P/C");
  // C's local (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees to (0, 2, 0), then moved by the
  // parent to (1, 2, 0).
  const Vec3 w = c->transform.position();
  EXPECT_NEAR(w.x, 1, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  // Takes a world position, so the parent's place, turn and scale have to be undone: (5, 5) less
  // (1, 0) is (4, 5), turned back it is (5, -4), and halved it gives a local (2.5, -2).
  c->transform.setPosition({5, 5, 0});
  EXPECT_NEAR(c->transform.position().x, 5, 1e-4);
  EXPECT_NEAR(c->transform.position().y, 5, 1e-4);
  c->SetParent(nullptr);  // keeps its place in the world
  // With no parent left, local and world position are the same, so 2.5 has become 5.
  EXPECT_NEAR(c->transform.localPosition.x, 5, 1e-4);
  EXPECT_EQ(engine.FindPath("C"), c);
}

// World values are kept between asks; whatever is written up the chain, by field or by call,
// the next ask gives what a computation from scratch gives, bit for bit.
TEST_F(EngineTest, KeptWorldValuesFollowEveryWriteUpTheChain) {
  load(R"({"objects": [{"name": "G", "position": [1, 2, 0], "children": [{"name": "P", "rotation": [0, 0, 30],
                        "children": [{"name": "C", "position": [1, 0, 0]}]}]}, {"name": "Other", "position": [7, 0, 0]}]})");
  GameObject* g = engine.FindPath("G");
  GameObject* p = engine.FindPath("G/P");
  GameObject* c = engine.FindPath("G/P/C");
  // The reference result: walks from the object to its root and puts each parent's translation,
  // rotation and scale on the left. The order of the multiplications matters, since grouping them
  // otherwise may round differently and fail a comparison bit for bit.
  auto fresh = [](const GameObject* o) {
    glm::mat4 m(1);
    for (; o; o = o->parent()) {
      const Transform& t = o->transform;
      m = glm::scale(glm::translate(glm::mat4(1), t.localPosition) * glm::mat4_cast(t.localRotation), t.localScale) * m;
    }
    return m;
  };
  // Compares bytes because `==` on floats takes 0 and -0 as equal, and one of the cases changes
  // nothing but that sign.
  auto same = [](const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  // The writes are not undone, so each case starts from what the earlier ones left. The sign case
  // relies on this: the place set just before it has a z of plain 0, which then becomes -0.
  const Case cases[] = {
      {"its own field", [&] { c->transform.localPosition.x = 3; }},
      {"its parent's rotation", [&] { p->transform.localRotation = Quat(glm::radians(Vec3(0, 0, -45))); }},
      {"its grandparent's scale", [&] { g->transform.localScale.y = 2; }},
      {"its grandparent's place", [&] { g->transform.setPosition({-4, 0, 0}); }},
      {"a zero of another sign", [&] { g->transform.localPosition.z = -0.f; }},
      {"a new parent", [&] { p->SetParent(engine.FindPath("Other"), false); }},
  };
  for (const Case& k : cases) {
    (void)c->transform.position();  // kept from here
    // Read after the position was asked for and before the write, so the stamp belongs to the
    // value that the write has to make stale.
    const std::uint64_t before = c->transform.stamp();
    k.write();
    EXPECT_NE(c->transform.stamp(), before) << k.what;
    EXPECT_TRUE(same(c->transform.worldMatrix(), fresh(c))) << k.what;
    // The fourth column of the matrix holds the translation, so this checks the position against
    // the same reference.
    EXPECT_EQ(c->transform.position(), Vec3(fresh(c)[3])) << k.what;
  }
  const std::uint64_t still = c->transform.stamp();
  g->transform.localPosition = g->transform.localPosition;  // the same values: nothing to make again
  EXPECT_EQ(c->transform.stamp(), still);
}

struct BadScene {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  const char* text;
  const char* expect;  // part of the error message
};

// Names the case wherever GoogleTest prints the parameter (listings, failures).
void PrintTo(const BadScene& s, std::ostream* os) { *os << s.name; }

// Adds the parameter to the shared fixture, so each bad scene meets a new engine with the same
// components registered.
class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, IsRejectedNamingWhereAndLeavesTheSceneAlone) {
  // Gives the failed load something to damage; the last two checks look for this scene and its
  // nested object.
  load(kTwo);
  try {
    engine.loadSceneFromText("Bad", GetParam().text, "bad.json");
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("bad.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().expect), std::string::npos) << msg;
  }
  EXPECT_EQ(engine.sceneName(), "Test");
  EXPECT_NE(engine.FindPath("A/B"), nullptr);
}

// The number cases fail at different stages. 7777e777 is too big even for a double and stops the
// parser; 1e39 parses but exceeds a float's limit of about 3.4e38; 4294967296 is 2 to the 32nd,
// one more than 32 bits can hold. In "a/../../x" the first ".." cancels "a" and the second climbs
// out. The WrongType case sits on a child so that the message has to give the path 'X/Y'.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSceneTest,
    ::testing::Values(
        BadScene{"Syntax", R"({"objects": [)", "syntax error"},
        BadScene{"UnknownComponent", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})", "object 'X': unknown component 'Nope'"},
        BadScene{"UnknownField", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "lable": "x"}]}]})",
                 "object 'X': Recorder: unknown field 'lable'"},
        BadScene{"WrongType", R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Recorder", "label": 3}]}]}]})",
                 "object 'X/Y': Recorder: field 'label': expected a string"},
        BadScene{"MissingReference", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "other": "Missing"}]}]})",
                 "field 'other': no object 'Missing'"},
        BadScene{"TargetWithoutComponent", R"({"objects": [{"name": "X", "components": [{"type": "Button", "onClick": [{"target": "X", "call": "Recorder.Hello"}]}]}]})",
                 "object 'X' has no Recorder"},
        BadScene{"WrongArgument", R"({"objects": [{"name": "X", "components": [{"type": "Recorder"}, {"type": "Button", "onClick": [{"target": "X", "call": "Recorder.Count", "arg": "two"}]}]}]})",
                 "expected an integer"},
        BadScene{"NumberTooBig", R"({"objects": [{"name": "X", "position": [1, 2, 7777e777]}]})", "syntax error"},
        BadScene{"IntOutOfRange", R"({"objects": [{"name": "X", "layer": 4294967296}]})",
                 "object 'X': field 'layer': expected a 32-bit integer"},
        BadScene{"FloatOutOfRange", R"({"objects": [{"name": "X", "scale": [1e39, 1, 1]}]})", "field 'scale'"},
        BadScene{"ShortVector", R"({"objects": [{"name": "X", "position": [1, 2]}]})", "object 'X': field 'position'"},
        BadScene{"SpriteClimbsOut", R"({"objects": [{"name": "X", "components": [{"type": "SpriteRenderer", "sprite": "../x.svg"}]}]})",
                 "object 'X': SpriteRenderer: field 'sprite': \"../x.svg\" leads out of its folder"},
        BadScene{"ImageAbsolute", R"({"objects": [{"name": "X", "components": [{"type": "Image", "sprite": "/etc/passwd"}]}]})",
                 "Image: field 'sprite': \"/etc/passwd\" is an absolute path"},
        BadScene{"ClipClimbsOut", R"({"objects": [{"name": "X", "components": [{"type": "AudioSource", "clip": "a/../../x"}]}]})",
                 "AudioSource: field 'clip': \"a/../../x\" leads out of its folder"},
        BadScene{"ControllerDevice", R"({"objects": [{"name": "X", "components": [{"type": "Animator", "controller": "/dev/zero"}]}]})",
                 "Animator: field 'controller': \"/dev/zero\" is an absolute path"},
        BadScene{"TooManyParticles", R"({"objects": [{"name": "X", "components": [{"type": "ParticleSystem", "maxParticles": 2000000000}]}]})",
                 "ParticleSystem: field 'maxParticles': at most 10000"},
        BadScene{"HugeBurst", R"({"objects": [{"name": "X", "components": [{"type": "ParticleSystem", "burstCount": 2000000000}]}]})",
                 "ParticleSystem: field 'burstCount': at most 10000"},
        BadScene{"HugeRate", R"({"objects": [{"name": "X", "components": [{"type": "ParticleSystem", "emissionRate": 2e9}]}]})",
                 "ParticleSystem: field 'emissionRate': at most 10000"}),
    [](const ::testing::TestParamInfo<BadScene>& p) { return std::string(p.param.name); });

TEST_F(EngineTest, LogKeepsItsLatestLinesAndTheDumpSaysHowManyWent) {
  load(kTwo);
  // The dump needs a function that gives a `Vec2` for an object. A constant will do, as just the
  // log entries are read here.
  const auto dumpLog = [this] { return dumpState(engine, [](const GameObject*) { return Vec2{}; }); };
  log().info("first");
  // Holds because `SetUp` emptied the log and loading this scene writes no line of its own.
  EXPECT_EQ(dumpLog()["log"], Json::array({"first"}));
  EXPECT_EQ(dumpLog()["logDropped"], 0);
  const std::size_t extra = 5;
  // Adds `kKept` + 4 lines to the one already there, 5 more than are kept. The oldest five go,
  // "first" and "1" to "4", which leaves "5" at the front.
  for (std::size_t i = 1; i < Log::kKept + extra; ++i) log().info(std::to_string(i));
  ASSERT_EQ(log().lines().size(), Log::kKept);
  EXPECT_EQ(log().lines().front().text, std::to_string(extra));
  EXPECT_EQ(log().lines().back().text, std::to_string(Log::kKept + extra - 1));
  EXPECT_FALSE(log().contains("first"));
  const Json d = dumpLog();
  EXPECT_EQ(d["log"].size(), Log::kKept);
  EXPECT_EQ(d["log"][0], std::to_string(extra));
  // Kept and dropped lines together account for every line written since the log was cleared.
  EXPECT_EQ(d["logDropped"], extra);
}
