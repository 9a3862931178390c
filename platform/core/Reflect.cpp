// Reflection helpers: argument parsing, field codecs that need the object model, wired events.
#include "platform/core/Reflect.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/FromChars.h"
#include "platform/core/Log.h"

namespace eng {

// Turns scene text and JSON into typed values, and turns those values back into JSON for the dump.
// Readers report bad data by throwing with the place named, so a value that comes back has passed
// its checks. A wired call is checked against the type registry when its event is read, then
// looked up again by name at each Invoke, so component types must be registered before a scene
// that wires them is read. Names are found by linear search, with null meaning there is no match.
const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::Bool: return "true or false";
    case ArgKind::String: return "a string";
    case ArgKind::Object: return "an object path";
  }
  return "?";
}

// The returned variant holds the alternative that matches `kind`. Operations depend on this,
// because they unpack the argument with std::get, which throws on any other alternative.
Arg parseArg(ArgKind kind, const std::string& text, const std::function<GameObject*(const std::string&)>& resolve) {
  auto bad = [&] { throw std::invalid_argument(std::string("expected ") + argKindName(kind) + ", got '" + text + "'"); };
  switch (kind) {
    case ArgKind::None:
      if (!text.empty()) bad();
      return {};
    case ArgKind::Int: {
      int v = 0;
      auto [p, ec] = eng::fromChars(text.data(), text.data() + text.size(), v);
      // Parsing must stop exactly at the end of the text: "12" is accepted, while "12x" leaves p
      // at the 'x' and is refused.
      if (ec != std::errc() || p != text.data() + text.size() || text.empty()) bad();
      return v;
    }
    case ArgKind::Float: {
      float v = 0;
      auto [p, ec] = eng::fromChars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || p != text.data() + text.size() || text.empty()) bad();
      return v;
    }
    case ArgKind::Bool:
      if (text == "true" || text == "1") return true;
      if (text == "false" || text == "0") return false;
      // bad() always throws, so control never reaches the String case; the attribute only marks
      // the fall-through as intended for the compiler.
      bad();
      [[fallthrough]];
    case ArgKind::String:
      return text;
    case ArgKind::Object: {
      GameObject* o = resolve(text);
      if (!o) throw std::invalid_argument("no object '" + text + "'");
      return Weak<GameObject>(o);
    }
  }
  return {};
}

// Stricter than the text form, since JSON carries its own types: the string "1" is refused for
// Int, and the number 1 for Bool. Null stands for an absent argument, which only ArgKind::None
// accepts.
Arg parseArg(ArgKind kind, const Json& v, const std::function<GameObject*(const std::string&)>& resolve,
             const std::string& where) {
  auto bad = [&] {
    throw SceneError(where + ": expected " + argKindName(kind) + ", got " + (v.is_null() ? "nothing" : jsonExcerpt(v)));
  };
  switch (kind) {
    case ArgKind::None:
      if (!v.is_null()) bad();
      return {};
    case ArgKind::Int: {
      int i = 0;
      if (!detail::toInt(v, i)) bad();
      return i;
    }
    case ArgKind::Float: {
      float f = 0;
      if (!detail::toFloat(v, f)) bad();
      return f;
    }
    case ArgKind::Bool:
      if (!v.is_boolean()) bad();
      return v.get<bool>();
    case ArgKind::String:
      if (!v.is_string()) bad();
      return v.get<std::string>();
    case ArgKind::Object: {
      if (!v.is_string()) bad();
      GameObject* o = resolve(v.get<std::string>());
      if (!o) throw SceneError(where + ": no object '" + v.get<std::string>() + "'");
      return Weak<GameObject>(o);
    }
  }
  return {};
}

// A destroyed object gives null, just like an argument that was never there, so the output does
// not tell the two apart.
Json argToJson(const Arg& a) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return nullptr;
        else if constexpr (std::is_same_v<T, Weak<GameObject>>)
          return x ? Json(pathOf(x.get())) : Json(nullptr);
        else
          return x;
      },
      a);
}

// Climbs from the object to its root, putting each parent's name in front: c under b under a gives
// "a/b/c". A null object gives an empty string.
std::string pathOf(const GameObject* o) {
  if (!o) return {};
  std::string p = o->name;
  for (const GameObject* a = o->parent(); a; a = a->parent()) p = a->name + "/" + p;
  return p;
}

