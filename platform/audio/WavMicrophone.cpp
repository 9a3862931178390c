// The WAV microphone: the file mixed to mono, resampled to the capture rate, delivered per frame.
#include "platform/audio/WavMicrophone.h"

#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/core/FileRead.h"

namespace eng {

std::unique_ptr<WavMicrophone> WavMicrophone::open(const std::filesystem::path& file,
                                                   std::string& why) {
  std::string bytes;
  if (!readFile(file, FileKind::MicWav, bytes, why)) return nullptr;
  std::string reason;
  auto clip = AudioClip::FromWav(bytes, file.filename().string(), reason);
  if (!clip) {
    why = file.string() + ": " + reason;
    return nullptr;
  }
  const int channels = clip->channels();
  const std::vector<float>& d = clip->data();
  std::vector<float> mono(static_cast<std::size_t>(clip->samples()));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    for (int ch = 0; ch < channels; ++ch)
      sum += d[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)];
    mono[i] = sum / static_cast<float>(channels);
  }
  return std::unique_ptr<WavMicrophone>(
      new WavMicrophone("WAV: " + file.filename().string(), std::move(mono), clip->frequency()));
}

WavMicrophone::WavMicrophone(std::string name, std::vector<float> mono, int rate)
    : name_(std::move(name)), source_(std::move(mono)), sourceRate_(rate) {}

bool WavMicrophone::begin(const std::string& device, int frequency) {
  if (device != name_ || frequency <= 0) return false;
  if (frequency != rate_) {
    rate_ = frequency;
    // Linear interpolation is plenty for a test input, and keeps a tone's frequency exact.
    const double step = static_cast<double>(sourceRate_) / frequency;
    const auto n = static_cast<std::size_t>(std::ceil(static_cast<double>(source_.size()) / step));
    samples_.assign(source_.empty() ? 0 : n, 0.f);
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      const double at = static_cast<double>(i) * step;
      const auto k = static_cast<std::size_t>(at);
      const float f = static_cast<float>(at - static_cast<double>(k));
      const float a = source_[std::min(k, source_.size() - 1)];
      const float b = source_[std::min(k + 1, source_.size() - 1)];
      samples_[i] = a + (b - a) * f;
    }
    const double want = elapsed_ * frequency;
    cursor_ = std::lround(want);
    carry_ = want - static_cast<double>(cursor_);
  }
  recording_ = true;
  return true;
}

long WavMicrophone::take(double frameSeconds) {
  elapsed_ += std::max(0.0, frameSeconds);
  if (rate_ <= 0) return 0;
  const double want = carry_ + std::max(0.0, frameSeconds) * rate_;
  const long n = std::lround(want);
  carry_ = want - static_cast<double>(n);
  return n;
}

void WavMicrophone::read(std::vector<float>& out, double frameSeconds) {
  if (!recording_) return;
  const long n = take(frameSeconds);
  const long have = static_cast<long>(samples_.size());
  for (long i = 0; i < n; ++i, ++cursor_)
    out.push_back(cursor_ < have ? samples_[static_cast<std::size_t>(cursor_)] : 0.f);
}

void WavMicrophone::idle(double frameSeconds) { cursor_ += take(frameSeconds); }

}  // namespace eng
