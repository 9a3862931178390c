// Videos: the WebM encoder read back with FFmpeg's tools, which game frames the video frames
// show, and a take of a headless engine with no sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/audio/AudioDevice.h"
#include "platform/backend/Backend.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"
#include "platform/standard/Standard.h"
#include "platform/video/VideoRecorder.h"
#include "platform/video/VideoTake.h"
#include "platform/video/WebmEncoder.h"
#include "tests/platform/FrameImage.h"
#include "tests/platform/VideoProbe.h"

namespace fs = std::filesystem;
using testsupport::probeVideo;

namespace {

constexpr double kPi = 3.14159265358979323846;

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("mimicat-video-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed may have left a directory behind, and process ids are reused.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the bytes and returns the path. The stream is a temporary, so it is flushed and closed
  // at the end of its statement, before another program is asked to read the file.
  std::string save(const std::string& name, const std::string& bytes) const {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  fs::path dir;
};

/// Encodes `pictures` video frames of `f`, picture k filled by `fill(k)`, with `sound` handed
/// over from a thread of its own in sound-card-sized pieces; the finished encoder.
template <class Fill>
void encode(eng::WebmEncoder& enc, long pictures, const Fill& fill, const std::vector<float>& sound) {
  // Sound goes in from this thread while pictures go in from the caller's, so the encoder is used
  // from two threads at once. Samples are interleaved stereo and addSound counts pairs: 2500
  // floats go over as 512, 512 and 226 pairs.
  std::thread card([&] {
    for (std::size_t at = 0; at < sound.size(); at += 2 * 512)
      enc.addSound(sound.data() + at, std::min<std::size_t>(512, (sound.size() - at) / 2));
  });
  for (long k = 0; k < pictures; ++k) {
    // The buffer comes from the encoder, already sized for a picture, and is moved back to it once
    // filled.
    auto b = enc.buffer();
    std::fill(b.begin(), b.end(), fill(k));
    enc.addPicture(std::move(b));
  }
  // Joined before finish, so that no sound arrives after the end has been declared. The thread
  // also refers to this function's arguments and must not outlive them.
  card.join();
  enc.finish();
  // Blocks until the encoder has ended, so callers can look at done, error and takeFile straight
  // away.
  enc.wait();
}

// A 440 Hz sine at half volume, the same in both channels. The pair count is rounded down before
// it is doubled, which keeps the number of floats even.
std::vector<float> tone(double seconds, int rate) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate) * 2);
  for (std::size_t i = 0; i < s.size() / 2; ++i)
    s[2 * i] = s[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * kPi * 440 * static_cast<double>(i) / rate));
  return s;
}

/// The best normalised correlation of `b` with `a` over lags up to `maxLag` samples.
double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t to,
                       long maxLag) {
  // The lowest value a normalised correlation can have. It is also the answer when no lag gives a
  // usable overlap.
  double best = -1;
  // Encoding and decoding can shift the sound by some samples, so the two are compared at many
  // offsets and the best match counts.
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = from; i < to; ++i) {
      const long j = static_cast<long>(i) + lag;
      // A pair without a partner in b is left out of all three sums, so the result is normalised
      // over the overlap alone.
      if (j < 0 || j >= static_cast<long>(b.size())) continue;
      xy += a[i] * b[static_cast<std::size_t>(j)];
      xx += a[i] * a[i];
      yy += b[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
    }
    // Silence on either side would make the divisor zero, so such a lag is passed over.
    if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
  }
  return best;
}

}  // namespace

