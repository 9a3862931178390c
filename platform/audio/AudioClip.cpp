// Clips: our own WAV reader, which checks every field and size, the cache by path, and run-time clips.
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <map>

#include "platform/audio/AudioDevice.h"
#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr int kMinFrequency = 1000;
constexpr int kMaxFrequency = 384000;

std::map<std::string, std::shared_ptr<AudioClip>>& cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>> c;
  return c;
}

std::uint32_t le32(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr int kImaAdpcm = 0x11;

struct Format {
  int tag = 0;  // 1 PCM, 3 float, 0x11 IMA ADPCM
  int channels = 0;
  int frequency = 0;
  int bits = 0;
  int blockAlign = 0;       // bytes per frame, or per block of ADPCM
  int samplesPerBlock = 0;  // ADPCM only: frames in a whole block
};

// The format's own tables: the quantiser's step sizes, and how each code moves along them.
constexpr std::int16_t kImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

/// One channel's decoder state, carried from sample to sample within a block.
struct ImaChannel {
  int predictor = 0;
  int index = 0;
  float next(unsigned code) {
    const int step = kImaStep[index];
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    predictor = std::clamp(code & 8 ? predictor - diff : predictor + diff, -32768, 32767);
    index = std::clamp(index + kImaIndex[code], 0, 88);
    return static_cast<float>(predictor) / 32768.f;
  }
};

/// Decodes IMA ADPCM blocks into `out` (frames * channels values); the empty string, or why
/// the data cannot be decoded. A block opens with a header per channel (the first sample and
/// the step index), then 4-bit codes, low nibble first; stereo interleaves 4 bytes a channel.
std::string decodeImaAdpcm(std::string_view data, const Format& f, std::size_t frames, float* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t ch = static_cast<std::size_t>(f.channels);
  const std::size_t align = static_cast<std::size_t>(f.blockAlign);
  std::size_t frame = 0;
  for (std::size_t at = 0; frame < frames; at += align) {
    const std::size_t size = std::min(align, data.size() - at);
    ImaChannel state[2];
    for (std::size_t c = 0; c < ch; ++c) {
      const unsigned char* h = p + at + 4 * c;
      state[c].predictor = static_cast<std::int16_t>(static_cast<std::uint16_t>(h[0] | h[1] << 8));
      if (h[2] > 88)
        return "step index " + std::to_string(h[2]) + " in the block at byte " + std::to_string(at) + " (needs 0 to 88)";
      state[c].index = h[2];
      out[frame * ch + c] = static_cast<float>(state[c].predictor) / 32768.f;
    }
    ++frame;
    // Each group holds 4 bytes, 8 frames, of every channel in turn.
    for (std::size_t g = at + 4 * ch; g + 4 * ch <= at + size && frame < frames; g += 4 * ch) {
      const std::size_t n = std::min<std::size_t>(8, frames - frame);
      for (std::size_t c = 0; c < ch; ++c)
        for (std::size_t i = 0; i < n; ++i) {
          const unsigned byte = p[g + 4 * c + i / 2];
          out[(frame + i) * ch + c] = state[c].next(i & 1 ? byte >> 4 : byte & 15);
        }
      frame += n;
    }
  }
  return {};
}

/// Frames the ADPCM data holds: whole blocks, and a shorter last one of its headers and whole
/// groups, as the format allows. 0 when the data does not divide so.
std::size_t imaFrames(std::size_t bytes, const Format& f) {
  const std::size_t align = static_cast<std::size_t>(f.blockAlign);
  const std::size_t header = 4 * static_cast<std::size_t>(f.channels);
  const std::size_t whole = bytes / align, rest = bytes % align;
  std::size_t frames = whole * static_cast<std::size_t>(f.samplesPerBlock);
  if (rest != 0) {
    if (rest < header || (rest - header) % header != 0) return 0;
    frames += 1 + (rest - header) / header * 8;
  }
  return frames;
}

/// The frames of sound in ADPCM `data` with its `fact` chunk (maybe absent) in `frames`; the
/// empty string, or why they cannot be counted.
std::string imaLength(std::string_view data, std::string_view fact, const Format& f, std::size_t& frames) {
  const std::size_t held = imaFrames(data.size(), f);
  if (held == 0)
    return "IMA ADPCM data of " + std::to_string(data.size()) + " bytes ends inside a block of " +
           std::to_string(f.blockAlign);
  // The last block is padded to its whole size: the fact chunk says how many frames are sound.
  frames = held;
  if (!fact.empty()) {
    if (fact.size() < 4) return "fact chunk of " + std::to_string(fact.size()) + " bytes (needs 4)";
    frames = le32(fact, 0);
    if (frames == 0) return "no samples";
    if (frames > held)
      return "fact chunk names " + std::to_string(frames) + " frames, the IMA ADPCM data holds " + std::to_string(held);
  }
  return {};
}

/// Reads a "fmt " chunk body; the empty string when it describes something we can play.
std::string readFormat(std::string_view fmt, Format& f) {
  if (fmt.size() < 16) return "fmt chunk of " + std::to_string(fmt.size()) + " bytes (needs 16)";
  int tag = le16(fmt, 0);
  f.channels = le16(fmt, 2);
  const std::uint32_t rate = le32(fmt, 4);
  const std::uint32_t byteRate = le32(fmt, 8);
  f.blockAlign = le16(fmt, 12);
  f.bits = le16(fmt, 14);
  if (tag == 0xFFFE) {
    // The extensible header names the real format by a GUID whose tail is fixed.
    static const unsigned char kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (fmt.size() < 40 || le16(fmt, 16) < 22) return "extensible fmt chunk too short";
    if (le16(fmt, 18) != f.bits) return "extensible fmt chunk with padded samples";
    if (std::memcmp(fmt.data() + 26, kTail, sizeof kTail) != 0) return "extensible fmt chunk of an unknown kind";
    tag = le16(fmt, 24);
  }
  f.tag = tag;
  if (tag == 1) {
    if (f.bits != 8 && f.bits != 16) return "PCM with " + std::to_string(f.bits) + " bits (needs 8 or 16)";
  } else if (tag == 3) {
    if (f.bits != 32) return "float samples of " + std::to_string(f.bits) + " bits (needs 32)";
  } else if (tag == kImaAdpcm) {
    if (f.bits != 4) return "IMA ADPCM of " + std::to_string(f.bits) + " bits (needs 4)";
  } else {
    return "format " + std::to_string(tag) + " (needs PCM, float or IMA ADPCM)";
  }
  if (f.channels != 1 && f.channels != 2) return std::to_string(f.channels) + " channels (needs 1 or 2)";
  if (rate < kMinFrequency || rate > kMaxFrequency) return "sample rate " + std::to_string(rate);
  f.frequency = static_cast<int>(rate);
  if (tag == kImaAdpcm) {
    // A block is a header of 4 bytes a channel and groups of 4 bytes a channel after it.
    const int header = 4 * f.channels;
    if (f.blockAlign <= header || f.blockAlign % header != 0)
      return "IMA ADPCM block align " + std::to_string(f.blockAlign) + " (needs a multiple of " +
             std::to_string(header) + " above it)";
    f.samplesPerBlock = 1 + (f.blockAlign - header) / header * 8;
    if (le16(fmt, 0) == kImaAdpcm && fmt.size() >= 20 && le16(fmt, 16) >= 2 && le16(fmt, 18) != f.samplesPerBlock)
      return "IMA ADPCM of " + std::to_string(le16(fmt, 18)) + " samples a block (block align " +
             std::to_string(f.blockAlign) + " holds " + std::to_string(f.samplesPerBlock) + ")";
    // The byte rate of a block format is only a hint, rounded differently by every writer.
    return {};
  }
  if (f.blockAlign != f.channels * f.bits / 8) return "block align " + std::to_string(f.blockAlign);
  if (byteRate != rate * static_cast<std::uint32_t>(f.blockAlign)) return "byte rate " + std::to_string(byteRate);
  return {};
}

}  // namespace

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency)
    : name_(std::move(name)),
      frames_(frames),
      channels_(channels),
      frequency_(frequency),
      data_(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.f) {}

