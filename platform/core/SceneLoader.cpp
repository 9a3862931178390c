// Reading scenes and templates into objects that are not yet part of the engine: every
// object, component and field checked, references resolved once the whole scene is read.
#include "platform/core/SceneLoader.h"

#include <set>

#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"

namespace eng {

namespace {

// A key outside this set makes makeObject fail, so a misspelt key is reported instead of ignored.
// A new object key must be added here and also read in makeObject.
const std::set<std::string> kObjectKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                           "scale", "keep", "components", "children"};
}  // namespace

// Builds in two passes: makeObject creates the object tree and queues each component in `pending`,
// then assignFields reads the queued fields, so a reference may name an object listed later.
// Between the passes the caller must add the finished root to `out->roots`, and for a template set
// `instanceRoot`, because resolve searches both. Callers initialise the members by position, so
// their order matters.
struct SceneBuilder {
  static constexpr int kMaxDepth = 64;  // deeper nesting is a damaged file, not a scene
  Engine& engine;
  std::string file;
  BuiltScene* out = nullptr;
  GameObject* instanceRoot = nullptr;  // while instantiating a template
  std::function<TemplateRef(const std::string&)> findTemplate;
  struct Pending {
    Component* comp;
    // Points into the parsed document, which must stay alive and unchanged until assignFields has
    // run.
    const Json* desc;
    std::string where;
  };
  std::vector<Pending> pending;

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneError(file + ": " + where + ": " + what);
  }

  // Looks in the template instance first, then in the roots being built, then in the engine. For
  // "Room/Door/Handle" the first root named "Room" is asked for "Door/Handle", and its answer is
  // final: a miss there does not go on to the engine. "." and the empty path mean the instance
  // root, and only while a template is built.
  GameObject* resolve(const std::string& path) const {
    if (instanceRoot) {
      if (path == "." || path.empty()) return instanceRoot;
      if (auto* o = instanceRoot->Find(path)) return o;
    }
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (auto* r : out->roots)
      if (r->name == first) return slash == std::string::npos ? r : r->Find(path.substr(slash + 1));
    return engine.FindPath(path);
  }

  std::unique_ptr<GameObject> makeObject(const Json& d, const std::string& parentPath, GameObject* parent,
                                         int depth = 0) {
    // A root has depth 0, so children down to depth 64 are accepted and depth 65 fails. Checking
    // on entry bounds the recursion.
    if (depth > kMaxDepth) fail("object under '" + parentPath + "'", "children nested too deep");
    if (!d.is_object()) fail("object under '" + parentPath + "'", "expected an object, got " + jsonExcerpt(d));
    if (!d.contains("name") || !d["name"].is_string())
      fail("object under '" + (parentPath.empty() ? std::string("the root") : parentPath) + "'", "needs a \"name\" string");
    const std::string name = d["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = "object '" + path + "'";
    for (auto it = d.begin(); it != d.end(); ++it)
      if (!kObjectKeys.count(it.key())) fail(where, "unknown key '" + it.key() + "'");
    auto o = std::make_unique<GameObject>(name);
    ReadContext ctx{[this](const std::string& p) { return resolve(p); }, findTemplate, file + ": " + where, };
    // Each read gets its own copy of the context, so an error names the field as well as the
    // object.
    auto sub = [&](const char* key) {
      ReadContext c = ctx;
      c.where += std::string(": field '") + key + "'";
      return c;
    };
    if (d.contains("tag")) FieldCodec<std::string>::read(d["tag"], o->tag, sub("tag"));
    if (d.contains("layer")) FieldCodec<int>::read(d["layer"], o->layer, sub("layer"));
    bool active = true;
    if (d.contains("active")) FieldCodec<bool>::read(d["active"], active, sub("active"));
    o->activeSelf_ = active;
    if (d.contains("position")) FieldCodec<Vec3>::read(d["position"], o->transform.localPosition, sub("position"));
    if (d.contains("rotation")) {
      Vec3 e{0, 0, 0};
      FieldCodec<Vec3>::read(d["rotation"], e, sub("rotation"));
      o->transform.setLocalEulerAngles(e);
    }
    if (d.contains("scale")) FieldCodec<Vec3>::read(d["scale"], o->transform.localScale, sub("scale"));
    if (d.contains("keep")) FieldCodec<bool>::read(d["keep"], o->keep_, sub("keep"));
    o->parent_ = parent;
    if (d.contains("components")) {
      const Json& cs = d["components"];
      if (!cs.is_array()) fail(where, "\"components\" must be a list");
      for (const Json& cd : cs) {
        if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
          fail(where, "each component needs a \"type\" string");
        const std::string typeName = cd["type"].get<std::string>();
        const ComponentType* t = registry().find(typeName);
        if (!t) fail(where, "unknown component '" + typeName + "'");
        std::unique_ptr<Component> c = t->create();
        // assignFields finds the field table through type(), so this must be set before the second
        // pass.
        c->type_ = t;
        Component* raw = o->addComponent(std::move(c));
        out->comps.push_back(raw);
        // Only the type is checked in this pass; the other keys wait until every object exists.
        pending.push_back({raw, &cd, file + ": " + where + ": " + typeName});
      }
    }
    if (d.contains("children")) {
      const Json& ch = d["children"];
      if (!ch.is_array()) fail(where, "\"children\" must be a list");
      for (const Json& cd : ch) {
        // The child keeps a plain pointer to its parent, which stays valid when the owning
        // unique_ptr is moved later. With C inside B inside A, `owned` receives C, then B, and the
        // caller adds A last.
        auto c = makeObject(cd, path, o.get(), depth + 1);
        o->children_.push_back(c.get());
        out->owned.push_back(std::move(c));
      }
    }
    return o;
  }

  // Works through the components in file order and validates each one as soon as its own fields
  // are read. A validate therefore can't rely on components listed later, whose fields still hold
  // their defaults.
  void assignFields() {
    for (const auto& p : pending) {
      const ComponentType& t = p.comp->type();
      for (auto it = p.desc->begin(); it != p.desc->end(); ++it) {
        if (it.key() == "type") continue;
        ReadContext ctx{[this](const std::string& s) { return resolve(s); }, findTemplate,
                        p.where + ": field '" + it.key() + "'"};
        // Handled here for every component type, ahead of the type's own field table.
        if (it.key() == "enabled") {
          bool e = true;
          FieldCodec<bool>::read(it.value(), e, ctx);
          p.comp->enabled_ = e;
          continue;
        }
        const FieldInfo* f = t.field(it.key());
        if (!f) throw SceneError(p.where + ": unknown field '" + it.key() + "'");
        f->read(*p.comp, it.value(), ctx);
      }
      ReadContext whole{[this](const std::string& s) { return resolve(s); }, findTemplate, p.where};
      p.comp->validate(whole);
    }
  }
};

