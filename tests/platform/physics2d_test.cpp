// 2D physics: falling, forces, contact and trigger reports, constraints, moves by code, casts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Dump.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"

using namespace eng;

namespace {

// Each callback adds one string here, "own object:what happened:other object", while the engine
// runs a frame, and the tests read the list back through take(). It is a global because the scene
// loader builds the components from JSON, so they hold no pointer to the fixture.
std::vector<std::string> g_events;

// Gives the name of the object that holds the component, not the component's type. A null pointer
// becomes the text "null", so a report without a collider shows up as a mismatch instead of a
// crash.
std::string nameOf(const Component* c) { return c ? c->gameObject().name : "null"; }

/// Writes down every 2D report with the other side's name.
class Reporter2D : public Component {
 public:
  bool replaceScene = false;
  // Only replaceScene can be set from scene JSON; normal and ownIsMine are results that a test
  // reads back from C++.
  static void describe(Describe<Reporter2D>& d) { d.field("replaceScene", &Reporter2D::replaceScene); }
  void OnCollisionEnter2D(const Collision2D& c) override {
    // The report is written before anything else, because gameObject() can't be used once the
    // scene has been replaced below.
    g_events.push_back(gameObject().name + ":hit:" + nameOf(c.collider));
    // Tears down the world from inside a report: nothing may touch what it held afterwards.
    if (replaceScene) {
      // Loading drops the scene that owns this component, so the return has to follow at once: the
      // assignments to normal and ownIsMine further down would write into a destroyed object.
      engine().loadSceneFromText("Fresh", R"({"objects": [{"name": "Fresh"}]})", "f.json");
      return;
    }
    normal = c.normal;
    // Compares addresses, not names, so it holds only if ownCollider sits on this very object; a
    // null ownCollider gives false.
    ownIsMine = c.ownCollider && &c.ownCollider->gameObject() == &gameObject();
  }
  void OnCollisionExit2D(const Collision2D& c) override {
    g_events.push_back(gameObject().name + ":part:" + nameOf(c.collider));
  }
  void OnTriggerEnter2D(Collider2D* other) override { g_events.push_back(gameObject().name + ":in:" + nameOf(other)); }
  void OnTriggerExit2D(Collider2D* other) override { g_events.push_back(gameObject().name + ":out:" + nameOf(other)); }
  // Starts at zero and is overwritten by each new contact, so a unit normal read by a test proves
  // that a report arrived.
  Vec2 normal{0, 0};
  bool ownIsMine = false;
};

// The type name has to match the one registered in SetUp, or scenes that use it can't be loaded.
const std::string kReporter = R"({"type": "Reporter2D"})";

// Pastes JSON text together without checking it. `place` is a bare list of keys, and its comma is
// added only when it isn't empty: object("B", "", X) gives {"name": "B", "components": [X]}.
std::string object(const std::string& name, const std::string& place, const std::string& components) {
  return R"({"name": ")" + name + "\", " + (place.empty() ? "" : place + ", ") + R"("components": [)" + components +
         "]}";
}

class Physics2DTest : public ::testing::Test {
 protected:
  // Types are registered before any test loads a scene, as the loader looks them up by name. The
  // event list and the log outlive a single test and are cleared here, while googletest builds a
  // new fixture, and with it a new engine, for each test.
  void SetUp() override {
    registerEngineComponents();
    registry().add<Reporter2D>("Reporter2D");
    g_events.clear();
    log().clear();
    installStandardSystems(engine);
  }
  // Takes one or more objects already joined by ", ". Loading again replaces the scene, so
  // pointers obtained from an earlier one are stale afterwards.
  void load(const std::string& objects) { engine.loadSceneFromText("T", R"({"objects": [)" + objects + "]}", "t.json"); }
  /// Which side hears first is Box2D's business, so the reports come sorted.
  std::vector<std::string> take() {
    // The exchange leaves g_events empty, so each call returns only what was reported since the
    // call before.
    auto out = std::exchange(g_events, {});
    std::sort(out.begin(), out.end());
    return out;
  }
  /// One frame holding exactly one fixed step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.frame(0.02f);
  }
  // Checks nothing: the object must exist and have a Rigidbody2D. The scene owns the result, so it
  // must not be kept across a load.
  Rigidbody2D* body(const std::string& name) { return engine.Find(name)->GetComponent<Rigidbody2D>(); }
  Vec2 at(const std::string& name) {
    const Vec3 p = engine.Find(name)->transform.position();
    return {p.x, p.y};
  }
  /// A ball of radius 0.5 falling from `y` onto a static ground whose top is at 0.
  void ballOverGround(float y, const std::string& ballExtra = "") {
    // The ground is 1 high and centred at -0.5, which puts its top at 0; it has no Rigidbody2D.
    // `ballExtra` is spliced in right behind the body's type, so it has to begin with a comma.
    // With y = 0.6 the ball's underside starts 0.1 above the ground.
    load(object("Ground", R"("position": [0, -0.5, 0])", R"({"type": "BoxCollider2D", "size": [20, 1]}, )" + kReporter) +
         ", " +
         object("Ball", R"("position": [0, )" + std::to_string(y) + ", 0]",
                R"({"type": "Rigidbody2D")" + ballExtra + R"(}, {"type": "CircleCollider2D", "radius": 0.5}, )" +
                    kReporter));
  }

  Engine engine;
};

