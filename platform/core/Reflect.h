// The one description of each component: its scene-set fields, operations, timed sequences and
// statics. It serves the scene loader, wired events, controls, sequences by name and the dump.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/FileRead.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Signal.h"

namespace eng {

class GameObject;
class Component;
class Engine;

/// Bad scene data: the message names the file, the object and the field.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The one argument a control or event may pass to an operation.
enum class ArgKind { None, Int, Float, Bool, String, Object };
using Arg = std::variant<std::monostate, int, float, bool, std::string, Weak<GameObject>>;
const char* argKindName(ArgKind k);
/// Parses an argument written as text (input scripts). Throws std::invalid_argument.
Arg parseArg(ArgKind kind, const std::string& text, const std::function<GameObject*(const std::string&)>& resolve);
/// Parses an argument given in a scene file. Throws SceneError with `where` in the message.
Arg parseArg(ArgKind kind, const Json& value, const std::function<GameObject*(const std::string&)>& resolve,
             const std::string& where);
Json argToJson(const Arg& a);

/// A template object: the scene description of an object, instantiated at run time.
struct TemplateRef {
  std::string name;
  std::shared_ptr<const Json> description;
  explicit operator bool() const { return description != nullptr; }
};

/// What field readers need while a scene is being built.
struct ReadContext {
  std::function<GameObject*(const std::string&)> resolve;       // path -> object, null if none
  std::function<TemplateRef(const std::string&)> findTemplate;  // name -> template, empty if none
  std::string where;                                            // "file: object 'path': field 'x'"
  [[noreturn]] void fail(const std::string& what) const { throw SceneError(where + ": " + what); }
};

/// Object paths for the dump.
std::string pathOf(const GameObject* o);

/// Operations of objects themselves, callable from events and scripts as "GameObject.NAME".
inline constexpr const char* kObjectOps = "GameObject";
struct OpInfo;
/// The object operation `name` (SetActive), null when there is none.
const OpInfo* objectOp(const std::string& name);
void callObjectOp(GameObject& o, const std::string& name, const Arg& arg);

class Component;
/// An operation found by name on an object, ready to call: a component's, or, with no
/// component, the object's own.
struct BoundOp {
  GameObject* object = nullptr;
  Component* component = nullptr;
  const OpInfo* op = nullptr;
  /// Calls it with an argument already parsed for its kind (op->arg).
  void call(const Arg& arg) const;
};
/// The one lookup of "COMPONENT.OPERATION" on an object, for wired events and for scripts alike:
/// the first live component whose type is named `component`, or the object's own operations for
/// "GameObject". Empty with `error` saying what is missing.
std::optional<BoundOp> findOperation(GameObject& o, const std::string& component, const std::string& operation,
                                     std::string& error);

/// A scene-wired event: callbacks configured in the scene (and listeners added by code).
class Event {
 public:
  struct Binding {
    Weak<GameObject> target;
    std::string component;  // type name
    std::string operation;
    Arg arg;
  };
  /// The scene's calls in their order, then the code listeners in theirs.
  void Invoke() const;
  /// Adds a code listener; the connection lets it leave again.
  Connection AddListener(std::function<void()> fn) { return listeners_.connect(std::move(fn)); }
  /// Adds a code listener that leaves once `owner` is destroyed.
  Connection AddListener(Object* owner, std::function<void()> fn) { return listeners_.connect(owner, std::move(fn)); }
  std::vector<Binding> bindings;

