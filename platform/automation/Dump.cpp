// The state dump.
#include "platform/automation/Dump.h"

#include "platform/ads/Ads.h"
#include "platform/prefs/Preferences.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace eng {

// Snapshots the engine into one JSON object: run-wide values first, then an array with an entry
// for each object. Fields and statics are turned into JSON by the write functions in their type
// descriptions, so this code knows no component type by name. `screenOf` is called for each object
// and must hold a callable, as an empty std::function throws.
Json dumpState(const Engine& e, const std::function<Vec2(const GameObject*)>& screenOf) {
  Json out;
  out["frame"] = e.clock().frameCount;
  out["time"] = e.clock().time;
  out["scene"] = e.sceneName();
  Json settings = Json::object();
  // Without settings the key still appears, as an empty object.
  if (e.settings())
    for (const auto& [k, v] : e.settings()->all()) settings[k] = v;
  out["settings"] = std::move(settings);
  Json lines = Json::array();
  for (const auto& l : log().lines()) lines.push_back(l.text);
  out["log"] = std::move(lines);
  out["logDropped"] = log().dropped();
  Json statics = Json::object();
  for (const auto& t : registry().all())
    for (const auto& s : t->statics) statics[s.name] = s.write(e);
  out["statics"] = std::move(statics);
  const Engine::ObjectCounts counts = e.objectCounts();
  out["objectCounts"] = {{"live", counts.live},
                         {"madeThisFrame", counts.madeThisFrame},
                         {"peakLive", counts.peakLive},
                         {"peakMadeInAFrame", counts.peakMadeInAFrame}};
  // Unlike settings, "ads" and "preferences" are left out when their service is absent, so a
  // reader must test for the key.
  if (const auto* ads = adsdk::AdsService::of(e)) out["ads"] = ads->state();
  if (const auto* prefs = Preferences::of(e)) out["preferences"] = prefs->state(e);
  Json objects = Json::array();
  for (const GameObject* o : e.allObjects()) {
    Json j;
    j["path"] = pathOf(o);
    j["active"] = o->activeInHierarchy();
    j["activeSelf"] = o->activeSelf();
    const Vec3 p = o->transform.position();
    j["position"] = Json::array({p.x, p.y, p.z});
    const Vec2 s = screenOf(o);
    j["screen"] = Json::array({s.x, s.y});
    Json comps = Json::object();
    for (const auto& c : o->components()) {
      // A dead component is skipped before naming, so it uses up no number below.
      if (!c->alive()) continue;
      Json fields = Json::object();
      fields["enabled"] = c->enabled();
      // Entries in `fields` appear only if marked `dumped`; those in `state` always do, and
      // replace an earlier value of the same name.
      for (const auto& f : c->type().fields)
        if (f.dumped) fields[f.name] = f.write(*c);
      for (const auto& f : c->type().state) fields[f.name] = f.write(*c);
      std::string key = c->type().name;
      // Keeps components of one type from overwriting each other: three of type Foo become "Foo",
      // "Foo#2" and "Foo#3", in component order.
      for (int n = 2; comps.contains(key); ++n) key = c->type().name + "#" + std::to_string(n);
      comps[key] = std::move(fields);
    }
    j["components"] = std::move(comps);
    objects.push_back(std::move(j));
  }
  out["objects"] = std::move(objects);
  return out;
}

}  // namespace eng