TEST_F(VideoTest, PicturesAndSoundBecomeAWebmThatPlayersRead) {
  eng::WebmFormat f;
  f.width = 65;  // odd sizes lose a column and a row
  f.height = 49;
  const int rate = f.sampleRate;
  // 1.5 s matches the 45 pictures below at 30 a second.
  const std::vector<float> sound = tone(1.5, rate);
  eng::WebmEncoder enc(f);
  // Half a second each of red, green and blue.
  encode(enc, 45, [](long k) { return k < 15 ? 0xFFE02020u : k < 30 ? 0xFF20E020u : 0xFF2020E0u; }, sound);
  ASSERT_TRUE(enc.done());
  ASSERT_EQ(enc.error(), "");
  const std::string path = save("clip.webm", enc.takeFile());

  const auto v = probeVideo(path);
  ASSERT_TRUE(v.readable) << "ffprobe is needed (a test package)";
  EXPECT_EQ(v.videoCodec, "vp9");
  EXPECT_EQ(v.audioCodec, "opus");
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.height, 48);
  EXPECT_EQ(v.frames, 45);
  EXPECT_NEAR(v.duration, 1.5, 1.0 / 30);
  EXPECT_EQ(v.audioChannels, 2);

  // Pictures 5, 20 and 40 lie well inside the runs 0 to 14, 15 to 29 and 30 to 44, away from the
  // colour changes.
  for (const auto& [index, r, g, b] : {std::tuple{5, 0xE0, 0x20, 0x20}, {20, 0x20, 0xE0, 0x20}, {40, 0x20, 0x20, 0xE0}}) {
    const auto px = testsupport::videoPicture(path, index);
    ASSERT_EQ(px.size(), 64u * 48u * 3u) << "picture " << index;
    // Dividing by 3 and multiplying again lands on the first byte of a pixel: 9216 bytes give
    // 4608, the red byte of pixel 1536. The margin of 12 allows for lossy coding and colour
    // conversion.
    EXPECT_NEAR(px[px.size() / 2 / 3 * 3 + 0], r, 12) << "picture " << index;
    EXPECT_NEAR(px[px.size() / 2 / 3 * 3 + 1], g, 12) << "picture " << index;
    EXPECT_NEAR(px[px.size() / 2 / 3 * 3 + 2], b, 12) << "picture " << index;
  }
  const auto heard = testsupport::videoSound(path, rate);
  std::vector<float> mono(sound.size() / 2);
  // Both channels of the tone are equal, so the left one is enough to compare with the single
  // channel read back.
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = sound[2 * i];
  ASSERT_GT(heard.size(), mono.size() * 9 / 10);
  // The first and last 2000 samples are left out, as a codec is least exact at the ends of a
  // sound. With lags of up to 600 the earliest sample looked up is 1400, so the start is not
  // overrun.
  EXPECT_GT(bestCorrelation(mono, heard, 2000, mono.size() - 2000, 600), 0.95);
}

TEST_F(VideoTest, TheSameInputMakesTheSameFile) {
  std::string files[2];
  for (auto& file : files) {
    eng::WebmFormat f;
    f.width = 96;
    f.height = 64;
    eng::WebmEncoder enc(f);
    // Every picture has its own colour. At the last, k = 19, the channels are 190, 209 and 228;
    // none passes 255, so nothing carries into the next channel or the alpha. How the sound
    // thread's pieces fall between the pictures may differ from run to run and must not change the
    // file.
    encode(enc, 20, [](long k) { return 0xFF000000u | static_cast<std::uint32_t>(k * 0x0A0B0C); }, tone(0.7, f.sampleRate));
    file = enc.takeFile();
  }
  // Two empty results would be equal as well, so that is ruled out first.
  ASSERT_FALSE(files[0].empty());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
  EXPECT_TRUE(files[0] == files[1]);
}

TEST_F(VideoTest, AnEncoderThatCannotBeHadIsAnErrorAndNoFile) {
  struct Case {
    const char* video;
    const char* audio;
    const char* says;
  };
  // The first two cases name codecs that don't exist, and the error must name them. mpeg4 is a
  // real video codec that WebM does not allow, so that case fails later, when the file is started.
  for (const Case& c : {Case{"no-such-encoder", "libopus", "no-such-encoder"}, Case{"libvpx-vp9", "no-such-sound", "no-such-sound"},
                        Case{"mpeg4", "libopus", "cannot start the file"}}) {
    SCOPED_TRACE(c.video + std::string(" ") + c.audio);
    eng::WebmFormat f;
    f.width = 32;
    f.height = 32;
    f.videoCodec = c.video;
    f.audioCodec = c.audio;
    eng::WebmEncoder enc(f);
    // More pictures than the queue holds: none waits for an encoder that is not there.
    encode(enc, static_cast<long>(eng::WebmEncoder::kQueued) * 2, [](long) { return 0xFF808080u; }, tone(0.2, f.sampleRate));
    // A failed encoder still counts as done; callers tell the difference by the error text and the
    // empty file.
    EXPECT_TRUE(enc.done());
    EXPECT_NE(enc.error().find(c.says), std::string::npos) << enc.error();
    EXPECT_EQ(enc.takeFile(), "");
  }
}

