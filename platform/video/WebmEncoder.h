// A short WebM video (VP9 picture, Opus sound) made in memory on a thread of its own, from
// pictures and sound handed over as the game makes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct WebmFormat {
  /// The pictures handed over; an odd size loses its last column or row (the codec wants even).
  int width = 540, height = 960;
  int fps = 30;
  /// The sound handed over: stereo at this rate.
  int sampleRate = 44100;
  /// Bits a second of picture; 0 chooses one by the picture's size.
  int videoBitrate = 0;
  int audioBitrate = 96000;
  /// FFmpeg's names of the encoders.
  std::string videoCodec = "libvpx-vp9";
  std::string audioCodec = "libopus";
};

class WebmEncoder {
 public:
  /// Pictures waiting at most (a fifth of a second); one more waits for the thread to take one.
  static constexpr std::size_t kQueued = 6;
  /// Buffers of encoded pictures kept for reuse.
  static constexpr std::size_t kSpare = 3;

  /// Starts the thread, which opens the encoders; a missing codec shows in error() once done().
  explicit WebmEncoder(WebmFormat format);
  /// Stops the thread; what was made is dropped.
  ~WebmEncoder();
  WebmEncoder(const WebmEncoder&) = delete;
  WebmEncoder& operator=(const WebmEncoder&) = delete;

  const WebmFormat& format() const { return format_; }
  /// A buffer for the next picture, width x height pixels of ARGB8888 (0xAARRGGBB), reused from
  /// pictures already encoded.
  std::vector<std::uint32_t> buffer();
  /// Hands over the next video frame (width x height pixels, as buffer() makes them); waits while
  /// kQueued pictures wait already. Ignored once finish() was called or the encoding failed.
  void addPicture(std::vector<std::uint32_t> argb);
  /// Hands over interleaved stereo samples (-1..1). Any thread may call it.
  void addSound(const float* stereo, std::size_t frames);
  /// No more input: what is queued is encoded and the file closed.
  void finish();

  /// The thread has ended: the file is made, or the encoding failed.
  bool done() const;
  /// Waits until done() (after finish()).
  void wait();
  /// After done(): the whole file, or empty when it failed.
  std::string takeFile();
  /// After done(): why it failed, empty when it did not.
  std::string error() const;
  /// Pictures handed over so far, and sound frames.
  long pictures() const;
  long soundFrames() const;

 private:
  struct Shared;
  WebmFormat format_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace eng
