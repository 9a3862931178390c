// The 3D collision layer: shape overlaps, trigger enter and leave, rays and presses on colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

// Reports from the Reporter components gather here in the order in which they are made, and that
// order is part of what the tests compare. Components come from scene JSON and can't reach the
// fixture, hence a global.
std::vector<std::string> g_events;

// Adds the component's type to the object's name, as one object can hold several colliders and a
// report has to show which of them was met.
std::string nameOf(const Component* c) { return c ? c->gameObject().name + "." + c->type().name : "null"; }

/// Writes down trigger and press reports; on an entry it can also upset the world.
class Reporter : public Component {
 public:
  // Each value picks what a handler does to the world after its report. The numbers matter,
  // because a test writes them into the scene's JSON as plain integers.
  enum OnEnter { Report = 0, DestroyOther = 1, ReplaceScene = 2, SpawnInside = 3 };
  // Set per component, not taken from the object, so two reporters on one object can be told
  // apart.
  std::string label;
  int onEnter = Report;
  static void describe(Describe<Reporter>& d) { d.field("label", &Reporter::label).field("onEnter", &Reporter::onEnter); }
  // The report comes first and replacing the scene comes last: after the replacement this
  // component is gone, and every line above reads its members.
  void OnTriggerEnter(Component* other) override {
    g_events.push_back(label + ":enter:" + nameOf(other));
    if (onEnter == DestroyOther) engine().Destroy(&other->gameObject());
    if (onEnter == SpawnInside) {
      // Reset before anything is created, so only the first entry spawns an object; the zone hears
      // a second entry, from Dog, in the same step.
      onEnter = Report;
      GameObject* o = engine().CreateObject("Spawned");
      // 1.5 up is inside the zone, which reaches 2 from its centre, and about 1.8 from the centres
      // of Cat and Dog, so the newcomer pairs with the zone alone.
      o->transform.localPosition = {0, 1.5f, 0};
      o->AddComponent<SphereCollider>()->isTrigger = true;
      o->AddComponent<Reporter>()->label = "spawned";
    }
    // Destroys this very component: nothing may touch it afterwards.
    if (onEnter == ReplaceScene) engine().loadSceneFromText("Fresh", R"({"objects": [{"name": "Fresh"}]})", "f.json");
  }
  void OnTriggerExit(Component* other) override { g_events.push_back(label + ":exit:" + nameOf(other)); }
  void OnMouseDown() override { g_events.push_back(label + ":down"); }
  void OnMouseUp() override { g_events.push_back(label + ":up"); }
};

/// One object holding one component, placed by `place` (JSON keys, may be empty).
std::string object(const std::string& name, const std::string& place, const std::string& components) {
  return R"({"name": ")" + name + "\", " + (place.empty() ? "" : place + ", ") + R"("components": [)" + components +
         "]}";
}

// Spheres are given by radius and boxes by full side length, so kSphere1 and kBox2 both reach 1
// from their centre along an axis.
const std::string kSphere1 = R"({"type": "SphereCollider", "radius": 1})";
const std::string kBox2 = R"({"type": "BoxCollider", "size": [2, 2, 2]})";
const std::string kBox1 = R"({"type": "BoxCollider", "size": [1, 1, 1]})";
const std::string kHalfSphere = R"({"type": "SphereCollider", "radius": 0.5})";