TEST(FrameSlotsTest, EachVideoFrameShowsTheGameFrameOnScreenThen) {
  struct Case {
    const char* name;
    std::vector<double> dts;  // repeated
    std::vector<long> due;    // video frames taken in each game frame, repeating
  };
  // At 20 a second a game frame lasts 50 ms, or one and a half video frames, so it takes 2 and 1
  // by turns. At 60 it lasts half a video frame, which gives 1 and 0. The uneven case has no short
  // pattern, so its list is empty and only its total is checked.
  for (const Case& c : {Case{"60 a second: every other frame", {1.0f / 60.0f}, {1, 0}},
                        Case{"30 a second: every frame", {1.0 / 30}, {1}},
                        Case{"20 a second: pictures shown again", {1.0 / 20}, {2, 1}},
                        Case{"uneven frames", {0.010, 0.030, 0.050}, {}}}) {
    SCOPED_TRACE(c.name);
    eng::FrameSlots slots(30);
    double t = 0;
    for (int i = 0; i < 600; ++i) {
      const double dt = c.dts[static_cast<std::size_t>(i) % c.dts.size()];
      const long n = slots.take(dt);
      // The pattern is compared for the first 12 frames; the whole run of 600 is judged by its
      // length alone.
      if (i < 12 && !c.due.empty()) {
        EXPECT_EQ(n, c.due[static_cast<std::size_t>(i) % c.due.size()]) << "frame " << i;
      }
      t += dt;
    }
    // However the frames fall, the video lasts as long as they did, to a frame.
    EXPECT_NEAR(static_cast<double>(slots.taken()) / 30, t, 1.0 / 30);
  }
}

TEST_F(VideoTest, ATakeWithoutASoundDeviceHasSilenceAsLongAsItsPictures) {
  // The silence is only tested if no device is open, so this must hold before anything else is set
  // up.
  ASSERT_EQ(eng::AudioDevice::current(), nullptr) << "a test left a sound device open";
  std::string error;
  // Declared before the engine and therefore destroyed after it: the drawing system and the
  // recorder inside the engine both refer to this device.
  auto device = eng::RenderDevice::createHeadless(120, 200, error);
  ASSERT_TRUE(device) << error;
  eng::Engine engine;
  eng::installStandardSystems(engine);
  auto& recorder = *engine.system<eng::VideoRecorder>();
  recorder.setRenderDevice(device.get());
  // Draws only the frames the take wants, as a headless run does.
  struct DrawWhenWanted : eng::System {
    eng::RenderDevice& device;
    eng::VideoRecorder& recorder;
    long drawn = 0;
    DrawWhenWanted(eng::RenderDevice& d, eng::VideoRecorder& r) : device(d), recorder(r) {}
    void render(eng::Engine& e) override {
      // Frames the take does not want are not drawn at all, and the counter shows how many were.
      if (!recorder.wantsPicture(e)) return;
      device.beginFrame({0.2f, 0.4f, 0.6f, 1});
      device.endFrame();
      ++drawn;
    }
  };
  auto& draw = engine.addSystem<DrawWhenWanted>(*device, recorder);
  engine.loadSceneFromText("S", R"({"objects": []})", "s");
  recorder.start();
  for (int f = 0; f < 36; ++f) {
    // Stop comes ahead of the last of the 36 frames. With a picture in every other frame from the
    // first on, frames 0, 2 and so on to 34 supply the 18 expected below.
    if (f == 35) recorder.stop();
    engine.frame(1.0f / 60);
  }
  EXPECT_EQ(draw.drawn, 18) << "a picture every other frame";
  // The limit on the frames makes a take that never finishes fail at the next assertion instead of
  // hanging the test.
  for (int f = 0; f < 5 && recorder.state() == eng::VideoRecorder::State::Finishing; ++f) engine.frame(1.0f / 60);
  ASSERT_EQ(recorder.state(), eng::VideoRecorder::State::Ready) << recorder.error();
  EXPECT_EQ(recorder.frames(), 18);
  // The test has not made the "kept" directory, and the name has no extension; the path expected
  // below shows that keep supplies both.
  const std::string kept = recorder.keep(dir / "kept", "take", error);
  ASSERT_EQ(kept, (dir / "kept" / "take.webm").string()) << error;
  const auto v = probeVideo(kept);
  EXPECT_EQ(v.frames, 18);
  EXPECT_EQ(v.audioCodec, "opus");
  EXPECT_NEAR(v.duration, 0.6, 1.0 / 30);
  // The sound is read back at 44100 samples a second, so the sample count divided by that rate is
  // its length in seconds.
  const auto heard = testsupport::videoSound(kept, 44100);
  EXPECT_NEAR(static_cast<double>(heard.size()) / 44100, 0.6, 1.0 / 30);
  EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](float s) { return std::abs(s) < 1e-3f; }));
  // The picture went in as the device drew it.
  const auto px = testsupport::videoPicture(kept, 9);
  ASSERT_EQ(px.size(), 120u * 200u * 3u);
  // 300 is a multiple of 3, so these are the red, green and blue bytes of pixel 100 in the top
  // row. One colour fills the picture, so the choice of pixel does not matter; the values expected
  // are 51, 102 and 153.
  EXPECT_NEAR(px[300], 0.2 * 255, 6);
  EXPECT_NEAR(px[301], 0.4 * 255, 6);
  EXPECT_NEAR(px[302], 0.6 * 255, 6);
}