 private:
  Signal<> listeners_;
};

template <class T, class = void>
struct FieldCodec;

namespace detail {
/// The JSON value as an int, or nothing when it is not an integer in range.
bool toInt(const Json& j, int& out);
/// The JSON value as a finite float, or nothing.
bool toFloat(const Json& j, float& out);
}  // namespace detail

template <>
struct FieldCodec<int> {
  static void read(const Json& j, int& v, const ReadContext& c) {
    if (!detail::toInt(j, v)) c.fail("expected a 32-bit integer, got " + jsonExcerpt(j));
  }
  static Json write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
  static void read(const Json& j, float& v, const ReadContext& c) {
    if (!detail::toFloat(j, v)) c.fail("expected a number, got " + jsonExcerpt(j));
  }
  static Json write(const float& v) { return v; }
};
template <>
struct FieldCodec<bool> {
  static void read(const Json& j, bool& v, const ReadContext& c) {
    if (!j.is_boolean()) c.fail("expected true or false, got " + jsonExcerpt(j));
    v = j.get<bool>();
  }
  static Json write(const bool& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
  static void read(const Json& j, std::string& v, const ReadContext& c) {
    if (!j.is_string()) c.fail("expected a string, got " + jsonExcerpt(j));
    v = j.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
};

namespace detail {
void readFloats(const Json& j, float* out, std::size_t minCount, std::size_t maxCount, const ReadContext& c);
/// Reads one key of a record, told where it is.
using KeyReader = std::function<void(const Json&, const ReadContext&)>;
/// Reads the JSON object `j` key by key through `readers`; any other key is refused by name.
void readRecord(const Json& j, const ReadContext& c, const std::map<std::string, KeyReader>& readers);
}

template <>
struct FieldCodec<Vec2> {
  static void read(const Json& j, Vec2& v, const ReadContext& c) { detail::readFloats(j, &v.x, 2, 2, c); }
  static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static void read(const Json& j, Vec3& v, const ReadContext& c) { detail::readFloats(j, &v.x, 3, 3, c); }
  static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
  static void read(const Json& j, Color& v, const ReadContext& c) {
    v.a = 1;
    detail::readFloats(j, &v.r, 3, 4, c);
  }
  static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldCodec<Rect> {
  static void read(const Json& j, Rect& v, const ReadContext& c) { detail::readFloats(j, &v.x, 4, 4, c); }
  static Json write(const Rect& v) { return Json::array({v.x, v.y, v.w, v.h}); }
};

GameObject* readObjectRef(const Json& j, const ReadContext& c);
Component* findComponentOf(GameObject* o, const std::function<bool(Component*)>& matches);

template <>
struct FieldCodec<Weak<GameObject>> {
  static void read(const Json& j, Weak<GameObject>& v, const ReadContext& c) { v = readObjectRef(j, c); }
  static Json write(const Weak<GameObject>& v) { return v ? Json(pathOf(v.get())) : Json(nullptr); }
};

/// A reference to a component: written in the scene as the path of its object.
template <class C>
struct FieldCodec<Weak<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static void read(const Json& j, Weak<C>& v, const ReadContext& c) {
    GameObject* o = readObjectRef(j, c);
    if (!o) {
      v = nullptr;
      return;
    }
    Component* found = findComponentOf(o, [](Component* k) { return dynamic_cast<C*>(k) != nullptr; });
    if (!found) c.fail("object '" + pathOf(o) + "' has no component of the referenced type");
    v = dynamic_cast<C*>(found);
  }
  static Json write(const Weak<C>& v);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(const Json& j, std::vector<T>& v, const ReadContext& c) {
    if (!j.is_array()) c.fail("expected a list, got " + jsonExcerpt(j));
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::read(j[i], v[i], c);
  }
  static Json write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(FieldCodec<T>::write(e));
    return out;
  }
};

template <>
struct FieldCodec<Event> {
  static void read(const Json& j, Event& v, const ReadContext& c);
  static Json write(const Event& v);
};
template <>
struct FieldCodec<TemplateRef> {
  static void read(const Json& j, TemplateRef& v, const ReadContext& c);
  static Json write(const TemplateRef& v) { return v ? Json(v.name) : Json(nullptr); }
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, const ReadContext&)> read;
  std::function<Json(const Component&)> write;
  bool dumped = true;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

struct SequenceInfo {
  std::string name;
  std::function<Sequence(Component&)> make;
};

/// A value the type shows once for the whole engine rather than per component.
struct StaticInfo {
  std::string name;
  std::function<Json(const Engine&)> write;
};

/// The description of one component type.
struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<SequenceInfo> sequences;
  std::vector<StaticInfo> statics;
  /// Extra values for the dump that are not scene-set fields (read-only state).
  std::vector<FieldInfo> state;

  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
  const SequenceInfo* sequence(const std::string& n) const;
};

namespace detail {
template <class T>
struct ArgTraits;
template <>
struct ArgTraits<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int get(const Arg& a) { return std::get<int>(a); }
};
template <>
struct ArgTraits<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float get(const Arg& a) { return std::get<float>(a); }
};
template <>
struct ArgTraits<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool get(const Arg& a) { return std::get<bool>(a); }
};
template <>
struct ArgTraits<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string get(const Arg& a) { return std::get<std::string>(a); }
};
template <>
struct ArgTraits<GameObject*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static GameObject* get(const Arg& a) { return std::get<Weak<GameObject>>(a).get(); }
};
}  // namespace detail

