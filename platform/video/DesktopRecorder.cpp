// The desktop's takes: the frames the render device drew and the mix the audio device made,
// encoded as a WebM on the encoder's own thread, kept in memory until the game keeps the file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/core/FileWrite.h"
#include "platform/render/RenderDevice.h"
#include "platform/video/VideoTake.h"
#include "platform/video/WebmEncoder.h"

namespace eng {

namespace {

/// The sound a take wants: everything the mix makes from the start until the video's length is
/// known, then up to that length. Shared with the tap, which runs on the mixing thread.
struct SoundIn {
  std::mutex lock;
  WebmEncoder* encoder = nullptr;
  long wanted = -1;  // sample frames; -1 until the take has stopped
  long got = 0;

  void heard(const float* stereo, std::size_t frames) {
    std::lock_guard g(lock);
    if (!encoder) return;
    long n = static_cast<long>(frames);
    if (wanted >= 0) n = std::min(n, wanted - got);
    if (n <= 0) return;
    encoder->addSound(stereo, static_cast<std::size_t>(n));
    got += n;
  }
  /// Silence for what is still missing (a device that makes no mix, or one that stopped).
  void pad() {
    std::lock_guard g(lock);
    if (!encoder || wanted < 0 || got >= wanted) return;
    const std::vector<float> silence(static_cast<std::size_t>(wanted - got) * 2, 0.f);
    encoder->addSound(silence.data(), static_cast<std::size_t>(wanted - got));
    got = wanted;
  }
  bool complete() {
    std::lock_guard g(lock);
    return wanted >= 0 && got >= wanted;
  }
};

class DesktopTake final : public VideoTake {
 public:
  DesktopTake(RenderDevice* device, int fps) : slots_(fps), fps_(fps), device_(device) {
    if (!device_) {
      error_ = "nothing is drawn in this run";
      state_ = VideoRecorder::State::Failed;
      return;
    }
    AudioDevice& audio = AudioDevice::active();
    WebmFormat f;
    f.width = device_->width();
    f.height = device_->height();
    f.fps = fps;
    f.sampleRate = audio.rate();
    // VP9 unless asked otherwise ("libvpx" makes VP8, which older players know).
    if (const char* codec = std::getenv("MIMICAT_VIDEO_ENCODER"); codec && *codec) f.videoCodec = codec;
    encoder_ = std::make_unique<WebmEncoder>(f);
    sound_ = std::make_shared<SoundIn>();
    sound_->encoder = encoder_.get();
    if (AudioDevice* live = AudioDevice::current()) {
      std::shared_ptr<SoundIn> sound = sound_;
      if (live->setMixTap([sound](const float* s, std::size_t n) { sound->heard(s, n); })) tapped_ = live->serial();
    }
    rate_ = audio.rate();
  }

  ~DesktopTake() override {
    untap();
    // The encoder goes with the take; the tap can no longer reach it.
    if (sound_) {
      std::lock_guard g(sound_->lock);
      sound_->encoder = nullptr;
    }
  }

  void endOfFrame(Engine& e) override {
    if (state_ != VideoRecorder::State::Recording) return;
    // A window gives up as soon as the encoder does; a headless run learns of it at the end, so
    // its dumps do not depend on when the encoder's thread got there.
    if (!device_->headless() && encoder_->done()) return fail(encoder_->error());
    const long n = slots_.take(e.clock().unscaledDeltaTime);
    if (n > 0) {
      std::vector<std::uint32_t> picture = encoder_->buffer();
      std::string why;
      if (!device_->readPixels(picture.data(), why)) return fail(why);
      for (long i = 1; i < n; ++i) encoder_->addPicture(picture);
      encoder_->addPicture(std::move(picture));
    }
    if (stopping_) finishPictures();
  }

  void stop() override {
    if (state_ == VideoRecorder::State::Recording) stopping_ = true;
  }

  void frameDone(Engine&) override {
    if (state_ != VideoRecorder::State::Finishing) return;
    if (!soundDone_) {
      // A mix that stopped coming (the card gone quiet) leaves silence for the rest.
      if (!sound_->complete() && (tapped_ == 0 || !AudioDevice::find(tapped_) || ++framesWaited_ > kSoundWait)) sound_->pad();
      if (!sound_->complete()) return;
      soundDone_ = true;
      untap();
      encoder_->finish();
    }
    // A run that must come out the same every time (headless) has the file at a fixed frame,
    // whatever the encoder's thread is doing; a window does not hold up its frames for it.
    if (device_->headless()) encoder_->wait();
    if (!encoder_->done()) return;
    std::string why = encoder_->error();
    if (!why.empty()) return fail(why);
    file_ = encoder_->takeFile();
    encoder_.reset();
    state_ = VideoRecorder::State::Ready;
  }

  VideoRecorder::State state() const override { return state_; }
  std::string error() const override { return error_; }
  long frames() const override { return slots_.taken(); }
  std::size_t bytes() const override { return file_.size(); }

  bool wantsPicture(const Engine& e) const override {
    return state_ == VideoRecorder::State::Recording && slots_.due(e.clock().unscaledDeltaTime) > 0;
  }

  std::string keep(const std::filesystem::path& dir, const std::string& stem, std::string& error) override {
    if (state_ != VideoRecorder::State::Ready) {
      error = state_ == VideoRecorder::State::Failed ? error_ : "the video is not finished yet";
      return {};
    }
    return writeNewFile(dir, stem, VideoRecorder::kExtension, file_, error).string();
  }

 private:
  // Frames the mix may take to catch up with the pictures before silence stands in for it; a
  // headless mix comes the frame after, a sound card's within a few milliseconds.
  static constexpr int kSoundWait = 60;

  /// The take has its last picture: the sound it wants is now known.
  void finishPictures() {
    {
      std::lock_guard g(sound_->lock);
      sound_->wanted = std::lround(static_cast<double>(slots_.taken()) * static_cast<double>(rate_) / fps_);
    }
    state_ = VideoRecorder::State::Finishing;
  }

  void fail(const std::string& why) {
    error_ = why.empty() ? "the video could not be made" : why;
    state_ = VideoRecorder::State::Failed;
    untap();
    if (sound_) {
      std::lock_guard g(sound_->lock);
      sound_->encoder = nullptr;
    }
    encoder_.reset();
  }

  void untap() {
    if (tapped_ == 0) return;
    if (AudioDevice* d = AudioDevice::find(tapped_)) d->setMixTap({});
    tapped_ = 0;
  }

  FrameSlots slots_;
  int fps_;
  long rate_ = 44100;
  RenderDevice* device_ = nullptr;
  std::unique_ptr<WebmEncoder> encoder_;
  std::shared_ptr<SoundIn> sound_;
  std::uint64_t tapped_ = 0;  // the serial of the audio device whose mix is heard, 0 for none
  VideoRecorder::State state_ = VideoRecorder::State::Recording;
  bool stopping_ = false;
  bool soundDone_ = false;
  int framesWaited_ = 0;
  std::string error_;
  std::string file_;
};

}  // namespace

std::unique_ptr<VideoTake> VideoTake::begin(RenderDevice* device, int fps) {
  return std::make_unique<DesktopTake>(device, fps);
}

}  // namespace eng