TEST_F(VideoTest, ReadPixelsGivesThePictureAScreenshotSaves) {
  std::string error;
  auto device = eng::RenderDevice::createHeadless(40, 30, error);
  ASSERT_TRUE(device) << error;
  device->beginFrame({0.1f, 0.2f, 0.3f, 1});
  // Half transparent, so the comparison covers blended pixels as well as the plain background.
  device->fillRect({5, 5, 10, 8}, {1, 0.5f, 0, 0.5f});
  device->endFrame();
  std::vector<std::uint32_t> argb(40 * 30);
  ASSERT_TRUE(device->readPixels(argb.data(), error)) << error;
  testsupport::FrameImage shot;
  ASSERT_TRUE(shot.load(*device, (dir / "shot.png").string(), error)) << error;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const auto p = shot.at(x, y);
      // The image gives red, green, blue, alpha as separate bytes, while readPixels packs them
      // with alpha on top, then red, green and blue.
      const std::uint32_t want = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                                 static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]);
      ASSERT_EQ(argb[static_cast<std::size_t>(y * 40 + x)], want) << x << "," << y;
    }
}

TEST_F(VideoTest, AWindowsTakeHasThePictureItShowed) {
  // A window with nothing to show it on: SDL draws it offscreen, and reads it back as ever.
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Its software renderer, which loads no GL driver.
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
#if defined(__SANITIZE_ADDRESS__)
  // What the video driver loads keeps state of its own, in libraries SDL unloads before the leak
  // check can name them (the headless take above is checked for leaks of ours).
  __lsan::ScopedDisabler theDriversOwn;
#endif
  std::string error;
  // SDL reads both variables when it starts its video and renderer, so they have to be set before
  // this call.
  auto window = eng::Backend::openWindow("video test", 90, 160, error);
  if (!window) GTEST_SKIP() << "no window here: " << error;
  // The window owns the device, so it is declared ahead of the engine, whose systems use the
  // device until they are destroyed.
  eng::RenderDevice* device = &window->device();
  eng::Engine engine;
  eng::installStandardSystems(engine);
  auto& recorder = *engine.system<eng::VideoRecorder>();
  recorder.setRenderDevice(device);
  // A window draws every frame.
  struct DrawEveryFrame : eng::System {
    eng::RenderDevice& device;
    explicit DrawEveryFrame(eng::RenderDevice& d) : device(d) {}
    void render(eng::Engine& e) override {
      // The colour changes halfway. With a picture from every other frame, picture 2 falls in the
      // red half and picture 8 in the blue one, both clear of the change.
      const float red = e.clock().frameCount < 10 ? 0.9f : 0.1f;
      device.beginFrame({red, 0.5f, 1 - red, 1});
      device.endFrame();
    }
  };
  engine.addSystem<DrawEveryFrame>(*device);
  engine.loadSceneFromText("S", R"({"objects": []})", "s");
  recorder.start();
  for (int f = 0; f < 20; ++f) {
    if (f == 19) recorder.stop();
    engine.frame(1.0f / 60);
  }
  for (int f = 0; f < 200 && recorder.state() == eng::VideoRecorder::State::Finishing; ++f) {
    engine.frame(1.0f / 60);
    // Frames here take almost no real time, so the pause gives the encoder up to about a second to
    // finish its work.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(recorder.state(), eng::VideoRecorder::State::Ready) << recorder.error();
  const std::string kept = recorder.keep(dir, "window", error);
  ASSERT_FALSE(kept.empty()) << error;
  // 20 frames at 60 a second fill 10 video frames at 30, although the window drew all 20.
  EXPECT_EQ(probeVideo(kept).frames, 10);
  // The picture's channels in their places: red first, blue after (frames 1 to 9 are red).
  for (const auto& [index, r, b] : {std::tuple{2, 0.9, 0.1}, {8, 0.1, 0.9}}) {
    const auto px = testsupport::videoPicture(kept, index);
    ASSERT_EQ(px.size(), 90u * 160u * 3u);
    // Byte 1200 is the red of pixel 400. Red is about 230 in picture 2 and 26 in picture 8, with
    // blue the other way round, so swapped channels would miss the margin of 8 by far.
    EXPECT_NEAR(px[1200], r * 255, 8) << "picture " << index;
    EXPECT_NEAR(px[1201], 0.5 * 255, 8) << "picture " << index;
    EXPECT_NEAR(px[1202], b * 255, 8) << "picture " << index;
  }
}
