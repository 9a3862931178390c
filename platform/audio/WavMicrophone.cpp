// The WAV microphone: the file mixed to mono, resampled to the capture rate, delivered per frame.
#include "platform/audio/WavMicrophone.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr std::size_t kWindow = 8192;  // source frames decoded at a time
}  // namespace

// The checks run from cheap to costly: the file's kind is settled before it is opened, its layout
// is parsed next, and samples are decoded only for 32-bit files. Each failure leaves through
// `fail`, which prefixes the path and yields null.
std::unique_ptr<WavMicrophone> WavMicrophone::open(const std::filesystem::path& file, std::string& why) {
  auto fail = [&](const std::string& reason) {
    why = file.string() + ": " + reason;
    return nullptr;
  };
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(st)) return fail("cannot read the file");
  if (!std::filesystem::is_regular_file(st)) return fail("is not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  if (ec || !in) return fail("cannot read the file");
  WavLayout layout;
  std::string reason;
  if (!AudioClip::ReadWavLayout(in, size, layout, reason)) return fail(reason);
  if (layout.bits == 32) {
    // A float file is checked through once here, as a clip would be, so a bad value stops the
    // run at its start rather than in the middle.
    std::vector<char> buf(64 * 1024);
    // Counts single channel values, not frames, so the index in the error message does too. The
    // buffer takes 16384 four-byte values a round, and the last round takes what remains.
    const std::uint64_t values = layout.frames * static_cast<std::uint64_t>(layout.channels);
    in.seekg(static_cast<std::streamoff>(layout.dataOffset));
    for (std::uint64_t done = 0; done < values;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(values - done, buf.size() / 4));
      in.read(buf.data(), static_cast<std::streamsize>(4 * n));
      if (static_cast<std::size_t>(in.gcount()) != 4 * n) return fail("cannot read the file");
      for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(AudioClip::DecodeWavValue(layout, reinterpret_cast<unsigned char*>(buf.data()) + 4 * i)))
          return fail("sample " + std::to_string(done + i) + " is not a finite number");
      done += n;
    }
    in.clear();
  }
  return std::unique_ptr<WavMicrophone>(new WavMicrophone("WAV: " + file.filename().string(), std::move(in), layout));
}

WavMicrophone::WavMicrophone(std::string name, std::ifstream file, const WavLayout& layout)
    : name_(std::move(name)), file_(std::move(file)), layout_(layout) {}

// Needs k below the frame count, since `frames - k` is unsigned and would wrap; sample() clamps to
// ensure it. A miss in either direction refills the window starting at k itself, so forward
// playback decodes about once per 8192 source frames.
float WavMicrophone::source(std::uint64_t k) {
  if (k < windowStart_ || k >= windowStart_ + window_.size()) {
    windowStart_ = k;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, layout_.frames - k));
    const std::size_t frameBytes = static_cast<std::size_t>(layout_.blockAlign);
    bytes_.assign(n * frameBytes, 0);
    // A short read leaves the stream in a failed state, in which the seek would not work, so the
    // state is cleared first.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(layout_.dataOffset + k * frameBytes));
    file_.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));  // a file cut short reads as silence
    window_.resize(n);
    const int channels = layout_.channels;
    const std::size_t valueBytes = static_cast<std::size_t>(layout_.bits / 8);
    for (std::size_t i = 0; i < n; ++i) {
      float sum = 0;
      for (int ch = 0; ch < channels; ++ch)
        sum += AudioClip::DecodeWavValue(
            layout_, reinterpret_cast<const unsigned char*>(bytes_.data()) + i * frameBytes + static_cast<std::size_t>(ch) * valueBytes);
      window_[i] = sum / static_cast<float>(channels);
    }
  }
  return window_[static_cast<std::size_t>(k - windowStart_)];
}

float WavMicrophone::sample(std::uint64_t i) {
  // Linear interpolation is plenty for a test input, and keeps a tone's frequency exact.
  const double at = static_cast<double>(i) * step_;
  // With a 44100 Hz file captured at 16000 Hz the step is 2.75625, so sample 3 lies at 8.26875:
  // frame 8 plus 0.26875 of the way to frame 9.
  const auto k = static_cast<std::uint64_t>(at);
  const float f = static_cast<float>(at - static_cast<double>(k));
  const std::uint64_t last = layout_.frames - 1;
  // The second call may replace the window the first one read from, which is harmless because
  // source() returns a value, not a reference. Clamping to the last frame makes the final stretch
  // hold its value.
  const float a = source(std::min(k, last));
  const float b = source(std::min(k + 1, last));
  return a + (b - a) * f;
}

bool WavMicrophone::begin(const std::string& device, int frequency) {
  if (device != name_ || frequency <= 0) return false;
  // Beginning again at the same rate keeps the cursor and its fraction. At a new rate both are
  // rebuilt from the elapsed seconds: 1.5 s at 16000 Hz puts the cursor at 24000. The initial rate
  // of 0 makes the first begin take this path.
  if (frequency != rate_) {
    rate_ = frequency;
    step_ = static_cast<double>(layout_.frequency) / frequency;
    count_ = static_cast<std::uint64_t>(std::ceil(static_cast<double>(layout_.frames) / step_));
    const double want = elapsed_ * frequency;
    cursor_ = std::lround(want);
    carry_ = want - static_cast<double>(cursor_);
  }
  recording_ = true;
  return true;
}

long WavMicrophone::take(double frameSeconds) {
  // Time is counted before the rate is known, so frames that pass ahead of the first begin() still
  // move the place where capture starts.
  elapsed_ += std::max(0.0, frameSeconds);
  if (rate_ <= 0) return 0;
  const double want = carry_ + std::max(0.0, frameSeconds) * rate_;
  // Rounding to nearest lets the carry go negative. At 16000 Hz, three frames of 1/60 s give 267,
  // 266 and 267 samples, exactly 800, with carries of about -0.33, 0.33 and 0.
  const long n = std::lround(want);
  carry_ = want - static_cast<double>(n);
  return n;
}

void WavMicrophone::read(std::vector<float>& out, double frameSeconds) {
  // No time passes here while not recording; idle() accounts for such frames. Both advance through
  // take(), so calling both for one frame would count it twice.
  if (!recording_) return;
  const long n = take(frameSeconds);
  for (long i = 0; i < n; ++i, ++cursor_) {
    const auto c = static_cast<std::uint64_t>(cursor_);
    // Past the end zeros are still appended, so the capture keeps its pace. An empty file has a
    // count of 0 and thus never reaches sample(), whose `frames - 1` would wrap.
    out.push_back(cursor_ >= 0 && c < count_ ? sample(c) : 0.f);
  }
}

void WavMicrophone::idle(double frameSeconds) { cursor_ += take(frameSeconds); }

}  // namespace eng
