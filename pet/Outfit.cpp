// Placing what the cat wears on the picture that shows it.
#include "pet/Outfit.h"

#include <glm/gtc/quaternion.hpp>

#include "house/HouseState.h"
#include "platform/core/Log.h"

namespace {
// Indexed by the anchor's number, which LateUpdate also uses to pick a place, so the order must
// match the anchors in house. The same names are the keys for reading and writing.
const char* const kAnchorNames[house::kAnchors] = {"head", "eyes", "neck", "back", "tail"};

void readPlace(const eng::Json& j, pet::ItemPlace& p, const eng::ReadContext& c) {
  // Naming the point is enough: an empty record still counts as given and takes the defaults, the
  // picture's centre at half its width.
  p.given = true;
  eng::detail::readRecord(
      j, c,
      {{"at", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<eng::Vec2>::read(x, p.at, k); }},
       {"angle", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<float>::read(x, p.angle, k); }},
       {"size",
        [&p](const eng::Json& x, const eng::ReadContext& k) {
          eng::FieldCodec<float>::read(x, p.size, k);
          if (p.size <= 0 || p.size > 4) k.fail("expected a share of the picture's width above 0 and at most 4");
        }},
       {"order", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<int>::read(x, p.order, k); }},
       {"hidden", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<bool>::read(x, p.hidden, k); }},
       {"onTail", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<bool>::read(x, p.onTail, k); }},
       {"flip", [&p](const eng::Json& x, const eng::ReadContext& k) { eng::FieldCodec<bool>::read(x, p.flip, k); }}});
}

// A hidden place keeps only that flag, since LateUpdate looks at nothing else once it is set. Read
// back, its other values are the defaults.
eng::Json writePlace(const pet::ItemPlace& p) {
  if (p.hidden) return eng::Json{{"hidden", true}};
  return eng::Json{{"at", eng::FieldCodec<eng::Vec2>::write(p.at)}, {"angle", p.angle}, {"size", p.size},
                   {"order", p.order}, {"onTail", p.onTail}, {"flip", p.flip}};
}

// A picture faded to an alpha of 0.01 or less counts as not shown, so the next one in `bodies` can
// be dressed instead.
bool drawn(const eng::SpriteRenderer* r) {
  return r && r->isActiveAndEnabled() && r->color.a > 0.01f && !r->sprite.empty();
}
}  // namespace

void eng::FieldCodec<pet::PicturePlaces>::read(const Json& j, pet::PicturePlaces& v, const ReadContext& c) {
  // Read into a fresh value, so points absent from the record end up not given instead of keeping
  // what `v` held before.
  pet::PicturePlaces r;
  std::map<std::string, detail::KeyReader> readers = {
      {"sprite", [&r](const Json& x, const ReadContext& k) { FieldCodec<std::string>::read(x, r.sprite, k); }}};
  // The index is captured by value because the readers run after this loop has ended.
  for (int a = 0; a < house::kAnchors; ++a)
    readers[kAnchorNames[a]] = [&r, a](const Json& x, const ReadContext& k) { readPlace(x, r.places[a], k); };
  detail::readRecord(j, c, readers);
  if (r.sprite.empty()) c.fail("a picture's places need its 'sprite'");
  v = std::move(r);
}

eng::Json eng::FieldCodec<pet::PicturePlaces>::write(const pet::PicturePlaces& v) {
  Json out{{"sprite", v.sprite}};
  // Points not given are left out: written with their defaults, they would come back as given.
  for (int a = 0; a < house::kAnchors; ++a)
    if (v.places[a].given) out[kAnchorNames[a]] = writePlace(v.places[a]);
  return out;
}