AudioClip::~AudioClip() { AudioDevice::forgetBuffer(*this); }

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view b, const std::string& name, std::string& why) {
  auto fail = [&why](std::string reason) {
    why = std::move(reason);
    return std::shared_ptr<AudioClip>();
  };
  if (b.size() < 12) return fail("shorter than a RIFF header");
  if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return fail("not a RIFF WAVE file");
  const std::uint32_t riffSize = le32(b, 4);
  if (riffSize < 4 || riffSize > b.size() - 8)
    return fail("RIFF size " + std::to_string(riffSize) + " does not fit a file of " + std::to_string(b.size()) +
                " bytes");
  const std::size_t end = 8 + std::size_t(riffSize);
  std::string_view fmt, data, fact;
  bool haveFmt = false, haveData = false;
  for (std::size_t at = 12; at < end;) {
    if (end - at < 8) return fail("chunk header cut short at byte " + std::to_string(at));
    const std::string_view id = b.substr(at, 4);
    const std::uint32_t size = le32(b, at + 4);
    const std::size_t body = at + 8;
    if (size > end - body)
      return fail("chunk '" + std::string(id) + "' of " + std::to_string(size) + " bytes runs past the end");
    if (id == "fmt ") {
      if (haveFmt) return fail("two fmt chunks");
      fmt = b.substr(body, size);
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt) return fail("data chunk before the fmt chunk");
      if (haveData) return fail("two data chunks");
      data = b.substr(body, size);
      haveData = true;
    } else if (id == "fact") {
      fact = b.substr(body, size);
    }
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!haveFmt) return fail("no fmt chunk");
  if (!haveData) return fail("no data chunk");
  Format f;
  if (std::string bad = readFormat(fmt, f); !bad.empty()) return fail(std::move(bad));
  if (data.empty()) return fail("no samples");
  if (f.tag == kImaAdpcm) {
    std::size_t frames = 0;
    if (std::string bad = imaLength(data, fact, f, frames); !bad.empty()) return fail(std::move(bad));
    if (frames > static_cast<std::size_t>(std::numeric_limits<int>::max() / f.channels))
      return fail("too many samples");
    std::shared_ptr<AudioClip> clip(new AudioClip(name, static_cast<int>(frames), f.channels, f.frequency));
    if (std::string bad = decodeImaAdpcm(data, f, frames, clip->data_.data()); !bad.empty())
      return fail(std::move(bad));
    return clip;
  }
  if (data.size() % static_cast<std::size_t>(f.blockAlign) != 0)
    return fail("data of " + std::to_string(data.size()) + " bytes is not a whole number of frames");
  const std::size_t frames = data.size() / static_cast<std::size_t>(f.blockAlign);
  if (frames > static_cast<std::size_t>(std::numeric_limits<int>::max() / f.channels)) return fail("too many samples");

  std::shared_ptr<AudioClip> clip(new AudioClip(name, static_cast<int>(frames), f.channels, f.frequency));
  const std::size_t count = frames * static_cast<std::size_t>(f.channels);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t i = 0; i < count; ++i) {
    float v;
    if (f.bits == 8) {
      v = static_cast<float>(int(p[i]) - 128) / 128.f;
    } else if (f.bits == 16) {
      v = static_cast<float>(static_cast<std::int16_t>(le16(data, i * 2))) / 32768.f;
    } else {
      const std::uint32_t u = le32(data, i * 4);
      std::memcpy(&v, &u, sizeof v);
      if (!std::isfinite(v)) return fail("sample " + std::to_string(i) + " is not a finite number");
    }
    clip->data_[i] = v;
  }
  return clip;
}

