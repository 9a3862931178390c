// IMA ADPCM sounds, as the browser build packs them: the reader on blocks written by hand and on
// damaged files, and the packing script's files read back by the engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavWriter.h"
#include "platform/core/Log.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Writes `v` least significant byte first, whatever the byte order of the machine, over bytes that
// `b` must already have: nothing here grows the string.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Where the fields of adpcmWav's file lie.
constexpr std::size_t kAlignAt = 32, kBitsAt = 34, kPerBlockAt = 38, kFactAt = 48, kDataSizeAt = 56, kDataAt = 60;

/// An IMA ADPCM WAV (fmt with its samples-per-block field, a fact chunk unless `frames` is 0)
/// around `data`, written by hand so the reader is checked against the format.
std::string adpcmWav(int channels, int align, std::uint32_t frames, const std::string& data) {
  // The whole 60-byte header is laid out as zeros first, so that each field can be put at its
  // fixed offset; the data is joined on at the end.
  std::string b(kDataAt, '\0');
  std::memcpy(b.data(), "RIFF", 4);
  // A RIFF size leaves out the 8 bytes of its own tag and size field: 8 bytes of data give 60 - 8
  // + 8 = 60.
  put32(b, 4, static_cast<std::uint32_t>(kDataAt - 8 + data.size()));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  // Twenty bytes of fmt: the usual 16, two for the size of the extension and two for the extension
  // itself. They fill offsets 20 to 39, which puts the next chunk at 40.
  put32(b, 16, 20);
  put16(b, 20, 0x11);
  put16(b, 22, static_cast<std::uint16_t>(channels));
  put32(b, 24, 44100);
  put32(b, 28, 22000);
  put16(b, kAlignAt, static_cast<std::uint16_t>(align));
  put16(b, kBitsAt, 4);
  put16(b, 36, 2);
  // The header holds one sample for each channel, and each further 4 bytes a channel hold eight
  // codes. Mono with align 8 gives 1 + 4 / 4 * 8 = 9, and stereo with align 16 gives 1 + 8 / 8 * 8
  // = 9 too.
  put16(b, kPerBlockAt, static_cast<std::uint16_t>(1 + (align - 4 * channels) / (4 * channels) * 8));
  // Without a frame count the chunk keeps its place and size under another tag, so the offsets
  // after it hold in both kinds of file.
  std::memcpy(b.data() + 40, frames ? "fact" : "junk", 4);
  put32(b, 44, 4);
  put32(b, kFactAt, frames);
  std::memcpy(b.data() + 52, "data", 4);
  put32(b, kDataSizeAt, static_cast<std::uint32_t>(data.size()));
  return b + data;
}

/// A block header: the first sample and the step index.
std::string header(int predictor, int index) {
  std::string h(4, '\0');
  // Going through int16_t keeps the two's complement bits of a negative sample: -5 becomes 0xFFFB
  // and is stored as FB FF.
  put16(h, 0, static_cast<std::uint16_t>(static_cast<std::int16_t>(predictor)));
  h[2] = static_cast<char>(index);
  return h;
}

// Dividing a 16-bit value by 32768 is exact in a float, so the tests can compare decoded sounds
// with == and need no tolerance.
std::vector<float> scaled(std::initializer_list<int> v) {
  std::vector<float> out;
  for (int x : v) out.push_back(static_cast<float>(x) / 32768.f);
  return out;
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `got` needs at least as many values as `want`, whose length sets the loop. The floor under the
// noise keeps the division finite when both sounds are identical.
double snrDb(const std::vector<float>& want, const std::vector<float>& got) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    signal += double(want[i]) * want[i];
    noise += double(want[i] - got[i]) * (want[i] - got[i]);
  }
  return 10 * std::log10(signal / std::max(noise, 1e-12));
}