namespace detail {
bool toInt(const Json& j, int& out) {
  // Unsigned values are tested first because is_number_integer() is true for them as well. Read as
  // int64, 18446744073709551615 would wrap to -1 and pass the range check below.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool toFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  // The range is checked while the value is still a double, since converting one beyond float's
  // range is undefined: 1e39 is refused, the largest float being about 3.4e38. Whole numbers such
  // as 3 are accepted.
  if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// `out` must point at no fewer than maxCount floats in a row, such as the members of a Vec3.
// Elements the list leaves out keep the caller's value, which is how a three-number Color keeps
// the alpha set beforehand. A bad element throws after the earlier ones have been written.
void readFloats(const Json& j, float* out, std::size_t minCount, std::size_t maxCount, const ReadContext& c) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
    c.fail("expected a list of " + std::to_string(minCount) +
           (maxCount != minCount ? " or " + std::to_string(maxCount) : std::string()) + " numbers, got " + jsonExcerpt(j));
  }
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!toFloat(j[i], out[i])) c.fail("expected numbers, got " + jsonExcerpt(j));
}

// Keys are visited in the order the JSON object yields them, not the order of `readers`. A key
// that is absent is not an error here, so its target keeps what it had.
void readRecord(const Json& j, const ReadContext& c, const std::map<std::string, KeyReader>& readers) {
  if (!j.is_object()) c.fail("expected an object, got " + jsonExcerpt(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto r = readers.find(it.key());
    if (r == readers.end()) c.fail("unknown key '" + it.key() + "'");
    // Each key gets its own copy of the context, so `where` grows with nesting but not from one
    // sibling key to the next.
    ReadContext at = c;
    at.where += ": key '" + it.key() + "'";
    r->second(it.value(), at);
  }
}
}  // namespace detail

// Null is a valid way to say "no object", whereas a path that resolves to nothing is an error.
GameObject* readObjectRef(const Json& j, const ReadContext& c) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) c.fail("expected an object path or null, got " + jsonExcerpt(j));
  GameObject* o = c.resolve(j.get<std::string>());
  if (!o) c.fail("no object '" + j.get<std::string>() + "'");
  return o;
}

// Gives the first match in component order. It does not test for life itself, so a caller that
// cares must do so in `matches`, as findOperation does.
Component* findComponentOf(GameObject* o, const std::function<bool(Component*)>& matches) {
  for (auto& c : o->components())
    if (matches(c.get())) return c.get();
  return nullptr;
}

const OpInfo* objectOp(const std::string& name) {
  // Static, so the pointer handed out stays valid inside a BoundOp. Its `call` is empty because
  // object operations run through callObjectOp instead.
  static const OpInfo setActive{"SetActive", ArgKind::Bool, nullptr};
  return name == "SetActive" ? &setActive : nullptr;
}

void callObjectOp(GameObject& o, const std::string& name, const Arg& arg) {
  if (name == "SetActive") o.SetActive(std::get<bool>(arg));
}

std::optional<BoundOp> findOperation(GameObject& o, const std::string& component, const std::string& operation,
                                     std::string& error) {
  if (component == kObjectOps) {
    if (const OpInfo* op = objectOp(operation)) return BoundOp{&o, nullptr, op};
    error = "unknown operation '" + component + "." + operation + "'";
    return std::nullopt;
  }
  // The name must equal that of the component's own type; a component of a derived type registered
  // under another name does not match.
  Component* target = findComponentOf(&o, [&](Component* c) { return c->alive() && c->type().name == component; });
  if (!target) {
    error = "object '" + pathOf(&o) + "' has no component '" + component + "'";
    return std::nullopt;
  }
  const OpInfo* op = target->type().op(operation);
  if (!op) {
    error = "unknown operation '" + component + "." + operation + "'";
    return std::nullopt;
  }
  return BoundOp{&o, target, op};
}

void BoundOp::call(const Arg& arg) const {
  // A null component marks an operation of the object itself, whose OpInfo has no function to
  // call.
  if (component) op->call(*component, arg);
  else callObjectOp(*object, op->name, arg);
}

void Event::Invoke() const {
  std::string missing;
  for (const auto& b : bindings) {
    GameObject* t = b.target.get();
    // The lookup below takes a reference, so a null target has to be skipped first.
    if (!t) continue;  // its target has been destroyed
    // The scene was checked at load; a component removed since then just is not called.
    if (const auto bound = findOperation(*t, b.component, b.operation, missing)) bound->call(b.arg);
  }
  listeners_.emit();
}

