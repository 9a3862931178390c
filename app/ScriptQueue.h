// Script lines waiting for their frame. A script may be megabytes of tiny lines, so what waits
// is the line's text and a small entry per event; each frame's events are parsed when it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Cli.h"

namespace app {

class ScriptQueue {
 public:
  /// Longer lines are refused: no event needs more, and a line is held whole while it is read.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  /// Events one frame may hold; the rest of that frame's lines are refused.
  static constexpr std::size_t kMaxEventsPerFrame = 10000;

  /// Names a source of lines for their error lines ("FILE:LINE: ..."); its index (at most 256
  /// sources).
  int addSource(std::string name);
  const std::string& sourceName(int source) const { return sources_[static_cast<std::size_t>(source)]; }

  /// Queues every event of a whole script from `source` (its text is kept, not copied). A
  /// malformed or over-long line, or a frame holding too many events, throws UsageError naming
  /// the file and line, and then nothing of the script is queued.
  void addScript(std::string text, int source);
  /// Queues one line from `source` numbered `lineNo` unless its frame comes before
  /// `firstFrame`; false with `error` ("SOURCE:LINE: why") for a malformed or refused one.
  /// Blank and comment lines are accepted and queue nothing.
  bool addLine(std::string_view line, long lineNo, int source, long firstFrame, std::string& error);
  /// The events of frame `f` in the order they were added, parsed, at most kMaxEventsPerFrame;
  /// `refused` says which lines past that were dropped (empty when none). Events of earlier
  /// frames are dropped.
  std::vector<ScriptEvent> take(long f, std::string& refused);
  /// Events still waiting.
  std::size_t size() const { return heap_.size(); }

 private:
  struct Entry {
    long frame;
    std::size_t offset;  // of the line in text_; also the order lines were added in
    std::uint64_t tag;   // line number << 8 | source: many small entries, so one word for both
    long line() const { return static_cast<long>(tag >> 8); }
    int source() const { return static_cast<int>(tag & 0xff); }
    static std::uint64_t tagOf(long line, int source) {
      return static_cast<std::uint64_t>(line) << 8 | static_cast<std::uint64_t>(source);
    }
  };
  static bool later(const Entry& a, const Entry& b) {
    return a.frame != b.frame ? a.frame > b.frame : a.offset > b.offset;
  }
  std::string_view lineAt(std::size_t offset) const;
  void store(long frame, std::string_view line, long lineNo, int source);
  /// Drops the text of lines already taken once it is most of what is held.
  void compact();

  std::vector<std::string> sources_;
  std::string text_;          // the waiting lines, each ending in '\n'
  std::size_t liveBytes_ = 0;  // of text_, what waiting lines use
  std::vector<Entry> heap_;   // a min-heap by frame, then by the order lines were added
};

}  // namespace app