class Physics3DTest : public ::testing::Test {
 protected:
  // Reporter has to be registered before a scene names it. The screen size is set for the press
  // test, whose pixel positions assume 540 by 960.
  void SetUp() override {
    registerEngineComponents();
    registry().add<Reporter>("Reporter");
    g_events.clear();
    log().clear();
    engine.setScreenSize({540, 960});
    installStandardSystems(engine);
  }
  void load(const std::string& objects) {
    engine.loadSceneFromText("T", R"({"objects": [)" + objects + "]}", "t.json");
  }
  /// One frame holding exactly one fixed step.
  void step() { engine.frame(0.02f); }
  // Empties the list and keeps its order unsorted, unlike a set of reports: which side hears first
  // is checked too.
  std::vector<std::string> take() { return std::exchange(g_events, {}); }
  // Asks for the base class, so it finds a box or a sphere alike. The object must exist and have a
  // collider, as callers dereference the result.
  Collider3D* collider(const std::string& name) { return engine.Find(name)->GetComponent<Collider3D>(); }
  // The event is only queued by queueInput; the step that follows hands it out, so the handlers
  // have run by the time this returns.
  void press(Vec2 p, InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    eng::queueInput(engine, e);
    step();
  }
  Engine engine;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Physics3DTest, ShapesOverlapWhereTheirWorldTransformsPutThem) {
  struct Case {
    const char* name;
    // Scene JSON for the two sides. Somewhere in them there must be objects named A and B, but
    // either may be wrapped in a parent.
    std::string a, b;
    bool touching;
  };
  // Turned by 45 degrees about z, a box of side 2 reaches sqrt(2), about 1.414, along x and y
  // instead of 1.
  const std::string tiltZ = R"("rotation": [0, 0, 45])";
  // Distances sit just either side of the limit, and exact contact counts as touching. A sphere at
  // 1.6, 1.6 is 0.6 * sqrt(2) = 0.85 from the box's corner, under its radius of 1; at 1.8, 1.8 it
  // is 1.13. A turned corner meets a face up to 1 + 1.414 = 2.414, and crossed edges meet up to
  // 2.828. The scale of -3 counts by its size: 3 + 1 = 4 covers 3.9. The turned parent carries the
  // centre from (2, 0, 0) to (0, 2, 0), so box and sphere meet up to 2.5 + 0.5 = 3.
  const Case cases[] = {
      {"SpheresTouch", object("A", "", kSphere1), object("B", R"("position": [2, 0, 0])", kSphere1), true},
      {"SpheresApart", object("A", "", kSphere1), object("B", R"("position": [2.01, 0, 0])", kSphere1), false},
      {"SphereOnBoxFace", object("A", "", kBox2), object("B", R"("position": [2, 0, 0])", kSphere1), true},
      {"SphereInBoxCorner", object("A", "", kBox2), object("B", R"("position": [1.6, 1.6, 0])", kSphere1), true},
      // Inside the box's bounds along every axis, yet clear of its corner.
      {"SphereOffBoxCorner", object("A", "", kBox2), object("B", R"("position": [1.8, 1.8, 0])", kSphere1), false},
      {"SphereMissesUprightBox", object("A", "", kBox2), object("B", R"("position": [1.8, 0, 0])", kHalfSphere),
       false},
      {"SphereMeetsTurnedBoxCorner", object("A", tiltZ, kBox2), object("B", R"("position": [1.8, 0, 0])", kHalfSphere),
       true},
      {"BoxesFaceToFace", object("A", "", kBox2), object("B", R"("position": [2, 0, 0])", kBox2), true},
      {"BoxesApart", object("A", "", kBox2), object("B", R"("position": [2.01, 0, 0])", kBox2), false},
      {"TurnedBoxCornerInFace", object("A", "", kBox2), object("B", R"("position": [2.3, 0, 0], )" + tiltZ, kBox2),
       true},
      {"TurnedBoxCornerShort", object("A", "", kBox2), object("B", R"("position": [2.5, 0, 0], )" + tiltZ, kBox2),
       false},
      // Crossed edges: no face separates these two; only an edge-by-edge axis does.
      {"CrossedEdgesTouch", object("A", tiltZ, kBox2),
       object("B", R"("position": [2.75, 0, 0], "rotation": [0, 45, 0])", kBox2), true},
      {"CrossedEdgesApart", object("A", tiltZ, kBox2),
       object("B", R"("position": [2.9, 0, 0], "rotation": [0, 45, 0])", kBox2), false},
      {"ScaledParentGrowsSphere",
       R"({"name": "P", "scale": [2, 2, 2], "children": [)" + object("A", "", kSphere1) + "]}",
       object("B", R"("position": [2.9, 0, 0])", kSphere1), true},
      {"ScaledParentStretchesBox",
       R"({"name": "P", "scale": [3, 1, 1], "children": [)" + object("A", "", kBox1) + "]}",
       object("B", R"("position": [1.9, 0, 0])", kHalfSphere), true},
      {"StretchedBoxStaysThinAcross",
       R"({"name": "P", "scale": [3, 1, 1], "children": [)" + object("A", "", kBox1) + "]}",
       object("B", R"("position": [0, 1.1, 0])", kHalfSphere), false},
      {"SphereTakesLargestScale", object("A", R"("scale": [1, -3, 1])", kSphere1),
       object("B", R"("position": [0, 0, 3.9])", kSphere1), true},
      {"TurnedParentCarriesOffsetCentre",
       R"({"name": "P", "rotation": [0, 0, 90], "children": [)" +
           object("A", "", R"({"type": "BoxCollider", "size": [1, 1, 1], "center": [2, 0, 0]})") + "]}",
       object("B", R"("position": [0, 2.9, 0])", kHalfSphere), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.a + ", " + c.b);
    // No step has run since the load, so overlaps works from the transforms directly. Asking both
    // ways round checks that the order of the two shapes doesn't matter.
    EXPECT_EQ(overlaps(*collider("A"), *collider("B")), c.touching);
    EXPECT_EQ(overlaps(*collider("B"), *collider("A")), c.touching);
  }
}