namespace pet {

void Outfit::describe(eng::Describe<Outfit>& d) {
  d.field("bodies", &Outfit::bodies)
      .field("pictures", &Outfit::pictures)
      .field("mounts", &Outfit::mounts)
      .field("tailMount", &Outfit::tailMount)
      .field("tailPivot", &Outfit::tailPivot)
      .state("picture", &Outfit::picture);
}

void Outfit::validate(const eng::ReadContext& ctx) const {
  // LateUpdate pairs slot and mount by index alone, so the count must be exact and the order must
  // be that of the slots.
  if (mounts.size() != house::kSlots) ctx.fail("'mounts' needs one sprite renderer a slot: hat, glasses, neck, back");
  for (const auto& m : mounts)
    if (!m) ctx.fail("every slot needs its mount");
  for (const PicturePlaces& p : pictures) {
    eng::checkAssetField(ctx, "pictures", "sprites", p.sprite);
    for (const ItemPlace& place : p.places)
      if (place.onTail && !tailMount) ctx.fail("picture '" + p.sprite + "' puts an item on the tail, but there is no 'tailMount'");
  }
}

// The first entry with the sprite's name wins. The result points into `pictures` and holds only
// while that vector is unchanged.
const PicturePlaces* Outfit::placesFor(const std::string& sprite) {
  for (const PicturePlaces& p : pictures)
    if (p.sprite == sprite) return &p;
  // LateUpdate asks every frame while something is worn; insert reports true only for a name not
  // yet in the set, which keeps the log to one line per picture.
  if (unknownSaid_.insert(sprite).second)
    eng::log().error("outfit on '" + eng::pathOf(&gameObject()) + "' has no places for picture '" + sprite +
                     "'; nothing is worn on it");
  return nullptr;
}

// Finds the first drawn body, then goes through the slots and either switches the mount off or
// sets its place, size, order and colour afresh. With no body drawn `pic` stays null, and so all
// mounts go off.
void Outfit::LateUpdate() {
  const eng::SpriteRenderer* body = nullptr;
  for (const auto& b : bodies)
    if (drawn(b.get())) {
      body = b.get();
      break;
    }
  picture = body ? body->sprite : std::string();
  const house::HouseState& h = house::state();
  const PicturePlaces* pic = nullptr;
  bool anyWorn = false;
  for (int s = 0; s < house::kSlots; ++s) anyWorn = anyWorn || h.worn(static_cast<house::Slot>(s));
  // A bare cat needs no places: a picture without them says so only once something is worn.
  if (body && anyWorn) pic = placesFor(body->sprite);
  eng::SpriteRenderer* tail = tailMount.get();
  bool tailUsed = false;
  for (int s = 0; s < house::kSlots && s < static_cast<int>(mounts.size()); ++s) {
    eng::SpriteRenderer* mount = mounts[s].get();
    if (!mount) continue;
    const house::Item* item = h.worn(static_cast<house::Slot>(s));
    // The slot chooses the mount, but the item's anchor chooses the point, so two items of one
    // slot may sit at different points.
    const ItemPlace* place = item && pic ? &pic->places[static_cast<int>(item->anchor)] : nullptr;
    if (!place || !place->given || place->hidden) {
      mount->setEnabled(false);
      continue;
    }
    eng::SpriteRenderer* r = place->onTail && tail ? tail : mount;
    // The slot's own mount goes off here, or the item could be drawn twice: once on the tail and
    // once where the mount was last placed.
    if (r == tail) {
      mount->setEnabled(false);
      tailUsed = true;
    }
    // The picture's point in its own object's space (y up from the pivot), mirrored with it.
    const float u = body->flipX ? 1 - place->at.x : place->at.x;
    // `at` counts down from the top and the space counts up, so an `at.y` of 0.25 becomes 0.75.
    const float v = 1 - place->at.y;
    eng::Vec3 local;
    // Measured from the point where the tail turns and used as the mount's local position
    // directly, so the item turns with the tail piece. `tailPivot` counts from the top left like
    // `at`, hence its own flip of y. With `at.x` 0.7, `tailPivot.x` 0.5 and a width of 4, the item
    // sits 0.8 to the right.
    if (r == tail) {
      const float pu = body->flipX ? 1 - tailPivot.x : tailPivot.x;
      local = {(u - pu) * body->size.x, (v - (1 - tailPivot.y)) * body->size.y, 0};
    } else {
      // Goes through world space because the mount need not hang below the body that shows. The
      // body's pivot already counts y upwards and is used unflipped.
      const eng::Vec3 onBody{(u - body->pivot.x) * body->size.x, (v - body->pivot.y) * body->size.y, 0};
      const eng::Transform* parent = r->transform().parent();
      const eng::Vec3 world = body->transform().transformPoint(onBody);
      local = parent ? parent->inverseTransformPoint(world) : world;
    }
    r->transform().localPosition = {local.x, local.y, 0};
    // Mirroring reverses the sense of a turn: 20 degrees becomes -20.
    const float angle = body->flipX ? -place->angle : place->angle;
    r->transform().localRotation = glm::angleAxis(glm::radians(angle), eng::Vec3(0, 0, 1));
    // The item is drawn square: a size of 0.5 on a picture 4 wide gives 2 by 2, whatever the
    // picture's height.
    const float side = place->size * body->size.x;
    r->sprite = item->sprite;
    r->size = {side, side};
    r->pivot = {0.5f, 0.5f};
    // Two mirrorings cancel out: a flipped item on a flipped body is drawn unflipped.
    r->flipX = body->flipX != place->flip;
    r->sortingOrder = body->sortingOrder + place->order;
    // White keeps the item's own colours, and the body's alpha makes it fade together with the
    // cat.
    r->color = {1, 1, 1, body->color.a};
    r->setEnabled(true);
  }
  // The loop switches off only the slots' own mounts, so without this an item taken off would stay
  // on the tail.
  if (tail && !tailUsed) tail->setEnabled(false);
}

}  // namespace pet