std::unique_ptr<BuiltScene> SceneLoader::build(const std::string& file, const Json& doc) const {
  auto b = std::make_unique<BuiltScene>();
  if (!doc.is_object()) throw SceneError(file + ": a scene file holds one JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects" && it.key() != "templates")
      throw SceneError(file + ": unknown key '" + it.key() + "'");
  if (doc.contains("templates")) {
    if (!doc["templates"].is_object()) throw SceneError(file + ": \"templates\" must be an object");
    // Each template is copied into shared storage, so its reference stays usable after `doc` is
    // gone. All are registered before any object is built.
    for (auto it = doc["templates"].begin(); it != doc["templates"].end(); ++it)
      b->templates[it.key()] = TemplateRef{it.key(), std::make_shared<const Json>(it.value())};
  }
  BuiltScene* raw = b.get();
  // A template defined in the scene wins over one of the same name that the engine would load.
  SceneBuilder builder{engine_, file, raw, nullptr, [this, raw](const std::string& n) {
                    auto it = raw->templates.find(n);
                    return it != raw->templates.end() ? it->second : engine_.LoadTemplate(n);
                  }, {}};
  if (!doc.contains("objects") || !doc["objects"].is_array()) throw SceneError(file + ": needs an \"objects\" list");
  for (const Json& od : doc["objects"]) {
    auto o = builder.makeObject(od, "", nullptr);
    b->roots.push_back(o.get());
    b->owned.push_back(std::move(o));
  }
  // Templates are checked whole now, so a bad one fails the load rather than a later spawn.
  for (const auto& [name, t] : b->templates) {
    // The trial objects are dropped at the end of each round. Paths resolve within the template
    // and then the engine, not in the scene being built, while template names still see this
    // scene's own templates.
    BuiltScene scratch;
    SceneBuilder tb{engine_, file + ": template '" + name + "'", &scratch, nullptr, builder.findTemplate, {}};
    auto o = tb.makeObject(*t.description, "", nullptr);
    tb.instanceRoot = o.get();
    scratch.roots.push_back(o.get());
    scratch.owned.push_back(std::move(o));
    tb.assignFields();
  }
  // Runs after every root is in `roots`, so the first object can refer to the last.
  builder.assignFields();
  return b;
}

std::unique_ptr<BuiltScene> SceneLoader::buildNamed(const std::string& name) const {
  // Scene names are plain names, never paths.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    throw SceneError("bad scene name '" + name + "'");
  std::string err;
  // An empty result means refusal, with the reason in `err`. A path that is accepted but has no
  // file gets its own message below.
  const auto path = assetPath(engine_.assetDir() / "scenes", name + ".json", err);
  if (path.empty()) throw SceneError("scene '" + name + "' " + err);
  if (!std::filesystem::exists(path)) throw SceneError("no scene '" + name + "' (" + path.string() + ")");
  Json doc;
  if (!loadJsonFile(path, FileKind::Scene, doc, err)) throw SceneError(err);
  return build(path.string(), doc);
}

std::unique_ptr<BuiltScene> SceneLoader::buildText(const std::string& text, const std::string& file) const {
  Json doc;
  std::string err;
  if (!parseJson(text, file, doc, err)) throw SceneError(err);
  return build(file, doc);
}

// Follows the same order as a template's check in build, but keeps the objects. Templates named
// inside it come from the engine alone, and `t.description` must not be null.
std::unique_ptr<BuiltScene> SceneLoader::buildInstance(const TemplateRef& t) const {
  auto b = std::make_unique<BuiltScene>();
  SceneBuilder builder{engine_, "template '" + t.name + "'", b.get(), nullptr,
                       [this](const std::string& n) { return engine_.LoadTemplate(n); }, {}};
  auto o = builder.makeObject(*t.description, "", nullptr);
  // Set once the root exists and before assignFields, so paths in the template's fields find this
  // instance's own objects first.
  builder.instanceRoot = o.get();
  b->roots.push_back(o.get());
  b->owned.push_back(std::move(o));
  builder.assignFields();
  return b;
}

}  // namespace eng
