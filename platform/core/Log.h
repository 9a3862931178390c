// The game's log: information and error lines, kept in order so tests and the dump can read them.
#pragma once

#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void info(std::string text);
  void error(std::string text);
  const std::vector<LogLine>& lines() const { return lines_; }
  /// Whether a line with exactly this text was written.
  bool contains(const std::string& text) const;
  void clear() { lines_.clear(); }
  /// Also echo information lines to stderr (on for a window, off headless and in unit tests by
  /// default). Error lines always go to stderr.
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<LogLine> lines_;
  bool echo_ = false;
};

/// The process's one log.
Log& log();

}  // namespace eng
