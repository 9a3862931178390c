// A probe of the real sound path for the end-to-end test: capture a tone through the OpenAL
// microphone while feeding it at real-time pace, play a tone on the default device, and check
// a recording for a tone. Exits 0 when the check holds, 1 with the reason otherwise.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/OpenALMicrophone.h"
#include "tests/e2e/Signal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

/// Frequency by zero crossings and level of `x`; true when it is a tone of about `hz`.
bool isTone(const std::vector<float>& x, double hz, const char* what) {
  if (x.size() < 1000) {
    std::fprintf(stderr, "%s: only %zu samples\n", what, x.size());
    return false;
  }
  double power = 0;
  int crossings = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    power += double(x[i]) * x[i];
    if (i > 0) crossings += (x[i - 1] < 0) != (x[i] < 0);
  }
  const double rms = std::sqrt(power / double(x.size()));
  const double found = crossings / 2.0 / (double(x.size()) / kRate);
  std::printf("%s: %zu samples, %.1f Hz, rms %.3f\n", what, x.size(), found, rms);
  if (rms < 0.05) {
    std::fprintf(stderr, "%s: too quiet (rms %.4f)\n", what, rms);
    return false;
  }
  if (std::abs(found - hz) > hz * 0.05) {
    std::fprintf(stderr, "%s: %.1f Hz, expected about %.0f Hz\n", what, found, hz);
    return false;
  }
  return true;
}

/// Writes a 1 kHz tone (16-bit mono) into the pipe at real-time pace (the sound server drops
/// what comes faster than it plays) until `stop`, or for `seconds` at most.
void feed(const std::string& fifo, double seconds, const std::atomic<bool>& stop) {
  std::ofstream out(fifo, std::ios::binary);
  const int chunk = kRate / 100;
  std::vector<std::int16_t> buf(static_cast<std::size_t>(chunk));
  long n = 0;
  auto next = Clock::now();
  for (int c = 0; c < seconds * 100 && !stop; ++c) {
    for (auto& v : buf)
      v = static_cast<std::int16_t>(
          std::lround(16000 * std::sin(kTwoPi * 1000.0 * double(n++) / kRate)));
    out.write(reinterpret_cast<const char*>(buf.data()),
              static_cast<std::streamsize>(buf.size() * 2));
    out.flush();
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
}

/// A raw 16-bit mono recording as floats.
std::vector<float> readRaw(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> x;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8);
    x.push_back(float(v) / 32768.f);
  }
  return x;
}

/// Writes a raw 16-bit mono file into the pipe at real-time pace.
int feedFile(const std::string& fifo, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(fifo, std::ios::binary);
  const std::size_t chunk = kRate / 100 * 2;
  auto next = Clock::now();
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(chunk, bytes.size() - at)));
    out.flush();
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
  return out ? 0 : 1;
}

/// Checks that `recording` holds a repeat of the speech in `said`, `pitch` times higher and
/// shorter by the same factor.
int voice(const std::string& said, const std::string& recording, double pitch) {
  const std::vector<float> in = readRaw(said), out = readRaw(recording);
  const auto [ia, ib] = e2e::loudSpan(in, 0.05f);
  const auto [oa, ob] = e2e::loudSpan(out, 0.05f);
  if (oa >= ob) {
    std::fprintf(stderr, "voice: nothing was played back (%zu samples recorded)\n", out.size());
    return 1;
  }
  const double inLen = double(ib - ia) / kRate, outLen = double(ob - oa) / kRate;
  const double f0In = e2e::medianF0(in, ia, ib, kRate), f0Out = e2e::medianF0(out, oa, ob, kRate);
  std::printf("voice: said %.2f s at %.0f Hz, repeated %.2f s at %.0f Hz\n", inLen, f0In, outLen, f0Out);
  bool ok = std::abs(outLen - inLen / pitch) <= 0.3 * inLen / pitch;
  if (!ok) std::fprintf(stderr, "voice: the repeat lasts %.2f s, expected about %.2f s\n", outLen, inLen / pitch);
  if (f0In <= 0 || std::abs(f0Out / f0In - pitch) > 0.15 * pitch) {
    std::fprintf(stderr, "voice: pitch ratio %.2f, expected about %.2f\n", f0In > 0 ? f0Out / f0In : 0.0, pitch);
    ok = false;
  }
  return ok ? 0 : 1;
}

