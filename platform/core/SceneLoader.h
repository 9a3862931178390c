// Reading scenes and templates. A scene file (or text, or a template) is parsed, every object,
// component and field is checked and built, and references by name are resolved once the whole
// scene has been read, all before the engine changes anything: what comes out is a set of
// objects the engine then installs whole, or a SceneError naming the file, object and field.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"

namespace eng {

class Component;
class Engine;
class GameObject;

/// Objects built from a scene or a template and not yet part of any engine.
struct BuiltScene {
  std::vector<std::unique_ptr<GameObject>> owned;  // every object, children before their parents
  std::vector<GameObject*> roots;
  std::vector<Component*> comps;  // in the order the file lists them
  std::map<std::string, TemplateRef> templates;
};

class SceneLoader {
 public:
  /// Names resolve against `engine`'s current scene too, and templates against its resources.
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  /// The scene file of `name` in the asset folder's scenes (throws SceneError).
  std::unique_ptr<BuiltScene> buildNamed(const std::string& name) const;
  /// A scene given as text; `file` names it in errors (throws SceneError).
  std::unique_ptr<BuiltScene> buildText(const std::string& text, const std::string& file) const;
  /// A parsed scene document (throws SceneError). Its templates are checked whole too, so a bad
  /// one fails the load rather than a later spawn.
  std::unique_ptr<BuiltScene> build(const std::string& file, const Json& doc) const;
  /// One instance of a template, its root first in `roots` (throws SceneError).
  std::unique_ptr<BuiltScene> buildInstance(const TemplateRef& t) const;

 private:
  Engine& engine_;
};

}  // namespace eng
