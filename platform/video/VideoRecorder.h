// Videos of the game as it was drawn and heard, from a moment the game picks to another: on the
// desktop a WebM made off the main thread from the frames the render device drew and the mix the
// audio device made; in the browser the page's own recorder on the canvas and the game's sound.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/System.h"

namespace eng {

class RenderDevice;
class VideoTake;

class VideoRecorder : public System {
 public:
  static constexpr int kFps = 30;
  /// The extension of the files it keeps.
  static constexpr const char* kExtension = ".webm";

  enum class State {
    Idle,       // no take
    Recording,  // between start() and stop()
    Finishing,  // stopped; the file is being finished
    Ready,      // the video can be kept
    Failed,     // the take could not be made (error() says why)
  };

  VideoRecorder();
  ~VideoRecorder() override;

  /// The device whose frames are taken (on the desktop; the page records its own canvas).
  void setRenderDevice(RenderDevice* device) { device_ = device; }
  RenderDevice* renderDevice() const { return device_; }

  /// Starts a take with this frame's picture and sound: call it before the frame is drawn (in an
  /// update). A take under way, or made and not kept, is dropped.
  void start();
  /// Ends the take with this frame's picture, and as much sound as that lasts.
  void stop();
  /// Drops the take, whatever its state.
  void clear();

  State state() const;
  /// Why the take failed; empty unless state() is Failed.
  std::string error() const;
  /// Video frames taken so far, and the seconds they last.
  long frames() const;
  double seconds() const { return static_cast<double>(frames()) / kFps; }
  /// The size of the finished file (0 until it is ready, or where the page holds it).
  std::size_t bytes() const;
  /// Whether this frame's picture is wanted: a run that draws only when asked (headless) must
  /// draw it.
  bool wantsPicture(const Engine& e) const;

  /// Keeps the ready video as a new file in `dir` named STEM.webm (STEM-2.webm, ... when taken),
  /// never over another and never half written; in the browser, as a download of that name.
  /// Returns where it went (the path, or the download's name), or empty with `error` set.
  std::string keep(const std::filesystem::path& dir, const std::string& stem, std::string& error);

  void endOfFrame(Engine& e) override;
  void frameDone(Engine& e) override;

 private:
  RenderDevice* device_ = nullptr;
  std::unique_ptr<VideoTake> take_;
};

/// The name of a state, for the dump.
const char* toString(VideoRecorder::State s);

}  // namespace eng
