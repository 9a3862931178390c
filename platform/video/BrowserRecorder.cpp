// The browser's takes: the page's MediaRecorder on the canvas's picture and on the game's sound
// (the mix the page's OpenAL makes, heard through a stream of its own), kept as a download of
// the blob the page holds.
#include <emscripten.h>

#include "platform/core/Download.h"
#include "platform/video/VideoTake.h"

namespace eng {

namespace {

// clang-format off
// The take lives on the page as Module.mimicatVideo; state: 1 recording, 2 finishing, 3 ready,
// 4 failed.
EM_JS(int, mimicatVideoStart, (int fps), {
  const old = Module.mimicatVideo;
  if (old) old.drop();
  const v = {state: 4, chunks: [], blob: null, error: "", recorder: null, tap: null, tracks: []};
  v.unhook = function() {
    // Names the destination node, so only the recorder's link is cut and the gain's other outputs
    // keep playing. Clearing the tap and the tracks lets this run again without effect, as it does
    // when a stop event follows an error.
    if (v.tap) { try { v.tap.from.disconnect(v.tap.to); } catch (e) {} v.tap = null; }
    v.tracks.forEach(function(t) { t.stop(); });
    v.tracks = [];
  };
  v.drop = function() {
    // Set before the recorder is stopped: its last data and stop events arrive later, and their
    // handlers check this flag so that a dropped take keeps no chunks and makes no blob.
    v.dropped = true;
    if (v.recorder && v.recorder.state !== "inactive") { try { v.recorder.stop(); } catch (e) {} }
    v.unhook();
    v.chunks = [];
    v.blob = null;
    // This table holds a second reference to the blob, which would keep its memory alive after the
    // take has let go.
    if (Module.mimicatBlobs) delete Module.mimicatBlobs.video;
  };
  Module.mimicatVideo = v;
  try {
    const canvas = Module["canvas"];
    // A throw in this block ends in the catch below, which keeps the message for error() and marks
    // the take failed.
    if (!canvas || !canvas.captureStream) throw new Error("this browser cannot record the game's picture");
    if (typeof MediaRecorder === "undefined") throw new Error("this browser has no MediaRecorder");
    const stream = canvas.captureStream(fps);
    v.tracks = stream.getTracks();
    // The game's sound: OpenAL's master gain, also fed to a stream the recorder hears.
    const al = typeof AL !== "undefined" ? AL.currentCtx : null;
    // Without an audio context the take goes on with the picture alone.
    if (al && al.audioCtx && al.gain && al.audioCtx.createMediaStreamDestination) {
      const to = al.audioCtx.createMediaStreamDestination();
      al.gain.connect(to);
      v.tap = {from: al.gain, to: to};
      // Each sound track goes into the stream for the recorder and into v.tracks, a separate
      // array, so that unhook stops it too.
      to.stream.getAudioTracks().forEach(function(t) { stream.addTrack(t); v.tracks.push(t); });
    }
    const types = ["video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus", "video/webm"];
    // The first supported entry wins: a browser with VP8 but no VP9 gets the second.
    const type = types.find(function(t) { return MediaRecorder.isTypeSupported(t); });
    if (!type) throw new Error("this browser cannot record WebM");
    const r = new MediaRecorder(stream, {mimeType: type, videoBitsPerSecond: 1500000, audioBitsPerSecond: 96000});
    r.ondataavailable = function(e) { if (!v.dropped && e.data && e.data.size) v.chunks.push(e.data); };
    r.onstop = function() {
      v.unhook();
      // A recorder that fails also fires stop, which must not turn state 4 into 3.
      if (v.dropped || v.state === 4) return;
      v.blob = new Blob(v.chunks, {type: "video/webm"});
      v.chunks = [];
      // Kept where the page's downloads find it.
      Module.mimicatBlobs = Module.mimicatBlobs || {};
      Module.mimicatBlobs.video = v.blob;
      v.state = 3;
    };
    r.onerror = function(e) {
      v.error = "the browser's recorder failed: " + (e.error ? e.error.message || e.error.name : "no reason given");
      v.state = 4;
      v.unhook();
    };
    v.recorder = r;
    // Hands over a chunk about every 1000 ms; the rest comes on stop, just before onstop joins
    // them in order.
    r.start(1000);
    // Reached only if start() did not throw; until here the state is 4.
    v.state = 1;
  } catch (e) {
    v.error = String(e && e.message ? e.message : e);
    v.state = 4;
    v.unhook();
  }
  return v.state;
});

// Asks for the end and returns at once: state 2 lasts until onstop has built the blob.
EM_JS(void, mimicatVideoStop, (), {
  const v = Module.mimicatVideo;
  if (!v || v.state !== 1) return;
  v.state = 2;
  try { v.recorder.stop(); } catch (e) { v.error = String(e); v.state = 4; v.unhook(); }
});

EM_JS(void, mimicatVideoDrop, (), {
  if (Module.mimicatVideo) Module.mimicatVideo.drop();
  Module.mimicatVideo = null;
});

EM_JS(int, mimicatVideoState, (), {
  return Module.mimicatVideo ? Module.mimicatVideo.state : 0;
});

// A double holds sizes beyond the range of a 32-bit int exactly.
EM_JS(double, mimicatVideoBytes, (), {
  const v = Module.mimicatVideo;
  return v && v.blob ? v.blob.size : 0;
});

EM_JS(void, mimicatVideoError, (char* out, int size), {
  const v = Module.mimicatVideo;
  stringToUTF8(v ? v.error : "", out, size);
});

// clang-format on

class BrowserTake final : public VideoTake {
 public:
  explicit BrowserTake(int fps) : slots_(fps) { mimicatVideoStart(fps); }
  ~BrowserTake() override { mimicatVideoDrop(); }

