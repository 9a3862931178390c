// The game's log: information, warning and error lines, kept in order so tests and the dump can
// read them, and copied to a file when one is opened.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <cstddef>
#include <deque>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void info(std::string text);
  /// Something the player may want to know about (no sound card): on stderr, and kept.
  void warning(std::string text);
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
  /// Also echo information lines to stderr (--verbose). Warnings and errors always go there.
  void setEcho(bool echo) { echo_ = echo; }
  bool echo() const { return echo_; }
  /// Copies every line to `path` from now on, starting with those written so far; the file is
  /// started afresh. False (with the reason in `error`) when it cannot be written.
  bool openFile(const std::filesystem::path& path, std::string& error);
  void closeFile();

 private:
  void add(LogLevel level, std::string text);
  std::deque<LogLine> lines_;
  std::size_t dropped_ = 0;
  bool echo_ = false;
  std::FILE* file_ = nullptr;
};

/// The process's one log.
Log& log();

}  // namespace eng
