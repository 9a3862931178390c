// The recorder's one take at a time, whichever build makes it.
#include "platform/video/VideoRecorder.h"

#include "platform/video/VideoTake.h"

namespace eng {

// Defined here, where VideoTake is complete: the header only declares it, and destroying the
// unique_ptr member needs the full type.
VideoRecorder::VideoRecorder() = default;
VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::start() { take_ = VideoTake::begin(device_, kFps); }

// Keeps the take, which still has to finish its file and hand it over through keep().
void VideoRecorder::stop() {
  if (take_) take_->stop();
}

void VideoRecorder::clear() { take_.reset(); }

// Idle is the absence of a take.
VideoRecorder::State VideoRecorder::state() const { return take_ ? take_->state() : State::Idle; }

std::string VideoRecorder::error() const { return take_ ? take_->error() : std::string(); }

long VideoRecorder::frames() const { return take_ ? take_->frames() : 0; }

std::size_t VideoRecorder::bytes() const { return take_ ? take_->bytes() : 0; }

// The null test comes first, so without a take no picture is asked for.
bool VideoRecorder::wantsPicture(const Engine& e) const { return take_ && take_->wantsPicture(e); }

// An empty result means failure, with the reason in `error`.
std::string VideoRecorder::keep(const std::filesystem::path& dir, const std::string& stem, std::string& error) {
  if (!take_) {
    error = "there is no video to keep";
    return {};
  }
  return take_->keep(dir, stem, error);
}

void VideoRecorder::endOfFrame(Engine& e) {
  if (take_) take_->endOfFrame(e);
}

void VideoRecorder::frameDone(Engine& e) {
  if (take_) take_->frameDone(e);
}

const char* toString(VideoRecorder::State s) {
  switch (s) {
    case VideoRecorder::State::Idle:
      return "idle";
    case VideoRecorder::State::Recording:
      return "recording";
    case VideoRecorder::State::Finishing:
      return "finishing";
    case VideoRecorder::State::Ready:
      return "ready";
    case VideoRecorder::State::Failed:
      return "failed";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new state lacks a case.
  return "idle";
}

}  // namespace eng