TEST_F(Physics2DTest, BodiesFallByTheirTypeAndGravityScale) {
  struct Case {
    const char* body;
    float vy;  // after one step of 0.02 s
  };
  // Gravity adds -9.81 * 0.02 = -0.1962 to a dynamic body's velocity in one step, times its
  // gravityScale. Kinematic and static bodies gain nothing from it.
  const Case cases[] = {
      {R"("bodyType": 0)", -9.81f * 0.02f},
      {R"("bodyType": 0, "gravityScale": 2)", -2 * 9.81f * 0.02f},
      {R"("bodyType": 0, "gravityScale": 0)", 0},
      {R"("bodyType": 1, "velocity": [0, -1])", -1},  // kinematic: its own velocity only
      {R"("bodyType": 2)", 0},
  };
  for (const Case& c : cases) {
    load(object("B", R"("position": [0, 10, 0])",
                std::string(R"({"type": "Rigidbody2D", )") + c.body + R"(}, {"type": "BoxCollider2D"})"));
    step();
    EXPECT_FLOAT_EQ(body("B")->velocity.y, c.vy) << c.body;
    // The step moves the body by its new velocity, not by the mean of old and new: 10 - 0.1962 *
    // 0.02 = 9.996076 in the first case.
    EXPECT_NEAR(at("B").y, 10 + c.vy * 0.02f, 1e-5f) << c.body;
  }
  // A body held static starts falling once made dynamic.
  body("B")->bodyType = Rigidbody2D::Dynamic;
  // The scene of the last case, the static one, is still loaded. One step gives the same velocity
  // as for a body that was dynamic from the start, so nothing built up while it was held.
  step();
  EXPECT_FLOAT_EQ(body("B")->velocity.y, -9.81f * 0.02f);
  // Gravity is the world's, set at run time.
  Physics2D::setGravity({0, -20});
  EXPECT_EQ(Physics2D::gravity(), Vec2(0, -20));
  // The scene is loaded after the change, so the new gravity has to survive a load. This body has
  // no collider and must fall all the same, reaching -20 * 0.02 = -0.4.
  load(object("B", R"("position": [0, 10, 0])", R"({"type": "Rigidbody2D"})"));
  step();
  EXPECT_FLOAT_EQ(body("B")->velocity.y, -20 * 0.02f);
}

TEST_F(Physics2DTest, AForceActsForOneStepOnTheSceneMass) {
  // A 2x2 box has area 4; its mass is the scene's 2, not its area.
  load(object("B", "", R"({"type": "Rigidbody2D", "mass": 2, "gravityScale": 0}, {"type": "BoxCollider2D", "size": [2, 2]})"));
  step();
  Rigidbody2D* rb = body("B");
  rb->AddForce({10, 0});
  step();
  // 10 / 2 * 0.02 = 0.1. Were the mass taken from the area of 4, the result would be 0.05.
  EXPECT_FLOAT_EQ(rb->velocity.x, 10 * 0.02f / 2);
  step();
  EXPECT_FLOAT_EQ(rb->velocity.x, 10 * 0.02f / 2) << "the force lasted beyond its step";
  rb->AddForce({0, 4}, Rigidbody2D::Impulse);
  // No step runs between the impulse and this check: 4 / 2 = 2 is there as soon as the call
  // returns.
  EXPECT_FLOAT_EQ(rb->velocity.y, 2) << "an impulse changes the velocity at once";
}