void FieldCodec<Event>::read(const Json& j, Event& v, const ReadContext& c) {
  if (!j.is_array()) c.fail("expected a list of calls, got " + jsonExcerpt(j));
  // The scene's list replaces earlier bindings rather than adding to them; code listeners are kept
  // apart and are untouched.
  v.bindings.clear();
  for (const auto& b : j) {
    if (!b.is_object() || !b.contains("target") || !b.contains("call"))
      c.fail("each call needs \"target\" and \"call\", got " + jsonExcerpt(b));
    Event::Binding out;
    out.target = readObjectRef(b["target"], c);
    if (!b["call"].is_string()) c.fail("\"call\" must be \"Component.Operation\"");
    const std::string call = b["call"].get<std::string>();
    const auto dot = call.rfind('.');  // component names may hold dots (namespaces)
    if (dot == std::string::npos) c.fail("\"call\" must be \"Component.Operation\", got '" + call + "'");
    // Splitting at the last dot turns "ui.Button.Press" into component "ui.Button" and operation
    // "Press".
    out.component = call.substr(0, dot);
    out.operation = call.substr(dot + 1);
    // Object operations belong to no registered component type, so they are settled before the
    // registry is asked.
    if (out.component == kObjectOps) {
      const OpInfo* op = objectOp(out.operation);
      if (!op) c.fail("unknown operation '" + call + "'");
      out.arg = parseArg(op->arg, b.contains("arg") ? b["arg"] : Json(nullptr), c.resolve, c.where + " (" + call + ")");
      v.bindings.push_back(std::move(out));
      continue;
    }
    const ComponentType* t = registry().find(out.component);
    if (!t) c.fail("unknown component '" + out.component + "'");
    const OpInfo* op = t->op(out.operation);
    if (!op) c.fail("unknown operation '" + call + "'");
    GameObject* target = out.target.get();
    // A null target is allowed, though its component and operation names have been checked all the
    // same. Types are compared by address, so the object must hold exactly this registered type.
    if (target && !findComponentOf(target, [&](Component* k) { return &k->type() == t; }))
      c.fail("object '" + pathOf(target) + "' has no " + out.component);
    out.arg = parseArg(op->arg, b.contains("arg") ? b["arg"] : Json(nullptr), c.resolve, c.where + " (" + call + ")");
    v.bindings.push_back(std::move(out));
  }
}

Json FieldCodec<Event>::write(const Event& v) {
  Json out = Json::array();
  for (const auto& b : v.bindings) {
    Json e = {{"target", b.target ? Json(pathOf(b.target.get())) : Json(nullptr)},
              {"call", b.component + "." + b.operation}};
    // An operation without an argument gets no "arg" key, which the reader treats the same as
    // null.
    if (!std::holds_alternative<std::monostate>(b.arg)) e["arg"] = argToJson(b.arg);
    out.push_back(std::move(e));
  }
  return out;
}

void FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& v, const ReadContext& c) {
  if (j.is_null()) {
    v = {};
    return;
  }
  if (!j.is_string()) c.fail("expected a template name, got " + jsonExcerpt(j));
  v = c.findTemplate(j.get<std::string>());
  if (!v) c.fail("no template '" + j.get<std::string>() + "'");
}

// The pointer leads into the `fields` vector, so adding a field later may invalidate it.
const FieldInfo* ComponentType::field(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* ComponentType::op(const std::string& n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}
const SequenceInfo* ComponentType::sequence(const std::string& n) const {
  for (const auto& s : sequences)
    if (s.name == n) return &s;
  return nullptr;
}

const ComponentType* TypeRegistry::find(const std::string& name) const {
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}
const ComponentType* TypeRegistry::find(const std::type_info& ti) const {
  for (const auto& [k, t] : byType_)
    if (*k == ti) return t;
  return nullptr;
}

namespace {
std::string readableTypeName(const std::type_info& ti) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(ti.name());
}
}  // namespace

bool TypeRegistry::admit(const std::type_info& ti, const std::string& name) const {
  // The type is checked before the name. Past this block `ti` is known to be new, so a matching
  // name in the loop below must belong to a different type.
  if (const ComponentType* same = find(ti)) {
    if (same->name == name) return false;
    throw std::logic_error("component type " + readableTypeName(ti) + " is registered as '" + same->name +
                           "' already; cannot register it again as '" + name + "'");
  }
  for (const auto& [k, t] : byType_)
    if (t->name == name)
      throw std::logic_error("component name '" + name + "' is taken by " + readableTypeName(*k) +
                             "; cannot register " + readableTypeName(ti) + " under it");
  return true;
}

TypeRegistry& registry() {
  // Built on the first call, so registration during start-up does not depend on the order in which
  // static objects are initialised.
  static TypeRegistry r;
  return r;
}

}  // namespace eng
