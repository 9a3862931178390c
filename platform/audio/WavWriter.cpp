// WAV output: a 44-byte PCM header and little-endian samples.
#include "platform/audio/WavWriter.h"

#include <fstream>
#include <limits>

namespace eng {

namespace {
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::string WavWriter::bytes() const {
  const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  const auto blockAlign = static_cast<std::uint16_t>(channels_ * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint16_t>(channels_));
  put32(out, static_cast<std::uint32_t>(rate_));
  put32(out, static_cast<std::uint32_t>(rate_) * blockAlign);
  put16(out, blockAlign);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (std::int16_t s : samples_) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool WavWriter::write(const std::string& path, std::string& error) const {
  if (samples_.size() * 2 > std::numeric_limits<std::uint32_t>::max() - 36) {
    error = "'" + path + "': too much sound for one WAV file";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    const std::string b = bytes();
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    out.close();
  }
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace eng
