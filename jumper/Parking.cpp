// Parking the chunks behind the camera that nothing can reach, and bringing them back in time.
#include "jumper/Parking.h"

#include <algorithm>
#include <cmath>

#include "jumper/Platforms.h"
#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Camera.h"

namespace jumper {

// Each frame compares the stretch every known chunk covers along the direction of play with what
// the camera shows, where the darkness reaches and where the player is, and parks or unparks the
// chunk accordingly. LateUpdate drives it all: it first takes in new children of the level
// objects, then measures view and darkness, widens the margin by their last movement, and decides
// chunk by chunk. A chunk's span is measured once, when it is found, and is not updated. Two
// cursors keep the work small: `_seen` counts the children already taken, and `_settled` skips
// leading chunks that need no further decision.
template <class Rules>
void ChunkParkingOf<Rules>::describe(eng::Describe<ChunkParkingOf>& d) {
  d.field("levels", &ChunkParkingOf::levels)
      .field("darkness", &ChunkParkingOf::darkness)
      .field("player", &ChunkParkingOf::player)
      .state("parked", [](const ChunkParkingOf& p) { return eng::Json(p.parkedCount()); })
      .state("chunks", [](const ChunkParkingOf& p) { return eng::Json(p._chunks.size()); });
}

template <class Rules>
auto ChunkParkingOf<Rules>::reachOf(const eng::GameObject& o) -> std::optional<Span> {
  std::optional<Span> out;
  std::vector<eng::Vec2> shape;
  const eng::Vec3 scale = o.transform.lossyScale();
  const eng::Quat turn = o.transform.rotation();
  const eng::Vec3 at = o.transform.position();
  // The scale is handed to geometry() below, so only rotation and position are left to apply here.
  auto take = [&](eng::Vec2 local) {
    const float v = along<Rules>(at + turn * eng::Vec3(local, 0));
    out = out ? Span{std::min(out->lo, v), std::max(out->hi, v)} : Span{v, v};
  };
  for (const auto& c : o.components()) {
    const auto* col = dynamic_cast<const eng::Collider2D*>(c.get());
    if (!col || !col->isActiveAndEnabled()) continue;
    col->geometry({scale.x, scale.y}, shape);
    if (col->kind() == eng::Collider2D::Kind::Polygon) {
      for (eng::Vec2 p : shape) take(p);
      continue;
    }
    // A box's half size, or a circle's radius both ways.
    const eng::Vec2 half =
        col->kind() == eng::Collider2D::Kind::Box ? shape[1] : eng::Vec2(shape[1].x);
    // A circle is measured by the corners of its square, which turn with the object: radius 1
    // turned by 45 degrees reaches about 1.41. The reach can come out too large this way, but not
    // too small.
    for (const eng::Vec2 corner :
         {eng::Vec2(-1, -1), eng::Vec2(1, -1), eng::Vec2(1, 1), eng::Vec2(-1, 1)})
      take(shape[0] + corner * half);
  }
  return out;
}

template <class Rules>
auto ChunkParkingOf<Rules>::viewOf() -> std::optional<Span> {
  const eng::Camera* cam = eng::Camera::main();
  if (!cam || !cam->orthographic) return std::nullopt;
  const float centre = along<Rules>(cam->transform().position());
  // orthographicSize is half the height of the view. With size 5 and aspect 1.5 the camera shows
  // 7.5 units to either side.
  const float half =
      Rules::kAxis == 0 ? cam->orthographicSize * cam->aspect() : cam->orthographicSize;
  return Span{centre - half, centre + half};
}

template <class Rules>
int ChunkParkingOf<Rules>::parkedCount() const {
  return static_cast<int>(
      std::count_if(_chunks.begin(), _chunks.end(), [](const Chunk& c) { return c.parked; }));
}

template <class Rules>
void ChunkParkingOf<Rules>::findChunks() {
  // Growing the list adds zeros for new level objects and keeps the counts of the earlier ones.
  _seen.resize(levels.size(), 0);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const eng::GameObject* level = levels[i].get();
    if (!level) continue;
    const auto& kids = level->children();
    // New containers must be added after the existing children, since the count is also the index
    // of the next one. A container is counted even when it has no tiles yet and is not looked at
    // again, so its tiles must be in place when it is first met.
    for (; _seen[i] < kids.size(); ++_seen[i]) {
      eng::GameObject* container = kids[_seen[i]];
      std::optional<Span> span;
      // A tile covers half a unit to each side of its position: tiles at 0 to 18 give a span from
      // -0.5 to 18.5.
      for (const eng::GameObject* tile : container->children()) {
        const float v = along<Rules>(tile->transform.position());
        span = span ? Span{std::min(span->lo, v - 0.5f), std::max(span->hi, v + 0.5f)}
                    : Span{v - 0.5f, v + 0.5f};
      }
      if (span) _chunks.push_back({container, *span});
    }
  }
}

