// Input-script playback: input at the frame's start, calls, pictures and dumps at their moments.
#include "app/ScriptPlayer.h"

#include <cstdio>
#include <fstream>

#include "platform/automation/Dump.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/video/VideoRecorder.h"

namespace app {

// Plays script lines into a running engine, one frame at a time. beginFrame takes the frame's
// events from the queue into current_ and feeds their input to the engine; calls, render and
// endOfFrame then read the same current_ for operations, pictures and files, so beginFrame has to
// come first. Presses that last beyond their frame wait in gestures_. A line that fails goes to
// refuse, which reports it and counts it by source, and playback continues.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    out.close();
  }
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

ScriptPlayer::ScriptPlayer(eng::Engine& engine, eng::RenderDevice& device, ScriptQueue queue,
                           std::optional<long> finalShot)
    : engine_(engine), device_(device), queue_(std::move(queue)), finalShot_(finalShot) {}

void ScriptPlayer::refuse(const ScriptEvent& e, const std::string& why) {
  std::fprintf(stderr, "mimicat: %s:%ld: %s\n", queue_.sourceName(e.source).c_str(), e.line, why.c_str());
  const auto source = static_cast<std::size_t>(e.source);
  // Grows only when a source first fails: a refusal from source 2 with nothing counted yet makes
  // three entries, two of them zero.
  if (failures_.size() <= source) failures_.resize(source + 1);
  ++failures_[source];
}

long ScriptPlayer::failures(int source) const {
  const auto at = static_cast<std::size_t>(source);
  // A source past the end has had no refusal, so it reads as 0.
  return at < failures_.size() ? failures_[at] : 0;
}

void ScriptPlayer::beginFrame(long f) {
  frame_ = f;
  using IK = eng::InputEvent::Kind;
  // What earlier presses do now comes before this frame's own events.
  for (const Gesture& g : gestures_) {
    // A stroke begun on frame 10 with 4 steps moves on frames 11 to 14, at 1/4, 2/4, 3/4 and the
    // full way, and lets go on 15. A click has 0 steps, so k = 1 already releases it.
    const long k = f - g.start;
    if (k >= 1 && k <= g.steps) {
      const eng::Vec2 p = g.from + (g.to - g.from) * (static_cast<float>(k) / static_cast<float>(g.steps));
      eng::queueInput(engine_, {IK::PointerMove, p.x, p.y, {}});
    } else if (k > g.steps) {
      eng::queueInput(engine_, {IK::PointerUp, g.to.x, g.to.y, {}});
    }
  }
  // The same test as the release above, so a gesture is dropped in the frame that lets it go and
  // cannot release twice.
  std::erase_if(gestures_, [f](const Gesture& g) { return f - g.start > g.steps; });
  std::string refused;
  // Replaces the previous frame's events. Lines the queue itself turns down are printed here but
  // do not enter failures_.
  current_ = queue_.take(f, refused);
  if (!refused.empty()) std::fprintf(stderr, "mimicat: %s\n", refused.c_str());
  for (const auto& e : current_) queueInput(e);
  // The pad's lines went through SDL as a real pad's would; what they did comes back here.
  if (pad_) {
    std::vector<eng::InputEvent> events;
    pad_->poll(events);
    for (const auto& ev : events) eng::queueInput(engine_, ev);
  }
}

eng::Vec2 ScriptPlayer::windowPoint(const ScriptEvent& e) const {
  return windowPoint(e.x, e.xInPicture, e.y, e.yInPicture);
}