TEST_F(Physics2DTest, ContactsReachBothSidesAfterTheStepAndADestroyedBodyEndsThem) {
  ballOverGround(0.6f);
  // Falling 0.1 takes about 0.14 s, or some 7 steps, so 20 steps leave time to land and settle.
  step(20);
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:hit:Ground", "Ground:hit:Ball"}));
  auto* ball = engine.Find("Ball")->GetComponent<Reporter2D>();
  EXPECT_NEAR(ball->normal.x, 0, 1e-4f);
  EXPECT_NEAR(ball->normal.y, 1, 1e-4f) << "the normal points from the ground to the ball";
  EXPECT_TRUE(ball->ownIsMine);
  EXPECT_NEAR(at("Ball").y, 0.5f, 0.02f) << "resting on the ground";

  engine.Destroy(engine.Find("Ball"));
  step();
  // The ball's own reporter is gone and stays silent, yet the ground's report can still name the
  // ball.
  EXPECT_EQ(take(), std::vector<std::string>{"Ground:part:Ball"});
  step(5);
  EXPECT_TRUE(take().empty());

  ballOverGround(0.6f);
  // Both sides are armed because either may hear first. Whichever does swaps the scene, and the
  // report meant for the other must then be dropped.
  for (const char* side : {"Ground", "Ball"}) engine.Find(side)->GetComponent<Reporter2D>()->replaceScene = true;
  step(20);
  EXPECT_NE(engine.Find("Fresh"), nullptr);
  // Only the count is checked, since it isn't settled which of the two names appears.
  EXPECT_EQ(take().size(), 1u) << "the other side's report went with its scene";
}

TEST_F(Physics2DTest, ATouchGoesOnWhileABodyChangesType) {
  load(object("Ground", R"("position": [0, -0.5, 0])",
              R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [20, 1]}, )" + kReporter) +
       ", " +
       object("Ball", R"("position": [0, 0.6, 0])",
              R"({"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5}, )" + kReporter));
  step(20);
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:hit:Ground", "Ground:hit:Ball"}));
  for (int type : {Rigidbody2D::Dynamic, Rigidbody2D::Kinematic}) {
    body("Ground")->bodyType = type;
    // Without this the dynamic ground would be pulled down by gravity; at 0 only the contact with
    // the ball acts on it.
    body("Ground")->gravityScale = 0;
    step(5);
    EXPECT_TRUE(take().empty()) << "still the same touch after the change to type " << type;
  }
  // Changed as the two part: the end is still told, once.
  body("Ground")->bodyType = Rigidbody2D::Dynamic;
  // The type change and the move fall between the same two steps, so the end of the touch has to
  // survive whatever the type change does to the body. At y = 5 the ball is far clear of the
  // ground.
  engine.Find("Ball")->transform.setPosition({0, 5, 0});
  step(3);
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:part:Ground", "Ground:part:Ball"}));
}

TEST_F(Physics2DTest, TriggersReportEnterAndLeaveAndAreNotSolid) {
  load(object("Zone", "", R"({"type": "BoxCollider2D", "size": [2, 2], "isTrigger": true}, )" + kReporter) + ", " +
       object("Ball", R"("position": [0, 3, 0])",
              R"({"type": "Rigidbody2D", "gravityScale": 0, "velocity": [0, -10]}, {"type": "CircleCollider2D", "radius": 0.5}, )" +
                  kReporter));
  // The zone spans y from -1 to 1. At 0.2 a step the ball's centre goes from 3 to 1, which puts
  // its underside at 0.5; after the next 20 steps it is at -3, wholly below the zone.
  step(10);  // 2 units down: inside
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:in:Zone", "Zone:in:Ball"}));
  step(20);  // 4 more: out the other side
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:out:Zone", "Zone:out:Ball"}));
  // The speed is unchanged after passing right through, so the zone never pushed back.
  EXPECT_FLOAT_EQ(body("Ball")->velocity.y, -10);

  // A trigger that goes while something is inside tells what stays, naming itself.
  load(object("Zone", "", R"({"type": "BoxCollider2D", "size": [2, 2], "isTrigger": true}, )" + kReporter) + ", " +
       object("Ball", "", R"({"type": "Rigidbody2D", "gravityScale": 0}, {"type": "CircleCollider2D"}, )" + kReporter));
  step();
  // Drops the two enter reports, which the first half has already checked.
  take();
  GameObject* zone = engine.Find("Zone");
  zone->SetActive(false);
  // No step has run: switching the zone off reports the leave within the call itself. The zone's
  // own reporter is inactive by then and hears nothing.
  EXPECT_EQ(take(), std::vector<std::string>{"Ball:out:Zone"});
  zone->SetActive(true);
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:in:Zone", "Zone:in:Ball"}));
  engine.Destroy(zone);
  // Unlike SetActive, Destroy is given a step before its report is expected.
  step();
  EXPECT_EQ(take(), std::vector<std::string>{"Ball:out:Zone"});
}