  void endOfFrame(Engine& e) override {
    if (mimicatVideoState() != 1) return;
    // Only counts video frames; the page does the capturing. At 30 fps, game frames of 1/60 s
    // count 1, 0, 1, 0.
    slots_.take(e.clock().unscaledDeltaTime);
    // Checked at the frame's end so that the frame in which stop() was called is still recorded.
    // The state then leaves 1, so later frames return early.
    if (stopping_) mimicatVideoStop();
  }
  void stop() override { stopping_ = true; }
  // Nothing to poll: the page's onstop handler makes the take ready.
  void frameDone(Engine&) override {}

  VideoRecorder::State state() const override {
    switch (mimicatVideoState()) {
      case 1:
        return VideoRecorder::State::Recording;
      case 2:
        return VideoRecorder::State::Finishing;
      case 3:
        return VideoRecorder::State::Ready;
      case 4:
        return VideoRecorder::State::Failed;
      default:
        return VideoRecorder::State::Idle;
    }
  }
  std::string error() const override {
    // The copy is cut to fit, terminator included, so at most 511 bytes of a long message survive.
    char text[512] = {};
    mimicatVideoError(text, sizeof text);
    return text;
  }
  long frames() const override { return slots_.taken(); }
  std::size_t bytes() const override { return static_cast<std::size_t>(mimicatVideoBytes()); }
  // The page draws every frame itself.
  bool wantsPicture(const Engine&) const override { return false; }

  std::string keep(const std::filesystem::path&, const std::string& stem, std::string& error) override {
    const std::string name = stem + VideoRecorder::kExtension;
    if (state() != VideoRecorder::State::Ready) {
      // The parameter hides the method of the same name, hence this->.
      error = state() == VideoRecorder::State::Failed ? this->error() : "the video is not finished yet";
      return {};
    }
    // "video" is the key under which onstop stored the blob. The directory is ignored, and a stem
    // of "run" is offered as "run.webm".
    return offerPageDownload("video", name, error) ? name : std::string();
  }

 private:
  FrameSlots slots_;
  bool stopping_ = false;
};

}  // namespace

// Never null: a take that could not start is still returned, with state() Failed and the reason in
// error().
std::unique_ptr<VideoTake> VideoTake::begin(RenderDevice*, int fps) { return std::make_unique<BrowserTake>(fps); }

}  // namespace eng