eng::Vec2 ScriptPlayer::windowPoint(float x, bool xInPicture, float y, bool yInPicture) const {
  const eng::Vec2 screen = engine_.screenSize();
  const eng::Rect picture = eng::fitShape({0, 0, screen.x, screen.y}, {9, 16});
  // Positions in the picture are percentages of it: with the picture at x 50 and 900 wide, 25
  // becomes 50 + 225 = 275. Each axis chooses its unit separately.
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
    case K::Touch: {
      const eng::Vec2 p = windowPoint(e);
      ev = {e.phase == "down" ? IK::PointerDown : e.phase == "up" ? IK::PointerUp : IK::PointerMove, p.x, p.y, {},
            e.finger};
      break;
    }
    case K::Pad: {
      // Attaching is tried once. The line that meets the failure reports its cause, and later pad
      // lines are refused with "no gamepad".
      if (!pad_ && !padFailed_) {
        std::string error;
        pad_ = eng::VirtualGamepad::attach(error);
        padFailed_ = !pad_;
        if (!pad_) return refuse(e, error);
      }
      if (!pad_) return refuse(e, "no gamepad");
      pad_->set(e.key, e.phase == "down" ? 1.f : e.phase == "up" ? 0.f : e.value);
      // Nothing is queued here: beginFrame polls the pad after the frame's lines have been
      // applied.
      return;
    }
    case K::Key:
      ev.kind = e.keyDown ? IK::KeyDown : IK::KeyUp;
      ev.key = e.key == "Shift" ? "Left Shift" : e.key;  // the window's name for it
      break;
    case K::Click: {
      eng::GameObject* o = engine_.FindPath(e.path);
      if (!o) return refuse(e, "no object '" + e.path + "'");
      const eng::Vec2 p = eng::screenPositionOf(o);
      ev = {IK::PointerDown, p.x, p.y, {}};
      // The gesture loop has already run for this frame, so the release comes on the next one, at
      // the point pressed even if the object has moved since.
      gestures_.push_back({p, p, e.frame, 0});
      break;
    }
    case K::Stroke: {
      // Pressed at the first point on frame F, at the second on F+N, let go on F+N+1.
      const eng::Vec2 a = windowPoint(e);
      ev = {IK::PointerDown, a.x, a.y, {}};
      gestures_.push_back({a, windowPoint(e.x2, e.x2InPicture, e.y2, e.y2InPicture), e.frame, e.steps});
      break;
    }
    default:
      return;  // calls, screenshots and dumps run at their own moments
  }
  eng::queueInput(engine_, ev);
}

void ScriptPlayer::calls(eng::Engine&) {
  for (const auto& e : current_) {
    if (e.kind != ScriptEvent::Kind::Call) continue;
    eng::GameObject* o = engine_.FindPath(e.path);
    if (!o) {
      refuse(e, "no object '" + e.path + "'");
      continue;
    }
    std::string missing;
    const auto bound = eng::findOperation(*o, e.component, e.operation, missing);
    if (!bound) {
      refuse(e, missing);
      continue;
    }
    eng::Arg arg;
    // Only the parsing is guarded; an exception thrown by the operation itself is not caught here.
    try {
      arg = eng::parseArg(bound->op->arg, e.hasArg ? e.arg : std::string(),
                          [this](const std::string& p) { return engine_.FindPath(p); });
    } catch (const std::invalid_argument& err) {
      refuse(e, e.component + "." + e.operation + ": " + err.what());
      continue;
    }
    bound->call(arg);
  }
}

bool ScriptPlayer::wantsPicture() const {
  if (finalShot_ && frame_ == *finalShot_) return true;
  if (const auto* video = engine_.system<eng::VideoRecorder>(); video && video->wantsPicture(engine_)) return true;
  for (const auto& e : current_)
    if (e.kind == ScriptEvent::Kind::Screenshot) return true;
  return false;
}

void ScriptPlayer::draw() {
  eng::drawScene(engine_, device_);
  device_.endFrame();
  // Remembered so that drawIfNeeded skips a frame already drawn. It starts at -1, which differs
  // from frame 0, so a picture can be drawn before any frame has begun.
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
  for (const auto& e : current_) {
    std::string error;
    if (e.kind == ScriptEvent::Kind::Screenshot) {
      // The picture saved is the one render drew: a Screenshot event in current_ makes
      // wantsPicture true, so a headless frame has been drawn too.
      if (!device_.savePNG(e.file, error)) refuse(e, error);
    } else if (e.kind == ScriptEvent::Kind::Dump) {
      if (!writeTextFile(e.file, dumpText(), error)) refuse(e, error);
    }
  }
}

std::string ScriptPlayer::dumpText(int indent) const {
  return eng::jsonText(eng::dumpState(engine_, [](const eng::GameObject* o) { return eng::screenPositionOf(o); }),
                       indent) +
         "\n";
}

}  // namespace app
