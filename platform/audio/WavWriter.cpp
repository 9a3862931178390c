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

/// The 44-byte header of a 16-bit PCM file of `dataBytes` sample bytes.
std::string header(int rate, int channels, std::uint32_t dataBytes) {
  const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
  std::string out;
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header contributes 36.
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  // Bytes per second: 44100 Hz stereo gives 44100 * 4 = 176400.
  put32(out, static_cast<std::uint32_t>(rate) * blockAlign);
  put16(out, blockAlign);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  return out;
}

// The largest data size for which `36 + dataBytes` still fits the header's 32-bit field.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36;
}  // namespace

// Relies on the samples fitting the 32-bit size; write() checks that before calling.
std::string WavWriter::bytes() const {
  const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  std::string out = header(rate_, channels_, dataBytes);
  out.reserve(44 + dataBytes);
  for (std::int16_t s : samples_) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool WavWriter::write(const std::string& path, std::string& error) const {
  if (samples_.size() * 2 > kMaxDataBytes) {
    error = "'" + path + "': too much sound for one WAV file";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    const std::string b = bytes();
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    // Closing flushes the buffered bytes, so the test below also catches a failure that shows up
    // only then.
    out.close();
  }
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

WavFileWriter::WavFileWriter(std::filesystem::path path, int rate, int channels)
    : path_(std::move(path)), rate_(rate), channels_(channels) {
  file_ = std::fopen(path_.string().c_str(), "wb");
  const std::string h = header(rate_, channels_, 0);
  // A failure is only remembered here. append() tests the flag before it touches `file_`, so a
  // null handle is never written to.
  if (!file_ || std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
}

WavFileWriter::~WavFileWriter() {
  std::string ignored;
  if (!finished_) finish(ignored);
}

void WavFileWriter::append(const std::int16_t* samples, std::size_t count) {
  if (failed_ || tooLong_ || finished_ || count == 0) return;
  // Tested before anything is written, so a batch is never split at the limit. Once set, the flag
  // makes later appends do nothing and finish() delete the file.
  if ((samples_ + count) * 2 > kMaxDataBytes) {
    tooLong_ = true;
    return;
  }
  scratch_.resize(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    scratch_[2 * i] = static_cast<unsigned char>(v & 0xFF);
    scratch_[2 * i + 1] = static_cast<unsigned char>(v >> 8);
  }
  if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size()) failed_ = true;
  samples_ += count;
}

// Runs its work once; a later call, such as one after an explicit finish, repeats the result but
// leaves `error` untouched.
bool WavFileWriter::finish(std::string& error) {
  if (finished_) return !failed_ && !tooLong_;
  finished_ = true;
  if (file_ && !failed_ && !tooLong_) {
    // The header has a fixed length, so rewriting it at offset 0 replaces the zero sizes without
    // touching the samples.
    const std::string h = header(rate_, channels_, static_cast<std::uint32_t>(samples_ * 2));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size())
      failed_ = true;
  }
  // The handle is closed on failure as well, and a failed close counts as a failed write because
  // buffered samples may be lost. It also comes before the removal below, since some platforms
  // refuse to delete an open file.
  if (file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (tooLong_) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    error = "'" + path_.string() + "': too much sound for one WAV file";
    return false;
  }
  if (failed_) {
    error = "cannot write '" + path_.string() + "'";
    return false;
  }
  return true;
}

}  // namespace eng
