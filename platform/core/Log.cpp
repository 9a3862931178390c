// The process log.
#include "platform/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {

namespace {

const char* prefixOf(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}

void writeLine(std::FILE* f, LogLevel level, const std::string& text) {
  std::fprintf(f, "%s%s\n", prefixOf(level), text.c_str());
}

}  // namespace

Log::~Log() { closeFile(); }

// The text is written to stderr and the file first because the last step moves it into lines_,
// leaving nothing to print afterwards.
void Log::add(LogLevel level, std::string text) {
  // Warnings and errors always, so a headless run shows why it lost something.
  if (level != LogLevel::Info || echo_) writeLine(stderr, level, text);
  if (file_) {
    writeLine(file_, level, text);
    std::fflush(file_);  // a crash keeps what led up to it
  }
  // Room is made before the push, so lines_ never exceeds kKept: with 1000 lines held, the next
  // one drops the oldest and raises dropped_ by one.
  if (lines_.size() >= kKept) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back({level, std::move(text)});
}

void Log::info(std::string text) { add(LogLevel::Info, std::move(text)); }
void Log::warning(std::string text) { add(LogLevel::Warning, std::move(text)); }
void Log::error(std::string text) { add(LogLevel::Error, std::move(text)); }

bool Log::contains(const std::string& text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text == text; });
}

bool Log::openFile(const std::filesystem::path& path, std::string& error) {
  // Any earlier file is closed before the new one is tried, so a failed open leaves no file and
  // later lines go only to memory and stderr.
  closeFile();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the log file " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  // Catches the file up with the lines still in memory, at most kKept of them; add() then appends
  // each later one.
  for (const LogLine& l : lines_) writeLine(file_, l.level, l.text);
  std::fflush(file_);
  return true;
}

void Log::closeFile() {
  if (file_) std::fclose(file_);
  // Nulling the handle makes a repeated close harmless, since openFile() and the destructor both
  // call this whatever the state.
  file_ = nullptr;
}

Log& log() {
  static Log instance;
  return instance;
}

}  // namespace eng
