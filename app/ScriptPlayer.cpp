// Input-script playback: input at the frame's start, calls, pictures and dumps at their moments.
#include "app/ScriptPlayer.h"

#include <fstream>

#include "platform/automation/Dump.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/video/VideoRecorder.h"

namespace app {

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    out.close();
  }
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

ScriptPlayer::ScriptPlayer(eng::Engine& engine, eng::RenderDevice& device, std::string scriptName,
                           std::optional<long> finalShot)
    : engine_(engine), device_(device), scriptName_(std::move(scriptName)), finalShot_(finalShot) {}

void ScriptPlayer::add(ScriptEvent e) { byFrame_[e.frame].push_back(std::move(e)); }

void ScriptPlayer::fail(const ScriptEvent& e, const std::string& why) const {
  throw ScriptError(scriptName_ + ":" + std::to_string(e.line) + ": " + why);
}

void ScriptPlayer::beginFrame(long f) {
  frame_ = f;
  if (auto it = releases_.find(f); it != releases_.end()) {
    for (auto& e : it->second) eng::queueInput(engine_, e);
    releases_.erase(it);
  }
  if (auto it = byFrame_.find(f); it != byFrame_.end())
    for (const auto& e : it->second) queueInput(e);
}

eng::Vec2 ScriptPlayer::windowPoint(const ScriptEvent& e) const {
  return windowPoint(e.x, e.xInPicture, e.y, e.yInPicture);
}

eng::Vec2 ScriptPlayer::windowPoint(float x, bool xInPicture, float y, bool yInPicture) const {
  const eng::Vec2 screen = engine_.screenSize();
  const eng::Rect picture = eng::fitShape({0, 0, screen.x, screen.y}, {9, 16});
  return {xInPicture ? picture.x + x / 100 * picture.w : x, yInPicture ? picture.y + y / 100 * picture.h : y};
}

void ScriptPlayer::queueInput(const ScriptEvent& e) {
  using K = ScriptEvent::Kind;
  using IK = eng::InputEvent::Kind;
  eng::InputEvent ev;
  switch (e.kind) {
    case K::Pointer: {
      const eng::Vec2 p = windowPoint(e);
      ev = {IK::PointerMove, p.x, p.y, {}};
      break;
    }
    case K::Down:
    case K::Up: {
      // Without a position the press lands where the pointer is.
      const eng::Vec2 p = e.hasPos ? windowPoint(e) : eng::input(engine_).pointer();
      ev = {e.kind == K::Down ? IK::PointerDown : IK::PointerUp, p.x, p.y, {}};
      break;
    }
    case K::Key:
      ev.kind = e.keyDown ? IK::KeyDown : IK::KeyUp;
      ev.key = e.key == "Shift" ? "Left Shift" : e.key;  // the window's name for it
      break;
    case K::Click: {
      eng::GameObject* o = engine_.FindPath(e.path);
      if (!o) fail(e, "no object '" + e.path + "'");
      const eng::Vec2 p = eng::screenPositionOf(o);
      ev = {IK::PointerDown, p.x, p.y, {}};
      releases_[e.frame + 1].push_back({IK::PointerUp, p.x, p.y, {}});
      break;
    }
    case K::Stroke: {
      // Pressed at the first point on frame F, at the second on F+N, let go on F+N+1.
      const eng::Vec2 a = windowPoint(e);
      const eng::Vec2 b = windowPoint(e.x2, e.x2InPicture, e.y2, e.y2InPicture);
      ev = {IK::PointerDown, a.x, a.y, {}};
      for (long k = 1; k <= e.steps; ++k) {
        const eng::Vec2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(e.steps));
        releases_[e.frame + k].push_back({IK::PointerMove, p.x, p.y, {}});
      }
      releases_[e.frame + e.steps + 1].push_back({IK::PointerUp, b.x, b.y, {}});
      break;
    }
    default:
      return;  // calls, screenshots and dumps run at their own moments
  }
  eng::queueInput(engine_, ev);
}

void ScriptPlayer::calls(eng::Engine&) {
  auto it = byFrame_.find(frame_);
  if (it == byFrame_.end()) return;
  for (const auto& e : it->second) {
    if (e.kind != ScriptEvent::Kind::Call) continue;
    eng::GameObject* o = engine_.FindPath(e.path);
    if (!o) fail(e, "no object '" + e.path + "'");
    std::string missing;
    const auto bound = eng::findOperation(*o, e.component, e.operation, missing);
    if (!bound) fail(e, missing);
    eng::Arg arg;
    try {
      arg = eng::parseArg(bound->op->arg, e.hasArg ? e.arg : std::string(),
                          [this](const std::string& p) { return engine_.FindPath(p); });
    } catch (const std::invalid_argument& err) {
      fail(e, e.component + "." + e.operation + ": " + err.what());
    }
    bound->call(arg);
  }
}

bool ScriptPlayer::wantsPicture() const {
  if (finalShot_ && frame_ == *finalShot_) return true;
  if (const auto* video = engine_.system<eng::VideoRecorder>(); video && video->wantsPicture(engine_)) return true;
  auto it = byFrame_.find(frame_);
  if (it == byFrame_.end()) return false;
  for (const auto& e : it->second)
    if (e.kind == ScriptEvent::Kind::Screenshot) return true;
  return false;
}

void ScriptPlayer::draw() {
  eng::drawScene(engine_, device_);
  device_.endFrame();
  drewLast_ = frame_;
}

void ScriptPlayer::render(eng::Engine&) {
  // Headless frames are drawn only when a picture of them is asked for.
  if (!device_.headless() || wantsPicture()) draw();
}

void ScriptPlayer::drawIfNeeded() {
  if (drewLast_ != frame_) draw();
}

void ScriptPlayer::endOfFrame(eng::Engine&) {
  auto it = byFrame_.find(frame_);
  if (it == byFrame_.end()) return;
  for (const auto& e : it->second) {
    std::string error;
    if (e.kind == ScriptEvent::Kind::Screenshot) {
      if (!device_.savePNG(e.file, error)) fail(e, error);
    } else if (e.kind == ScriptEvent::Kind::Dump) {
      if (!writeTextFile(e.file, dumpText(), error)) fail(e, error);
    }
  }
}

std::string ScriptPlayer::dumpText(int indent) const {
  return eng::dumpState(engine_, [](const eng::GameObject* o) { return eng::screenPositionOf(o); }).dump(indent) +
         "\n";
}

}  // namespace app