bool AudioClip::ReadWavLayout(std::istream& in, std::uint64_t size, WavLayout& out, std::string& why) {
  auto fail = [&why](std::string reason) {
    why = std::move(reason);
    return false;
  };
  auto readAt = [&in](std::uint64_t at, std::string& buf, std::size_t n) {
    buf.assign(n, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(buf.data(), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
  };
  std::string b;
  if (size < 12 || !readAt(0, b, 12)) return fail("shorter than a RIFF header");
  if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return fail("not a RIFF WAVE file");
  const std::uint32_t riffSize = le32(b, 4);
  if (riffSize < 4 || riffSize > size - 8)
    return fail("RIFF size " + std::to_string(riffSize) + " does not fit a file of " + std::to_string(size) +
                " bytes");
  const std::uint64_t end = 8 + std::uint64_t(riffSize);
  std::string fmt;
  std::uint64_t dataAt = 0, dataSize = 0;
  bool haveFmt = false, haveData = false;
  for (std::uint64_t at = 12; at < end;) {
    if (end - at < 8 || !readAt(at, b, 8)) return fail("chunk header cut short at byte " + std::to_string(at));
    const std::string id = b.substr(0, 4);
    const std::uint32_t chunk = le32(b, 4);
    const std::uint64_t body = at + 8;
    if (chunk > end - body)
      return fail("chunk '" + id + "' of " + std::to_string(chunk) + " bytes runs past the end");
    if (id == "fmt ") {
      if (haveFmt) return fail("two fmt chunks");
      // A format is a few dozen bytes; only its first part is ever read.
      if (!readAt(body, fmt, std::min<std::size_t>(chunk, 4096))) return fail("cannot read the fmt chunk");
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt) return fail("data chunk before the fmt chunk");
      if (haveData) return fail("two data chunks");
      dataAt = body;
      dataSize = chunk;
      haveData = true;
    }
    at = body + chunk + (chunk & 1);  // chunks are padded to an even length
  }
  if (!haveFmt) return fail("no fmt chunk");
  if (!haveData) return fail("no data chunk");
  Format f;
  if (std::string bad = readFormat(fmt, f); !bad.empty()) return fail(std::move(bad));
  // Streamed files are read a frame at a time, which a block format does not allow.
  if (f.tag == kImaAdpcm) return fail("IMA ADPCM (needs PCM or float)");
  if (dataSize == 0) return fail("no samples");
  if (dataSize % static_cast<std::uint64_t>(f.blockAlign) != 0)
    return fail("data of " + std::to_string(dataSize) + " bytes is not a whole number of frames");
  const std::uint64_t frames = dataSize / static_cast<std::uint64_t>(f.blockAlign);
  if (frames > static_cast<std::uint64_t>(std::numeric_limits<int>::max() / f.channels)) return fail("too many samples");
  out = WavLayout{f.channels, f.frequency, f.bits, f.blockAlign, dataAt, frames};
  in.clear();
  return true;
}

float AudioClip::DecodeWavValue(const WavLayout& layout, const unsigned char* p) {
  if (layout.bits == 8) return static_cast<float>(int(p[0]) - 128) / 128.f;
  if (layout.bits == 16) return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8))) / 32768.f;
  const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file) {
  std::string bytes, why;
  std::shared_ptr<AudioClip> clip;
  if (readFile(file, FileKind::Clip, bytes, why)) {
    clip = FromWav(bytes, file.filename().string(), why);
  } else if (why.rfind(file.string() + ": ", 0) == 0) {
    why.erase(0, file.string().size() + 2);  // the line names the file once
  }
  if (!clip) log().error("Error loading file: " + file.string() + ": " + why);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::string why;
  const std::filesystem::path folder = assetFolder("sounds");
  std::filesystem::path file = assetPath(folder, path, why);
  const bool refused = file.empty();
  if (refused) file = folder / path;  // only a key for the cache, so the refusal is logged once
  auto& c = cache();
  if (auto it = c.find(file.string()); it != c.end()) return it->second;
  if (refused) log().error("sound " + jsonExcerpt(Json(path)) + " " + why);
  std::shared_ptr<AudioClip> clip = refused ? nullptr : LoadFile(file);
  if (clip) clip->name_ = path;
  c[file.string()] = clip;  // a failure is kept too, so it is reported once
  return clip;
}