TEST_F(Physics2DTest, FrozenAxesHoldAgainstVelocityAndContacts) {
  struct Case {
    const char* freeze;
    Vec2 pos;
    float rotation;
  };
  // Moving at (3, 3) and 90 degrees per second for 0.5 s without gravity.
  const Case cases[] = {{"", {1.5f, 1.5f}, 45},
                        {R"(, "freezePositionX": true)", {0, 1.5f}, 45},
                        {R"(, "freezePositionY": true)", {1.5f, 0}, 45},
                        {R"(, "freezeRotation": true)", {1.5f, 1.5f}, 0}};
  for (const Case& c : cases) {
    // angularDrag is set to 0 so that the spin isn't damped and 90 degrees per second for 0.5 s
    // gives 45.
    load(object("B", "",
                std::string(R"({"type": "Rigidbody2D", "gravityScale": 0, "velocity": [3, 3], "angularVelocity": 90, "angularDrag": 0)") +
                    c.freeze + R"(}, {"type": "BoxCollider2D"})"));
    step(25);
    EXPECT_NEAR(at("B").x, c.pos.x, 1e-3f) << c.freeze;
    EXPECT_NEAR(at("B").y, c.pos.y, 1e-3f) << c.freeze;
    EXPECT_NEAR(body("B")->rotation(), c.rotation, 1e-2f) << c.freeze;
  }
  // A box frozen in x stays put when another slams into it from the side.
  load(object("Wall", R"("position": [2, 0, 0])",
              R"({"type": "Rigidbody2D", "gravityScale": 0, "freezePositionX": true}, {"type": "BoxCollider2D"})") +
       ", " +
       object("Ram", "", R"({"type": "Rigidbody2D", "gravityScale": 0, "velocity": [10, 0]}, {"type": "BoxCollider2D"})"));
  // The facing sides are 1 apart, which the ram covers in 5 steps at 0.2 each; the other 15 are
  // spent in contact.
  step(20);
  // Compared exactly, as a frozen axis may not drift even by a rounding error.
  EXPECT_EQ(at("Wall").x, 2);
  EXPECT_EQ(body("Wall")->velocity.x, 0);
}

TEST_F(Physics2DTest, MovingAnObjectByCodeMovesItsBody) {
  ballOverGround(0.6f);
  step(20);
  take();
  // A restart: the ball goes back up and falls again from there.
  body("Ball")->setPosition({5, 3});
  // Zeroed so that the new fall starts from rest and the height after one step can be worked out
  // below.
  body("Ball")->velocity = {0, 0};
  // Guards the dereference in the next check. The ground reaches from x = -10 to 10, so if the
  // ball's move weren't seen yet, this line would find Ground instead.
  ASSERT_TRUE(Physics2D::Linecast({5, 10}, {5, -10}).has_value());
  EXPECT_EQ(Physics2D::Linecast({5, 10}, {5, -10})->collider->gameObject().name, "Ball") << "casts see the move at once";
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:part:Ground", "Ground:part:Ball"}));
  EXPECT_NEAR(at("Ball").x, 5, 1e-5f);
  // One step from rest: 3 - 0.1962 * 0.02 = 2.996076.
  EXPECT_NEAR(at("Ball").y, 3 - 9.81f * 0.02f * 0.02f, 1e-4f);

  // A kinematic platform moved to a target carries no velocity afterwards.
  load(object("P", "", R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [4, 0.5]})"));
  step();
  body("P")->MovePosition({1, 0});
  step();
  EXPECT_NEAR(at("P").x, 1, 1e-5f);
  // Covering 1 unit within a 0.02 s step amounts to 50 units per second; none of that may be left
  // in the velocity.
  EXPECT_EQ(body("P")->velocity, Vec2(0, 0));
}