/// Builds a ComponentType for T: `static void describe(Describe<T>&)` on each component.
template <class T>
class Describe {
 public:
  explicit Describe(ComponentType& t) : type_(t) {}

  template <class F>
  Describe& field(const std::string& name, F T::*member) {
    type_.fields.push_back(makeField(name, member));
    return *this;
  }
  /// Internal state shown in the dump but never set by a scene.
  template <class F>
  Describe& state(const std::string& name, F T::*member) {
    type_.state.push_back(makeField(name, member));
    return *this;
  }
  /// State computed by a getter, shown in the dump.
  Describe& state(const std::string& name, std::function<Json(const T&)> get) {
    FieldInfo f;
    f.name = name;
    f.write = [get](const Component& c) { return get(static_cast<const T&>(c)); };
    type_.state.push_back(std::move(f));
    return *this;
  }
  Describe& op(const std::string& name, void (T::*fn)()) {
    type_.ops.push_back({name, ArgKind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class A>
  Describe& op(const std::string& name, void (T::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    type_.ops.push_back({name, detail::ArgTraits<Plain>::kind, [fn](Component& c, const Arg& a) {
                           (static_cast<T&>(c).*fn)(detail::ArgTraits<Plain>::get(a));
                         }});
    return *this;
  }
  Describe& sequence(const std::string& name, Sequence (T::*fn)()) {
    type_.sequences.push_back({name, [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class F>
  Describe& staticField(const std::string& name, const F* value) {
    type_.statics.push_back({type_.name + "." + name, [value](const Engine&) { return FieldCodec<F>::write(*value); }});
    return *this;
  }
  /// A value of the engine's (one of its services, say), shown under the type's name.
  Describe& staticField(const std::string& name, std::function<Json(const Engine&)> get) {
    type_.statics.push_back({type_.name + "." + name, std::move(get)});
    return *this;
  }

 private:
  template <class F>
  static FieldInfo makeField(const std::string& name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](Component& c, const Json& j, const ReadContext& ctx) {
      FieldCodec<F>::read(j, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c) { return FieldCodec<F>::write(static_cast<const T&>(c).*member); };
    return f;
  }
  ComponentType& type_;
};

/// Every component type the game knows, by name.
class TypeRegistry {
 public:
  /// Registers T under `name`; registering it again under the same name does nothing. A name
  /// taken by another type, or T under a second name, is a programmer's slip: std::logic_error
  /// naming both (the first would otherwise shadow the second silently).
  template <class T>
  void add(const std::string& name) {
    if (!admit(typeid(T), name)) return;
    auto t = std::make_unique<ComponentType>();
    t->name = name;
    t->create = [] { return std::make_unique<T>(); };
    Describe<T> d(*t);
    T::describe(d);
    byType_.push_back({&typeid(T), t.get()});
    types_.push_back(std::move(t));
  }
  const ComponentType* find(const std::string& name) const;
  const ComponentType* find(const std::type_info& ti) const;
  const std::vector<std::unique_ptr<ComponentType>>& all() const { return types_; }

 private:
  /// True when `ti` is new under a free `name`; false when it is there already under it.
  bool admit(const std::type_info& ti, const std::string& name) const;
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::vector<std::pair<const std::type_info*, const ComponentType*>> byType_;
};

/// The process's registry (types are added at start-up by each subsystem).
TypeRegistry& registry();

}  // namespace eng