class AdpcmTest : public ::testing::Test {
 protected:
  // The log and the clip cache outlive a single test, so both are emptied here; otherwise lines or
  // clips of an earlier test could show up in the checks of the next.
  void SetUp() override {
    log().clear();
    AudioClip::ClearCache();
    // The test's name and the process id together keep tests that run at the same time out of each
    // other's folder.
    dir = fs::temp_directory_path() /
          ("mimicat-adpcm-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// Runs the packing script with `args`; its exit status.
  int script(const std::string& args) const {
    // The script's error output goes to a file that each run overwrites; the assertions print it
    // when a run fails.
    const std::string cmd = std::string(MIMICAT_PYTHON) + " " + MIMICAT_STAGE_ASSETS + " " + args + " 2>" +
                            (dir / "script.err").string();
    const int status = std::system(cmd.c_str());
    // A script ended by a signal has no exit status and gives -1, which a check for 0 and a check
    // for failure both treat as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
};

// The blocks' codes, low nibble first: 7 7 15 0 0 0 0 0 from (1000, index 0), then a second
// block of its header alone; and stereo, 4 bytes of the left codes then 4 of the right.
TEST_F(AdpcmTest, DecodesBlocksAsTheFormatDefines) {
  struct Case {
    const char* name;
    std::string bytes;
    int channels;
    std::vector<float> expect;
  };
  // The length is given because the codes contain zero bytes, at the first of which a plain
  // literal would end. Traced from 1000 with step 7, code 7 adds 0 + 1 + 3 + 7 = 11 and moves the
  // index to 8; with step 16 it adds 2 + 4 + 8 + 16 = 30, giving 1041; at index 16, step 34, code
  // 15 takes away 63, giving 978.
  const std::string mono = header(1000, 0) + std::string("\x77\x0F\x00\x00", 4) + header(-5, 0);
  // In the clamped case the step is 32767, so a code of 7 moves by 61436: 32760 is held at 32767,
  // then 32767 - 61436 = -28669, and the next move down is held at -32768. In the stereo case the
  // right channel's code 8 is a minus sign with no size, and at step 7 it leaves -100 as it is.
  const std::vector<Case> cases = {
      {"steps and a short last block", adpcmWav(1, 8, 0, mono), 1,
       scaled({1000, 1011, 1041, 978, 987, 995, 1002, 1008, 1014, -5})},
      {"the fact chunk ends the sound inside a block", adpcmWav(1, 8, 4, mono), 1,
       scaled({1000, 1011, 1041, 978})},
      {"clamped at both ends", adpcmWav(1, 8, 4, header(32760, 88) + std::string("\xF7\x0F\x00\x00", 4)), 1,
       scaled({32760, 32767, -28669, -32768})},
      {"stereo groups",
       adpcmWav(2, 16, 3, header(100, 0) + header(-100, 0) + std::string("\x07\x00\x00\x00\x08\x00\x00\x00", 8)), 2,
       scaled({100, -100, 111, -100, 113, -100})},
  };
  for (const Case& c : cases) {
    std::string why;
    auto clip = AudioClip::FromWav(c.bytes, "x.wav", why);
    ASSERT_TRUE(clip) << c.name << ": " << why;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    EXPECT_EQ(clip->frequency(), 44100) << c.name;
    EXPECT_EQ(clip->data(), c.expect) << c.name;
  }
  // The microphone's file is read a frame at a time, which blocks do not allow.
  std::istringstream in(cases[0].bytes);
  WavLayout layout;
  std::string why;
  EXPECT_FALSE(AudioClip::ReadWavLayout(in, cases[0].bytes.size(), layout, why));
  EXPECT_NE(why.find("IMA ADPCM"), std::string::npos) << why;
}

TEST_F(AdpcmTest, DamagedAdpcmIsRefusedWithOneLine) {
  // One whole block: the header's sample and eight codes make the 9 frames that the fact chunk
  // names. Each case spoils a fresh copy of it in one respect.
  const std::string good = adpcmWav(1, 8, 9, header(1000, 0) + std::string("\x77\x0F\x00\x00", 4));
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"cut-inside-a-header",
       [](std::string& b) {
         // Two bytes of data remain, less than a 4-byte block header. Both size fields are set to
         // match the shorter file, so that the block is what is wrong and not a chunk running past
         // the end.
         b.resize(b.size() - 6);
         put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         put32(b, kDataSizeAt, 2);
       },
       "ends inside a block"},
      {"fact-past-the-data", [](std::string& b) { put32(b, kFactAt, 10); }, "fact chunk names 10 frames"},
      {"block-align-not-whole-groups", [](std::string& b) { put16(b, kAlignAt, 6); }, "block align 6"},
      {"block-align-no-room", [](std::string& b) { put16(b, kAlignAt, 4); }, "block align 4"},
      {"samples-a-block-disagree", [](std::string& b) { put16(b, kPerBlockAt, 8); }, "8 samples a block"},
      {"step-index-past-the-table", [](std::string& b) { b[kDataAt + 2] = 89; }, "step index 89"},
      {"three-bits", [](std::string& b) { put16(b, kBitsAt, 3); }, "3 bits"},
      {"fact-of-no-frames", [](std::string& b) { put32(b, kFactAt, 0); }, "no samples"},
  };
  fs::create_directories(dir / "sounds");
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    std::string why;
    EXPECT_EQ(AudioClip::FromWav(bytes, "x.wav", why), nullptr) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    const fs::path file = dir / "sounds" / (std::string(c.name) + ".wav");
    std::ofstream(file, std::ios::binary) << bytes;
    // Cleared after the direct FromWav call, so that the single line counted below can only come
    // from LoadFile.
    log().clear();
    EXPECT_EQ(AudioClip::LoadFile(file), nullptr) << c.name;
    ASSERT_EQ(log().lines().size(), 1u) << c.name;
    const std::string line = log().lines()[0].text;
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(line.rfind("Error loading file: " + file.string() + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  }
}

// The packing script's encoder, read back by the engine: the length exact, the sound close.
TEST_F(AdpcmTest, EncodedSoundsDecodeCloseToTheOriginal) {
  const auto sine = [](int n) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[i] = 0.5f * std::sin(6.2831853f * 440.f * static_cast<float>(i) / 44100.f);
    return s;
  };
  const auto chirpStereo = [](int n) {  // left 100 Hz rising to 8 kHz, right a quiet 1 kHz
    std::vector<float> s(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t = i / 44100.0, len = n / 44100.0;
      // The phase is the integral of the frequency 100 + 7900 * t / len, hence the half in the
      // factor of t * t; the pitch is 100 Hz at t = 0 and 8000 Hz at t = len.
      s[2 * i] = static_cast<float>(0.7 * std::sin(6.283185307 * (100 * t + (7900 / (2 * len)) * t * t)));
      s[2 * i + 1] = static_cast<float>(0.05 * std::sin(6.283185307 * 1000 * t));
    }
    return s;
  };
  struct Case {
    const char* name;
    int channels;
    std::vector<float> samples;  // empty: read `name` from the game's sounds
    double minSnr;
  };
  const std::vector<Case> cases = {
      {"sine.wav", 1, sine(20000), 35},
      {"one-block-and-one-frame.wav", 1, sine(2042), 30},
      {"chirp.wav", 2, chirpStereo(30001), 20},
      {"meow.wav", 1, {}, 25},
  };
  for (const Case& c : cases) {
    fs::path pcm = dir / c.name;
    if (c.samples.empty()) {
      pcm = fs::path(MIMICAT_ASSET_DIR) / "sounds" / c.name;
    } else {
      WavWriter w(44100, c.channels);
      // The count is of single values, not frames: the stereo chirp of 30001 frames passes 60002.
      w.appendFloats(c.samples.data(), c.samples.size());
      std::string error;
      ASSERT_TRUE(w.write(pcm.string(), error)) << error;
    }
    const fs::path packed = dir / ("packed-" + std::string(c.name));
    ASSERT_EQ(script("--encode " + pcm.string() + " " + packed.string()), 0) << readAll(dir / "script.err");
    std::string why;
    auto want = AudioClip::FromWav(readAll(pcm), "pcm", why);
    ASSERT_TRUE(want) << why;
    const std::string bytes = readAll(packed);
    auto got = AudioClip::FromWav(bytes, "adpcm", why);
    ASSERT_TRUE(got) << c.name << ": " << why;
    EXPECT_EQ(got->samples(), want->samples()) << c.name;
    EXPECT_EQ(got->channels(), c.channels) << c.name;
    // Four-bit codes in place of 16-bit samples come to 25 percent; the rest of the 27 is room for
    // the headers.
    EXPECT_LT(bytes.size(), fs::file_size(pcm) * 27 / 100) << c.name;
    EXPECT_GT(snrDb(want->data(), got->data()), c.minSnr) << c.name;
  }
}

// The staging copy holds what the game reads and nothing else, also after an asset goes away.
TEST_F(AdpcmTest, StagedAssetsMirrorTheGamesFiles) {
  const fs::path assets = dir / "assets", stage = dir / "stage";
  for (const char* d : {"sounds/recipes", "demo", "scenes"}) fs::create_directories(assets / d);
  WavWriter w(44100, 1);
  w.append(std::vector<std::int16_t>(3000, 1000));
  std::string error;
  ASSERT_TRUE(w.write((assets / "sounds" / "a.wav").string(), error)) << error;
  std::ofstream(assets / "sounds" / "recipes" / "a.json") << "{}";
  std::ofstream(assets / "demo" / "talk.wav") << "x";
  std::ofstream(assets / "scenes" / "S.json") << "{\"objects\": []}";
  std::ofstream(assets / "scenes" / "Old.json") << "{}";
  // The same arguments serve both runs, so the second works on the stage folder that the first one
  // filled.
  const std::string args = assets.string() + " " + stage.string() + " --jobs 2 --stamp " + (dir / "stamp").string();
  ASSERT_EQ(script(args), 0) << readAll(dir / "script.err");
  EXPECT_TRUE(fs::exists(dir / "stamp"));
  EXPECT_EQ(readAll(stage / "scenes" / "S.json"), "{\"objects\": []}");
  EXPECT_FALSE(fs::exists(stage / "demo"));
  EXPECT_FALSE(fs::exists(stage / "sounds" / "recipes"));
  std::string why;
  auto clip = AudioClip::FromWav(readAll(stage / "sounds" / "a.wav"), "a.wav", why);
  ASSERT_TRUE(clip) << why;
  EXPECT_EQ(clip->samples(), 3000);
  // As 16-bit samples the 3000 frames would take 6000 bytes, and as 4-bit codes about 1500, so
  // this bound tells a packed sound from a plain copy.
  EXPECT_LT(fs::file_size(stage / "sounds" / "a.wav"), 2000u);

  // Only the source file goes; the next run has to leave the stage without it while keeping its
  // neighbour.
  fs::remove(assets / "scenes" / "Old.json");
  ASSERT_EQ(script(args), 0) << readAll(dir / "script.err");
  EXPECT_FALSE(fs::exists(stage / "scenes" / "Old.json"));
  EXPECT_TRUE(fs::exists(stage / "scenes" / "S.json"));
  EXPECT_NE(script(dir.string() + "/no-such-folder " + stage.string()), 0);
}

}  // namespace