TEST_F(Physics2DTest, CastsFindTheNearestColliderOnTheMaskedLayers) {
  load(object("Zone", R"("position": [1, 0, 0])", R"({"type": "CircleCollider2D", "radius": 0.25, "isTrigger": true})") +
       ", " + object("Near", R"("position": [2, 0, 0])", R"({"type": "BoxCollider2D"})") + ", " +
       object("Far", R"("position": [4, 0, 0], "layer": 3)",
              R"({"type": "Rigidbody2D", "gravityScale": 0}, {"type": "PolygonCollider2D", "points": [[-0.5, -0.5], [0.5, 0], [-0.5, 0.5]]})"));
  struct Case {
    int mask;
    bool triggers;
    const char* hit;  // null: nothing
    float x;
  };
  // Along the x axis the line meets Zone at 1 - 0.25, Near at 2 - 0.5 and the flat left edge of
  // Far at 4 - 0.5. A mask has one bit per layer, so 1 << 3 looks through the nearer objects to
  // the one on layer 3, and no object here is on layer 5.
  const Case cases[] = {{kAllLayers, false, "Near", 1.5f},
                        {kAllLayers, true, "Zone", 0.75f},
                        {1 << 3, false, "Far", 3.5f},
                        {1 << 5, false, nullptr, 0}};
  for (const Case& c : cases) {
    const auto hit = Physics2D::Linecast({0, 0}, {10, 0}, c.mask, c.triggers);
    ASSERT_EQ(hit.has_value(), c.hit != nullptr) << c.mask;
    if (!hit) continue;
    EXPECT_EQ(hit->collider->gameObject().name, c.hit);
    EXPECT_NEAR(hit->point.x, c.x, 1e-4f);
    // The line starts at the origin and runs along x, so distance and x are the same number.
    EXPECT_NEAR(hit->distance, c.x, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1, 1e-4f);
  }
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 1.4f).has_value()) << "short of the box";
  // The direction has length 2 and still finds the box, so callers need not normalise it.
  EXPECT_EQ(Physics2D::Raycast({0, 0}, {2, 0}, 100)->collider->gameObject().name, "Near");
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 1).has_value());
  // The count covers the whole test, so none of the casts before the zero direction logged
  // anything.
  EXPECT_EQ(log().lines().size(), 1u) << "a ray without a direction says so";
}

TEST_F(Physics2DTest, TimeScaleZeroStopsTheWorld) {
  // From a height of 5 the ball is still in the air throughout, so only the time scale can stop
  // it.
  ballOverGround(5);
  step(5);
  const Vec2 p = at("Ball");
  const Vec2 v = body("Ball")->velocity;
  engine.clock().timeScale = 0;
  step(30);
  // Compared exactly: 30 frames of zero scaled time must not run even one physics step.
  EXPECT_EQ(at("Ball"), p);
  EXPECT_EQ(body("Ball")->velocity, v);
  engine.clock().timeScale = 1;
  step();
  EXPECT_LT(at("Ball").y, p.y);
}

TEST_F(Physics2DTest, BadValuesAreRejectedAtLoadAndLoggedAtRunTime) {
  // One bad value per entry. The polygon's three points lie on one line and enclose no area.
  const char* bad[] = {R"({"type": "Rigidbody2D", "bodyType": 3})", R"({"type": "Rigidbody2D", "mass": 0})",
                       R"({"type": "BoxCollider2D", "size": [0, 1]})", R"({"type": "CircleCollider2D", "radius": -1})",
                       R"({"type": "PolygonCollider2D", "points": [[0, 0], [1, 1], [2, 2]]})",
                       R"({"type": "BoxCollider2D", "friction": -1})"};
  for (const char* c : bad) EXPECT_THROW(load(object("B", "", c)), SceneError) << c;

  // Squashed flat at run time: one line, no shape, and solid again once restored.
  load(object("Wall", "", R"({"type": "BoxCollider2D"})"));
  GameObject* wall = engine.Find("Wall");
  wall->transform.localScale = {0, 1, 1};
  step(3);
  // Three steps with a flat wall give one line, not three, and the refused loads above added none.
  EXPECT_EQ(log().lines().size(), 1u);
  EXPECT_FALSE(Physics2D::Linecast({-5, 0}, {5, 0}).has_value());
  wall->transform.localScale = {1, 1, 1};
  // No step runs after the scale is restored, so the cast itself has to see the wall's shape
  // again, with its left face at -0.5.
  EXPECT_NEAR(Physics2D::Linecast({-5, 0}, {5, 0})->point.x, -0.5f, 1e-4f);
}

