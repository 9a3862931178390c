// One take of the video recorder, as each build makes it: DesktopRecorder.cpp (FFmpeg) or
// BrowserRecorder.cpp (the page's MediaRecorder).
#pragma once

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/video/VideoRecorder.h"

namespace eng {

/// Which video frames fall in which game frame. Video frame i shows the game frame on screen at
/// i / fps seconds after the take began: the last one begun by then, give or take a millisecond,
/// so frames of a rate that divides the video's (1/60 s) are picked evenly despite rounding.
class FrameSlots {
 public:
  explicit FrameSlots(int fps) : fps_(fps) {}
  /// Video frames due in a game frame of `dt` seconds that begins now.
  long due(double dt) const {
    constexpr double kSlack = 0.001;
    const long upTo = static_cast<long>(std::ceil((elapsed_ + dt - kSlack) * fps_));
    return std::max(0L, upTo - taken_);
  }
  /// Takes the frames due and moves on by `dt`; returns how many were taken.
  long take(double dt) {
    const long n = due(dt);
    taken_ += n;
    elapsed_ += dt;
    return n;
  }
  long taken() const { return taken_; }

 private:
  int fps_;
  double elapsed_ = 0;
  long taken_ = 0;
};

class VideoTake {
 public:
  /// A take that begins with this frame; one that cannot says why in error().
  static std::unique_ptr<VideoTake> begin(RenderDevice* device, int fps);
  virtual ~VideoTake() = default;

  /// The end of each frame from the first on: the frame's picture, while recording.
  virtual void endOfFrame(Engine& e) = 0;
  /// The last picture is the one of this frame.
  virtual void stop() = 0;
  /// After each frame, while the file is being finished.
  virtual void frameDone(Engine& e) = 0;
  virtual VideoRecorder::State state() const = 0;
  virtual std::string error() const = 0;
  virtual long frames() const = 0;
  virtual std::size_t bytes() const = 0;
  /// Whether this frame's picture must be drawn for the take.
  virtual bool wantsPicture(const Engine& e) const = 0;
  /// See VideoRecorder::keep.
  virtual std::string keep(const std::filesystem::path& dir, const std::string& stem, std::string& error) = 0;
};

}  // namespace eng