void AudioClip::ClearCache() { cache().clear(); }

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples < 1 || (channels != 1 && channels != 2) || frequency < kMinFrequency || frequency > kMaxFrequency ||
      lengthSamples > std::numeric_limits<int>::max() / channels) {
    log().error("AudioClip '" + name + "': cannot make " + std::to_string(lengthSamples) + " samples of " +
                std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz");
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(name, lengthSamples, channels, frequency));
}

namespace {
// A NaN or an infinity would poison the mix: they become 0. Copied first, then cleaned in place
// in blocks of a fixed length, a loop the compiler turns into vector blends; built twice where
// it can, with wider vectors for processors that have them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void copyClean(const float* in, float* out, std::size_t n) {
  auto clean = [](float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u ? v : 0.f;
  };
  std::copy_n(in, n, out);
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    float* b = out + i;
    for (std::size_t j = 0; j < kBlock; ++j) b[j] = clean(b[j]);
  }
  for (; i < n; ++i) out[i] = clean(out[i]);
}
}  // namespace

bool AudioClip::SetData(const float* data, int count, int offsetSamples) {
  const long long start = static_cast<long long>(offsetSamples) * channels_;
  if (!data || count < 0 || offsetSamples < 0 || start + count > static_cast<long long>(data_.size())) {
    log().error("AudioClip '" + name_ + "': SetData of " + std::to_string(count) + " values at frame " +
                std::to_string(offsetSamples) + " does not fit " + std::to_string(frames_) + " frames");
    return false;
  }
  copyClean(data, data_.data() + start, static_cast<std::size_t>(count));
  dirty_ = true;
  ++revision_;
  return true;
}

bool AudioClip::GetData(float* out, int count, int offsetSamples) const {
  const long long start = static_cast<long long>(offsetSamples) * channels_;
  if (!out || count < 0 || offsetSamples < 0 || start + count > static_cast<long long>(data_.size())) {
    log().error("AudioClip '" + name_ + "': GetData of " + std::to_string(count) + " values at frame " +
                std::to_string(offsetSamples) + " does not fit " + std::to_string(frames_) + " frames");
    return false;
  }
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), count, out);
  return true;
}

void AudioClip::Destroy() {
  if (destroyed_) return;
  AudioDevice::forgetBuffer(*this);
  destroyed_ = true;
  frames_ = 0;
  data_.clear();
  data_.shrink_to_fit();
  // Drop it from the cache so the next Load reads the file again; the cache may hold the last
  // reference, so it is released only after the last use of this object.
  std::shared_ptr<AudioClip> last;
  auto& c = cache();
  for (auto it = c.begin(); it != c.end(); ++it)
    if (it->second.get() == this) {
      last = std::move(it->second);
      c.erase(it);
      break;
    }
}

}  // namespace eng