TEST_F(Physics2DTest, TheDumpShowsABodysState) {
  ballOverGround(3, R"(, "mass": 2.5)");
  step(10);
  // The callback gives the same point for whatever object it is asked about, since only
  // Rigidbody2D values are read below.
  const Json d = dumpState(engine, [](const GameObject*) { return Vec2(0, 0); });
  // Objects are dumped in load order: index 0 is Ground, 1 is Ball.
  const Json& rb = d["objects"][1]["components"]["Rigidbody2D"];
  EXPECT_EQ(rb["bodyType"], 0);
  EXPECT_EQ(rb["mass"], 2.5);
  EXPECT_FLOAT_EQ(rb["velocity"][1].get<float>(), body("Ball")->velocity.y);
  // Rules out that the dump and the body agree merely because both are zero.
  EXPECT_LT(rb["velocity"][1].get<float>(), 0);
  EXPECT_FLOAT_EQ(rb["position"][1].get<float>(), at("Ball").y);
}

}  // namespace

TEST_F(Physics2DTest, ChangingABodysTypeKeepsItsContactsGoing) {
  // A ball resting on a block that is still, until the block is let fall (a landing in the
  // bounce game): the two stay one contact. A block turned away from the ball still ends it.
  load(object("Block", "", R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [1, 1]}, )" +
                               kReporter) +
       ", " +
       object("Ball", R"("position": [0, 0.75, 0])",
              R"({"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.25}, )" + kReporter));
  step(20);
  ASSERT_EQ(take(), (std::vector<std::string>{"Ball:hit:Block", "Block:hit:Ball"}));
  body("Block")->bodyType = Rigidbody2D::Dynamic;
  step(20);
  EXPECT_EQ(take(), std::vector<std::string>{}) << "falling together is the same contact";
  // Shows that the block really fell while the contact lasted: free fall over 20 steps is 9.81 *
  // 0.02 * 0.02 * 210, about 0.82.
  EXPECT_LT(at("Block").y, -0.5f);
  // Moved and changed in type before the same step, 5 units to the side, so the contact has to end
  // even though the body also changes.
  engine.Find("Block")->transform.setPosition({5, -10, 0});
  body("Block")->bodyType = Rigidbody2D::Kinematic;
  step(3);
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball:part:Block", "Block:part:Ball"}));
}

TEST_F(Physics2DTest, ABodyThatChangesSizeStaysInTheTriggersItIsIn) {
  // A box in a resting platform's trigger, squashed and stretched (a jump's pose): it has not
  // left. Shrunk out of the trigger, it has.
  load(object("Zone", "", R"({"type": "Rigidbody2D", "bodyType": 1}, )"
                          R"({"type": "BoxCollider2D", "isTrigger": true, "offset": [0, 1], "size": [2, 2]}, )" +
                              kReporter) +
       ", " +
       object("Box", R"("position": [0, 1, 0])",
              R"({"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D", "size": [0.8, 0.9]}, )" + kReporter));
  step(2);
  ASSERT_EQ(take(), (std::vector<std::string>{"Box:in:Zone", "Zone:in:Box"}));
  GameObject* box = engine.Find("Box");
  for (const Vec3 scale : {Vec3(0.88f, 1.14f, 1), Vec3(1, 1, 1), Vec3(1.18f, 0.82f, 1), Vec3(1, 1, 1)}) {
    box->transform.localScale = scale;
    step(5);
    EXPECT_EQ(take(), std::vector<std::string>{}) << "scaled to " << scale.x << " x " << scale.y;
  }
  box->transform.setPosition({0, 2.3f, 0});  // its lower edge just inside
  step(2);
  EXPECT_EQ(take(), std::vector<std::string>{});
  box->transform.localScale = {1, 0.2f, 1};
  step(3);
  EXPECT_EQ(take(), (std::vector<std::string>{"Box:out:Zone", "Zone:out:Box"}));
}

