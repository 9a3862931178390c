// Reading a video file back with FFmpeg's own tools (ffprobe and ffmpeg, a test package): what
// its streams are, one of its pictures, and its sound.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

/// What a command wrote on its standard output; empty when it could not run.
inline std::string commandOutput(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct VideoInfo {
  std::string videoCodec, audioCodec;
  int width = 0, height = 0;
  long frames = 0;        // pictures, counted by decoding them
  double duration = 0;    // seconds, as the file says
  int audioRate = 0, audioChannels = 0;
  bool readable = false;
};

inline VideoInfo probeVideo(const std::string& path) {
  VideoInfo v;
  const std::string text = commandOutput("ffprobe -v error -count_frames -of json -show_entries "
                                         "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels:"
                                         "format=duration " +
                                         quoted(path) + " 2>/dev/null");
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.contains("streams")) return v;
  for (const auto& s : j["streams"]) {
    if (s.value("codec_type", "") == "video") {
      v.videoCodec = s.value("codec_name", "");
      v.width = s.value("width", 0);
      v.height = s.value("height", 0);
      v.frames = std::stol(s.value("nb_read_frames", "0"));
    } else if (s.value("codec_type", "") == "audio") {
      v.audioCodec = s.value("codec_name", "");
      v.audioRate = std::stoi(s.value("sample_rate", "0"));
      v.audioChannels = s.value("channels", 0);
    }
  }
  if (j.contains("format")) v.duration = std::stod(j["format"].value("duration", "0"));
  v.readable = true;
  return v;
}

/// Picture `index` of the video as RGB bytes, row after row (empty when there is none).
inline std::vector<std::uint8_t> videoPicture(const std::string& path, long index) {
  const std::string raw = commandOutput("ffmpeg -v error -i " + quoted(path) + " -vf 'select=eq(n\\," +
                                        std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  return {raw.begin(), raw.end()};
}

/// The video's sound, mixed to mono at `rate`.
inline std::vector<float> videoSound(const std::string& path, int rate) {
  const std::string raw = commandOutput("ffmpeg -v error -i " + quoted(path) + " -vn -ac 1 -ar " + std::to_string(rate) +
                                        " -f f32le - 2>/dev/null");
  std::vector<float> out(raw.size() / sizeof(float));
  if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
  return out;
}

/// The peak signal-to-noise ratio of two pictures of the same size, in dB (99 when identical).
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

}  // namespace testsupport
