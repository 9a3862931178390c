// The game's log: information and error lines, the latest kept in order so tests and the dump
// can read them.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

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
  /// The lines kept: the last kKept written, oldest first. A long run logs without end (two lines
  /// a meal), so older lines are let go.
  static constexpr std::size_t kKept = 1000;
  const std::deque<LogLine>& lines() const { return lines_; }
  /// How many lines were let go before the first one kept.
  std::size_t dropped() const { return dropped_; }
  /// Whether a line with exactly this text is among those kept.
  bool contains(const std::string& text) const;
  void clear() {
    lines_.clear();
    dropped_ = 0;
  }
  /// Also echo information lines to stderr (on for a window, off headless and in unit tests by
  /// default). Error lines always go to stderr.
  void setEcho(bool echo) { echo_ = echo; }

 private:
  void keep(LogLevel level, std::string text);

  std::deque<LogLine> lines_;
  std::size_t dropped_ = 0;
  bool echo_ = false;
};

/// The process's one log.
Log& log();

}  // namespace eng