TEST_F(Physics2DTest, ALoneTriggerHearsAKinematicBody) {
  // A trigger placed in the scene without a body of its own (a shadow under a resting platform)
  // hears a kinematic body come and go, and does not move.
  load(object("Zone", R"("position": [0, 0, 0])", R"({"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}, )" +
                                                      kReporter) +
       ", " +
       object("Mover", R"("position": [0, 0.5, 0])",
              R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [1, 1]}, )" + kReporter));
  // The zone spans y from -0.5 to 0.5 and the mover from 0 to 1, so they overlap from the start.
  step(2);
  EXPECT_EQ(take(), (std::vector<std::string>{"Mover:in:Zone", "Zone:in:Mover"}));
  body("Mover")->velocity = {0, 5};
  // 20 steps at 5 units per second lift the mover by 2, its underside well above the zone's top at
  // 0.5.
  step(20);
  EXPECT_EQ(take(), (std::vector<std::string>{"Mover:out:Zone", "Zone:out:Mover"}));
  EXPECT_EQ(at("Zone"), Vec2(0, 0));
}

TEST_F(Physics2DTest, AOneWayPlatformIsPassedFromBelowAndFromTheSideAndLandedOnFromAbove) {
  // A kinematic slab whose top is at 0.5, and a box that comes at it.
  auto slab = [&](int rotation, const std::string& boxPlace, const std::string& boxBody) {
    load(object("Slab", R"("rotation": [0, 0, )" + std::to_string(rotation) + "]",
                R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [4, 1], "oneWay": true}, )" +
                    kReporter) +
         ", " +
         object("Box", boxPlace, R"({"type": "Rigidbody2D", "freezeRotation": true, )" + boxBody +
                                     R"(}, {"type": "BoxCollider2D", "size": [0.8, 0.9]}, )" + kReporter));
  };
  // Up from below at 14 units/s under three times gravity: through, and down onto the top.
  slab(0, R"("position": [0, -2, 0])", R"("gravityScale": 3, "velocity": [0, 14])");
  step(24);  // the top of the rise
  EXPECT_TRUE(take().empty()) << "a pass is no collision";
  EXPECT_GT(at("Box").y, 0.95f) << "through the slab";
  step(48);
  EXPECT_EQ(take(), (std::vector<std::string>{"Box:hit:Slab", "Slab:hit:Box"}));
  EXPECT_NEAR(at("Box").y, 0.5f + 0.45f, 0.03f) << "standing on its top";
  EXPECT_NEAR(body("Box")->velocity.y, 0, 1e-3f);
  // Walked off its end and back in from the side below its top: a pass again.
  body("Box")->gravityScale = 0;
  engine.Find("Box")->transform.setPosition({-4, 0, 0});
  body("Box")->velocity = {6, 0};
  step(80);
  EXPECT_GT(at("Box").x, 3.5f) << "through its side";
  EXPECT_EQ(take(), (std::vector<std::string>{"Box:part:Slab", "Slab:part:Box"})) << "only the end of the stand";
  // Up through it just far enough to clear its top, never parting from it: it stands there.
  slab(0, R"("position": [0, 0.75, 0])", R"("gravityScale": 3, "velocity": [0, 3.6])");
  step(60);
  EXPECT_NEAR(at("Box").y, 0.5f + 0.45f, 0.03f);
  EXPECT_EQ(take(), (std::vector<std::string>{"Box:hit:Slab", "Slab:hit:Box"}));
  // A fast fall lands too: a step of it is longer than the slab is thick.
  slab(0, R"("position": [0, 8, 0])", R"("gravityScale": 3, "velocity": [0, -60])");
  step(10);
  EXPECT_NEAR(at("Box").y, 0.5f + 0.45f, 0.03f);
  take();
  // Turned over, its one solid side faces down: the same rise stops under it.
  slab(180, R"("position": [0, -2, 0])", R"("gravityScale": 3, "velocity": [0, 14])");
  step(6);
  EXPECT_EQ(take(), (std::vector<std::string>{"Box:hit:Slab", "Slab:hit:Box"}));
  EXPECT_LT(at("Box").y, -0.9f);
  EXPECT_LE(body("Box")->velocity.y, 0) << "stopped by its underside";
}