template <class Rules>
bool ChunkParkingOf<Rules>::atRest(const eng::GameObject& o) {
  // One falling or bursting platform, or one dynamic body still moving, anywhere below the
  // container is enough to keep the whole chunk in play.
  for (const auto& c : o.components()) {
    if (const auto* p = dynamic_cast<const PlatformOf<Rules>*>(c.get());
        p && (p->falling() || p->beingDestroyed()))
      return false;
    if (const auto* rb = dynamic_cast<const eng::Rigidbody2D*>(c.get());
        rb && rb->bodyType == eng::Rigidbody2D::Dynamic && rb->velocity != eng::Vec2(0, 0))
      return false;
  }
  return std::all_of(o.children().begin(), o.children().end(),
                     [](const eng::GameObject* k) { return atRest(*k); });
}

template <class Rules>
void ChunkParkingOf<Rules>::LateUpdate() {
  findChunks();
  const std::optional<Span> shown = viewOf();
  // Without a view no chunk changes its state in this frame, parked ones included.
  if (!shown) return;
  const Span view = *shown;
  const eng::GameObject* dark = darkness.get();
  // An inactive darkness, or one without enabled colliders, touches nothing. No further chunk can
  // then be settled for good either.
  const std::optional<Span> darkReach =
      dark && dark->activeInHierarchy() ? reachOf(*dark) : std::nullopt;
  const bool reaching = darkReach.has_value();
  const Span reach = darkReach.value_or(Span{0, 0});
  // What moved the most in the last frame may move as much before the next step: keep twice that.
  float margin = kMargin;
  // If the darkness moved 0.25 and the view 0.5 since the last frame, the margin is 4 + 0.5 + 1 =
  // 5.5. The first frame has nothing to compare with and uses kMargin alone.
  if (_moved) {
    if (reaching) margin += 2 * std::abs(reach.hi - _lastDark);
    margin += 2 * std::abs(view.lo - _lastView);
  }
  _moved = true;
  if (reaching) _lastDark = reach.hi;
  _lastView = view.lo;
  const eng::GameObject* cat = player.get();
  const float catAt = cat ? along<Rules>(cat->transform.position()) : 0;
  auto near = [margin](const Span& s, float lo, float hi) {
    return s.hi >= lo - margin && s.lo <= hi + margin;
  };
  eng::Engine& e = eng::engine();
  for (std::size_t i = _settled; i < _chunks.size(); ++i) {
    Chunk& c = _chunks[i];
    eng::GameObject* container = c.container.get();
    if (!container) continue;
    // With the view starting at 30 and a margin of 4, a chunk ending at 18.5 is behind, as 18.5 is
    // below 26. A darkness reaching from 0 to 10 still touches a chunk from -0.5 to 18.5, so that
    // one stays in play.
    const bool behind = c.span.hi < view.lo - margin;
    const bool touched =
        (reaching && near(c.span, reach.lo, reach.hi)) || (cat && near(c.span, catAt, catAt));
    const bool park = behind && !touched;
    // A chunk that is not yet at rest is tried again in the next frame. The flag makes sure Park
    // and Unpark are called only when the state changes.
    if (park && !c.parked && atRest(*container)) {
      e.Park(container);
      c.parked = true;
    } else if (!park && c.parked) {
      e.Unpark(container);
      c.parked = false;
    }
  }
  // Behind the darkness's far end and the camera, a parked chunk stays parked: the darkness only
  // goes on, and the camera follows a cat that the darkness has not caught.
  while (_settled < _chunks.size()) {
    // The cursor stops at the first chunk that may still change, so a later chunk waits for the
    // ones before it even if it qualifies. Destroyed containers are passed over.
    const Chunk& c = _chunks[_settled];
    const bool gone = !c.container.get();
    const bool forGood =
        c.parked && reaching && c.span.hi < reach.lo - margin && c.span.hi < view.lo - margin;
    if (!gone && !forGood) break;
    ++_settled;
  }
}

// The member bodies are in this file, so both variants are instantiated here for the code that
// uses them elsewhere.
template class ChunkParkingOf<RunningRules>;
template class ChunkParkingOf<ClimbingRules>;

void registerParkingComponents() {
  auto& r = eng::registry();
  r.add<Hoplark::Horizontal::ChunkParking>("Hoplark.Horizontal.ChunkParking");
  r.add<Hoplark::Verical::ChunkParking>("Hoplark.Verical.ChunkParking");
}

}  // namespace jumper