int capture(const std::string& fifo) {
  std::atomic<bool> stop{false};
  // The tone goes on for as long as the capture takes, however slow the machine (a minute
  // stops a capture that never fills).
  std::thread writer(feed, fifo, 60.0, std::cref(stop));
  eng::Microphone::setBackend(std::make_unique<eng::OpenALMicrophone>());
  const auto devices = eng::Microphone::devices();
  for (const auto& d : devices) std::printf("capture device: %s\n", d.c_str());
  int rc = 1;
  if (devices.empty()) {
    std::fprintf(stderr, "capture: OpenAL lists no capture device\n");
  } else if (auto clip = eng::Microphone::Start(devices[0], true, 2, kRate)) {
    // Frames of 1/60 s in real time, as the game runs them, until a second and a half of
    // sound has arrived (however many frames that takes).
    const auto start = Clock::now();
    auto last = start;
    int frames = 0, starved = 0;
    while (eng::Microphone::GetWrittenCount(devices[0]) < static_cast<std::uint64_t>(kRate) * 3 / 2 &&
           Clock::now() - start < std::chrono::seconds(50)) {
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
      const auto now = Clock::now();
      const int before = eng::Microphone::GetPosition(devices[0]);
      eng::Microphone::pump(std::chrono::duration<double>(now - last).count());
      starved += eng::Microphone::GetPosition(devices[0]) == before;
      ++frames;
      last = now;
    }
    const int pos = eng::Microphone::GetPosition(devices[0]);
    std::printf("capture: position %d after %d frames, %d starved\n", pos, frames, starved);
    // The last half second before the write position.
    std::vector<float> ring(static_cast<std::size_t>(clip->samples()));
    clip->GetData(ring.data(), clip->samples(), 0);
    std::vector<float> tail;
    for (int i = pos - kRate / 2; i < pos; ++i)
      tail.push_back(ring[static_cast<std::size_t>((i + clip->samples()) % clip->samples())]);
    rc = isTone(tail, 1000, "capture") ? 0 : 1;
    eng::Microphone::End(devices[0]);
  } else {
    std::fprintf(stderr, "capture: cannot start '%s'\n", devices[0].c_str());
  }
  stop = true;
  writer.join();
  eng::Microphone::setBackend(nullptr);
  return rc;
}

int play(double seconds) {
  auto device = eng::AudioDevice::openDefault();
  if (device->kind() != eng::AudioDevice::Kind::Playback) {
    std::fprintf(stderr, "play: no playback device\n");
    return 1;
  }
  const int n = static_cast<int>(seconds * kRate);
  auto clip = eng::AudioClip::Create("tone", n, 1, kRate);
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    s[static_cast<std::size_t>(i)] = 0.5f * float(std::sin(kTwoPi * 440.0 * i / kRate));
  clip->SetData(s.data(), n, 0);
  const int voice = device->createVoice();
  device->play(voice, clip, 1, 1, false);
  while (device->isPlaying(voice)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  device->releaseVoice(voice);
  return 0;
}

int analyse(const std::string& file, double hz) {
  const std::vector<float> x = readRaw(file);
  // The loudest second: the recording starts and ends with silence around the tone.
  const std::size_t window = kRate;
  std::size_t best = 0;
  double bestPower = -1;
  for (std::size_t at = 0; at + window <= x.size(); at += kRate / 10) {
    double p = 0;
    for (std::size_t i = at; i < at + window; ++i) p += double(x[i]) * x[i];
    if (p > bestPower) {
      bestPower = p;
      best = at;
    }
  }
  if (x.size() < window) return isTone(x, hz, "recording") ? 0 : 1;
  return isTone(std::vector<float>(x.begin() + long(best), x.begin() + long(best + window)), hz,
                "recording")
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "capture") return capture(a[1]);
  if (a.size() == 2 && a[0] == "play") return play(std::stod(a[1]));
  if (a.size() == 3 && a[0] == "analyse") return analyse(a[1], std::stod(a[2]));
  if (a.size() == 3 && a[0] == "feed") return feedFile(a[1], a[2]);
  if (a.size() == 4 && a[0] == "voice") return voice(a[1], a[2], std::stod(a[3]));
  std::fprintf(stderr,
               "usage: mimicat_mic_probe capture FIFO | play SECONDS | analyse FILE.raw HZ |\n"
               "       feed FIFO FILE.raw | voice SAID.raw RECORDED.raw PITCH\n");
  return 2;
}