TEST_F(Physics2DTest, ABoxSlidesOverTheSeamsOfARowOfTilesAndStillMeetsAWall) {
  // A row of unit tiles along y 0 (solid or one-way), a wall of two at x 12, and a box pushed
  // right along the row at 12 units/s from every offset against the seams.
  for (const char* oneWay : {"false", "true"})
    for (int i = 0; i < 10; ++i) {
      std::string objects;
      for (int x = -2; x <= 14; ++x)
        objects += object("T" + std::to_string(x), R"("position": [)" + std::to_string(x) + ", 0, 0]",
                          std::string(R"({"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "oneWay": )") +
                              oneWay + "}") +
                   ", ";
      objects += object("W1", R"("position": [12, 1, 0])", R"({"type": "BoxCollider2D"})") + ", " +
                 object("W2", R"("position": [12, 2, 0])", R"({"type": "BoxCollider2D"})") + ", ";
      const float x0 = 0.1f * static_cast<float>(i);
      objects += object("Box", R"("position": [)" + std::to_string(x0) + ", 0.965, 0]",
                        R"({"type": "Rigidbody2D", "gravityScale": 3, "freezeRotation": true}, )"
                        R"({"type": "BoxCollider2D", "size": [0.8, 0.9], "friction": 0})");
      load(objects);
      int slowed = 0;
      for (int s = 0; s < 60; ++s) {
        body("Box")->velocity.x = 12;
        step();
        if (at("Box").x < 11 && (body("Box")->velocity.x < 11.99f || std::abs(body("Box")->velocity.y) > 0.01f)) ++slowed;
      }
      EXPECT_EQ(slowed, 0) << "one-way " << oneWay << ", from x " << x0;
      EXPECT_NEAR(at("Box").x, 12 - 0.5f - 0.4f, 0.02f) << "the wall's face stops it";
      EXPECT_NEAR(at("Box").y, 0.5f + 0.45f, 0.03f) << "on the row";
    }
}

// A body at rest is one Box2D has put to sleep, and the world only compares it with what it was
// last given; every kind of change code makes to it, its colliders or what it hangs from must
// still reach the world at the next step.
TEST_F(Physics2DTest, WhatCodeChangesReachesABodyAtRest) {
  struct Case {
    const char* what;
    std::function<void()> change, expect;
  };
  auto falls = [this] { EXPECT_LT(at("Box").y, 0); };
  auto rests = [this] { EXPECT_NEAR(at("Box").y, 0.5f, 0.05f); };
  auto ground = [this] { return engine.Find("Ground")->GetComponent<BoxCollider2D>(); };
  const Case cases[] = {
      {"its holder moved by a plain write", [this] { engine.Find("Holder")->transform.localPosition.x = 30; }, falls},
      {"the ground made a trigger", [&] { ground()->isTrigger = true; }, falls},
      {"the ground made thin", [&] { ground()->size.y = 0.2f; },  // its top drops by 0.4
       [this] { EXPECT_NEAR(at("Box").y, 0.1f, 0.05f); }},
      {"the ground moved away", [&] { ground()->offset.x = 10; }, falls},
      {"its gravity turned", [this] { body("Box")->gravityScale = -1; }, [this] { EXPECT_GT(at("Box").y, 1); }},
      {"made kinematic and sent sideways",
       [this] {
         body("Box")->bodyType = Rigidbody2D::Kinematic;
         body("Box")->velocity = {5, 0};
       },
       [this] { EXPECT_GT(at("Box").x, 1); }},
      // A collider without a body is static.
      {"its body switched off, then the ground gone",
       [&] {
         body("Box")->setEnabled(false);
         ground()->setEnabled(false);
       },
       rests},
      {"a collider added beside it", [this] { engine.Find("Box")->AddComponent<CircleCollider2D>()->offset = {3, 0}; },
       [] {
         const auto hit = Physics2D::Linecast({3, 5}, {3, -5});
         ASSERT_TRUE(hit.has_value());
         EXPECT_EQ(hit->collider->gameObject().name, "Box");
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    load(object("Ground", R"("position": [0, -0.5, 0])", R"({"type": "BoxCollider2D", "size": [4, 1]})") + ", " +
         R"({"name": "Holder", "children": [)" +
         object("Box", R"("position": [0, 0.5, 0])", R"({"type": "Rigidbody2D"}, {"type": "BoxCollider2D"})") + "]}");
    step(80);
    ASSERT_EQ(engine.system<Physics2DSystem>()->awakeBodyCount(), 0) << "the box should be at rest";
    k.change();
    step(30);
    k.expect();
  }
}