TEST_F(Physics3DTest, BadColliderSizesAreRefused) {
  // A negative side or radius makes the whole load throw, so such a collider never gets into a
  // scene.
  for (const char* bad : {R"({"type": "BoxCollider", "size": [1, -1, 1]})", R"({"type": "SphereCollider", "radius": -2})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(load(object("A", "", bad)), SceneError);
  }
}

TEST_F(Physics3DTest, ATriggerMovingThroughEntersOnceAndLeavesOnce) {
  // The mover's solid box shares its object with the trigger sphere and never pairs with it;
  // against the solid wall it reports nothing, as neither is a trigger.
  load(object("Mover", R"("position": [-3, 0, 0])",
              R"({"type": "SphereCollider", "radius": 0.5, "isTrigger": true}, )" + kBox1 +
                  R"(, {"type": "Reporter", "label": "mover"})") +
       ", " + object("Wall", "", kBox1 + R"(, {"type": "Reporter", "label": "wall"})") + ", " +
       object("Asleep", R"("active": false)",
              R"({"type": "SphereCollider", "radius": 1, "isTrigger": true}, {"type": "Reporter", "label": "asleep"})"));
  // The reference stays good through the loop because the scene isn't replaced and Mover isn't
  // destroyed.
  Transform& mover = engine.Find("Mover")->transform;
  Strings seen;
  for (int k = 0; k <= 24; ++k) {
    // Quarters are exact in binary, so x is exactly -1 where contact begins and prints as
    // "-1.000000" in the expected strings.
    const float x = -3 + 0.25f * static_cast<float>(k);
    mover.localPosition.x = x;
    step();
    for (const auto& e : take()) seen.push_back(std::to_string(x) + " " + e);
  }
  // The sphere's radius and the wall's half side add up to 1. Contact therefore starts at x = -1,
  // still holds at x = 1, where touching counts, and is over at the next position, 1.25.
  EXPECT_EQ(seen, (Strings{"-1.000000 mover:enter:Wall.BoxCollider", "-1.000000 wall:enter:Mover.SphereCollider",
                           "1.250000 mover:exit:Wall.BoxCollider", "1.250000 wall:exit:Mover.SphereCollider"}));

  // Woken, the sleeping trigger enters with what it already overlaps.
  engine.FindPath("Asleep")->SetActive(true);
  // Mover has stopped at x = 3, beyond the reach of the sphere of radius 1 at the origin, so Wall
  // is the only partner.
  step();
  EXPECT_EQ(take(), (Strings{"wall:enter:Asleep.SphereCollider", "asleep:enter:Wall.BoxCollider"}));
}

TEST_F(Physics3DTest, ASideThatStopsTakingPartLeavesAtOnce) {
  struct Case {
    const char* name;
    std::function<void(GameObject& cat)> off, on;  // `on` empty: the cat is gone for good
  };
  // `off` takes the cat out of play and `on` brings it back. The lambda for destruction captures
  // the fixture, since Destroy belongs to the engine and not to the object.
  const Case cases[] = {
      {"ColliderTurnedOff", [](GameObject& c) { c.GetComponent<Collider3D>()->setEnabled(false); },
       [](GameObject& c) { c.GetComponent<Collider3D>()->setEnabled(true); }},
      {"ObjectHidden", [](GameObject& c) { c.SetActive(false); }, [](GameObject& c) { c.SetActive(true); }},
      {"ObjectDestroyed", [this](GameObject& c) { engine.Destroy(&c); }, nullptr},
  };
  const Strings enter{"zone:enter:Cat.SphereCollider", "cat:enter:Zone.BoxCollider"};
  // Both sides hear it, the going side last: it may be holding state about the other.
  const Strings leave{"zone:exit:Cat.SphereCollider", "cat:exit:Zone.BoxCollider"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases finish with the pair overlapping again, so this load replaces a scene
    // with a live pair; an exit caused by that would show up in the next take().
    load(object("Zone", "", R"({"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true}, {"type": "Reporter", "label": "zone"})") +
         ", " + object("Cat", "", kHalfSphere + R"(, {"type": "Reporter", "label": "cat"})"));
    GameObject* cat = engine.FindPath("Cat");
    step();
    EXPECT_EQ(take(), enter);
    step();
    EXPECT_EQ(take(), Strings{}) << "a lasting overlap reports nothing more";
    c.off(*cat);
    if (!c.on) step();  // destruction waits for the frame's end
    // For a disabled collider or a hidden object no step has run since `off`, so both exits were
    // reported within that call.
    EXPECT_EQ(take(), leave);
    step();
    EXPECT_EQ(take(), Strings{}) << "the pair ended once";
    if (c.on) {
      c.on(*cat);
      // Coming back is different from leaving: the overlap is found by the next step and reported
      // as a fresh entry.
      step();
      EXPECT_EQ(take(), enter);
    } else {
      EXPECT_EQ(engine.FindPath("Cat"), nullptr);
    }
  }
  // A scene going as a whole ends its pairs silently.
  engine.loadSceneFromText("Fresh", R"({"objects": [{"name": "Fresh"}]})", "f.json");
  EXPECT_EQ(take(), Strings{});
  // None of the three ways of leaving, nor replacing the scene, may log a complaint.
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(Physics3DTest, HandlersMayDestroyCreateOrReplaceDuringDispatch) {
  struct Case {
    const char* name;
    Reporter::OnEnter action;
    // The reports expected from the first and the second step after loading; a third step must be
    // silent in each case.
    Strings first, second;
  };
  // The zone comes first in the scene, and its handler runs before Cat's, so its action takes
  // place while three more reports are waiting.
  const Case cases[] = {
      // Destruction waits for the frame's end, so both pairs report in full, then leave there.
      {"DestroyOther", Reporter::DestroyOther,
       {"zone:enter:Cat.SphereCollider", "cat:enter:Zone.BoxCollider", "zone:enter:Dog.SphereCollider",
        "dog:enter:Zone.BoxCollider", "zone:exit:Cat.SphereCollider", "cat:exit:Zone.BoxCollider",
        "zone:exit:Dog.SphereCollider", "dog:exit:Zone.BoxCollider"},
       {}},
      // The scene goes at once: every report still waiting names something gone and is dropped.
      {"ReplaceScene", Reporter::ReplaceScene, {"zone:enter:Cat.SphereCollider"}, {}},
      // What a handler creates joins at the next step.
      {"SpawnInside", Reporter::SpawnInside,
       {"zone:enter:Cat.SphereCollider", "cat:enter:Zone.BoxCollider", "zone:enter:Dog.SphereCollider",
        "dog:enter:Zone.BoxCollider"},
       {"zone:enter:Spawned.SphereCollider", "spawned:enter:Zone.BoxCollider"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the zone is given an action. Cat and Dog are solid, not triggers, so each pairs with
    // the zone and not with the other.
    load(object("Zone", "",
                R"({"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true}, {"type": "Reporter", "label": "zone", "onEnter": )" +
                    std::to_string(c.action) + "}") +
         ", " + object("Cat", R"("position": [1, 0, 0])", kHalfSphere + R"(, {"type": "Reporter", "label": "cat"})") +
         ", " + object("Dog", R"("position": [-1, 0, 0])", kHalfSphere + R"(, {"type": "Reporter", "label": "dog"})"));
    // Drops anything reported while the previous scene was being replaced, so `first` holds the
    // reports of one step only.
    take();
    step();
    EXPECT_EQ(take(), c.first);
    step();
    EXPECT_EQ(take(), c.second);
    step();
    EXPECT_EQ(take(), Strings{});
  }
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(Physics3DTest, RaysFindTheNearestColliderTheyEnter) {
  // Off is the closest object on the ray but disabled, so it must be passed over. Near is a
  // trigger with its face at z = 2.5, Ball's surface starts at 5 and Wall's face is at 9.5.
  load(object("Near", R"("position": [0, 0, 3])", R"({"type": "BoxCollider", "isTrigger": true})") + ", " +
       object("Off", R"("position": [0, 0, 1])", R"({"type": "SphereCollider", "radius": 0.2, "enabled": false})") +
       ", " + object("Ball", R"("position": [0, 0, 6])", kSphere1) + ", " +
       object("Wall", R"("position": [0, 0, 10])", R"({"type": "BoxCollider", "size": [4, 4, 1]})") + ", " +
       object("Diamond", R"("position": [10, 0, 0], "rotation": [0, 0, 45], "scale": [2, 2, 2])", kBox1));
  const Ray ahead{{0, 0, 0}, {0, 0, 1}};
  auto hitName = [](const std::optional<RaycastHit>& h) { return h ? h->collider->gameObject().name : "none"; };

  // Triggers count unless the third argument is false, which is why Near is found here and Ball in
  // the next call.
  auto hit = raycast3D(ahead, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hitName(hit), "Near");
  EXPECT_FLOAT_EQ(hit->distance, 2.5f);
  EXPECT_FLOAT_EQ(hit->point.z, 2.5f);
  EXPECT_EQ(hitName(raycast3D(ahead, 100, false)), "Ball");
  // Ball starts at 5, so a reach of 4.9 falls just short.
  EXPECT_EQ(hitName(raycast3D(ahead, 4.9f, false)), "none");
  EXPECT_EQ(hitName(raycast3D(ahead, 5, false)), "Ball") << "a hit at exactly maxDistance counts";
  EXPECT_EQ(hitName(raycast3D({{0, 0, 0}, {0, 0, 7}}, 100, false)), "Ball") << "directions need not be unit";
  EXPECT_EQ(hitName(raycast3D({{0, 0, 0}, {0, 0, -1}}, 100)), "none");
  // Starting inside the ball, the ray only meets the wall beyond it.
  hit = raycast3D({{0, 0, 6}, {0, 0, 1}}, 100);
  EXPECT_EQ(hitName(hit), "Wall");
  // Measured from the ray's own start: 9.5 - 6 = 3.5.
  EXPECT_FLOAT_EQ(hit->distance, 3.5f);
  // The turned, scaled box shows the ray a corner sqrt(2) short of its centre.
  hit = raycast3D({{0, 0, 0}, {1, 0, 0}}, 100);
  EXPECT_EQ(hitName(hit), "Diamond");
  // A side of 1 scaled by 2 has a half diagonal of sqrt(2), so the corner is met at about 8.586.
  EXPECT_NEAR(hit->distance, 10 - std::sqrt(2.f), 1e-4);

  // A zero direction finds nothing and logs one line; the count below covers the whole test, so
  // the other rays logged none.
  EXPECT_FALSE(raycast3D({{0, 0, 0}, {0, 0, 0}}, 100));
  EXPECT_EQ(log().lines().size(), 1u);
}

TEST_F(Physics3DTest, PressesReachTheNearestColliderUnlessAButtonIsInTheWay) {
  // 50 pixels a unit; the window's centre (270, 480) looks at the world's origin.
  load(R"({"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
           "components": [{"type": "Camera", "orthographicSize": 9.6}]}, )" +
       object("Ball", "",
              kSphere1 + R"(, {"type": "Reporter", "label": "ball"}, {"type": "Reporter", "label": "off", "enabled": false})") +
       ", " +
       object("Back", R"("position": [0, 0, 5])",
              R"({"type": "BoxCollider", "size": [10, 10, 1]}, {"type": "Reporter", "label": "back"})") +
       R"(, {"name": "UI", "active": false, "components": [{"type": "Canvas"}], "children": [
             {"name": "Btn", "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Button"}]}]})");
  // The camera's half height of 9.6 units fills 480 pixels, which gives the 50 pixels a unit. Ball
  // stands at z = 0 in front of Back at z = 5, as seen from z = -10.
  const Vec2 centre{270, 480};
  press(centre, InputEvent::Kind::PointerDown);
  // The second reporter on the ball is disabled and must stay silent, so "off:down" would fail
  // this.
  EXPECT_EQ(take(), Strings{"ball:down"});
  press({500, 100}, InputEvent::Kind::PointerUp);
  EXPECT_EQ(take(), Strings{"ball:up"}) << "the release goes to the pressed object wherever it happens";

  // 100 pixels right of the centre is 2 units, past the ball's radius of 1 but within the back
  // wall's half width of 5.
  press({370, 480}, InputEvent::Kind::PointerDown);
  press({370, 480}, InputEvent::Kind::PointerUp);
  EXPECT_EQ(take(), (Strings{"back:down", "back:up"}));
  // 260 pixels from the centre is 5.2 units sideways, just beyond the edge of the back wall.
  press({10, 10}, InputEvent::Kind::PointerDown);
  press({10, 10}, InputEvent::Kind::PointerUp);
  EXPECT_EQ(take(), Strings{}) << "a press on empty space reaches nobody";

  // The pressed object is destroyed before the release: nobody hears it.
  press(centre, InputEvent::Kind::PointerDown);
  engine.Destroy(engine.FindPath("Ball"));
  // Destruction is carried out in a frame, so this step makes sure that the ball is gone before
  // the release.
  step();
  // Back is now the nearest collider under the pointer, yet it must not get an "up" for a press it
  // never received.
  press(centre, InputEvent::Kind::PointerUp);
  EXPECT_EQ(take(), Strings{"ball:down"});

  // The canvas was inactive until now, which is why the presses at the centre went through to the
  // world.
  engine.FindPath("UI")->SetActive(true);
  press(centre, InputEvent::Kind::PointerDown);
  // Shows that the button itself took the press, not merely that the wall missed it.
  EXPECT_TRUE(engine.FindPath("UI/Btn")->GetComponent<Button>()->pressedNow);
  press(centre, InputEvent::Kind::PointerUp);
  EXPECT_EQ(take(), Strings{}) << "the button over the back wall takes the press";
  // The same spot as before, 100 pixels from the centre and outside the button, so an active
  // canvas alone doesn't block the world.
  press({370, 480}, InputEvent::Kind::PointerDown);
  EXPECT_EQ(take(), Strings{"back:down"}) << "beside the button the world takes presses again";
}
