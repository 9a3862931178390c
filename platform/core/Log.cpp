// The process log.
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace eng {

void Log::info(std::string text) {
  if (echo_) std::fprintf(stderr, "%s\n", text.c_str());
  keep(LogLevel::Info, std::move(text));
}

void Log::error(std::string text) {
  // Always, so a headless run shows why it lost something.
  std::fprintf(stderr, "error: %s\n", text.c_str());
  keep(LogLevel::Error, std::move(text));
}

void Log::keep(LogLevel level, std::string text) {
  if (lines_.size() >= kKept) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back({level, std::move(text)});
}

bool Log::contains(const std::string& text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

Log& log() {
  static Log instance;
  return instance;
}

}  // namespace eng
