// Script lines held as text until their frame, ordered by frame and then as they came.
#include "app/ScriptQueue.h"

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {
// Below this the text of lines already taken is not worth copying the rest to drop.
constexpr std::size_t kCompactBytes = 1 << 20;

std::string tooLong(const std::string& where) {
  return where + "the line is longer than " + std::to_string(ScriptQueue::kMaxLineBytes) + " bytes";
}
}  // namespace

int ScriptQueue::addSource(std::string name) {
  if (sources_.size() > 0xff) throw std::logic_error("a script queue takes at most 256 sources");
  sources_.push_back(std::move(name));
  return static_cast<int>(sources_.size() - 1);
}

std::string_view ScriptQueue::lineAt(std::size_t offset) const {
  const std::size_t end = text_.find('\n', offset);
  return std::string_view(text_).substr(offset, end - offset);
}

void ScriptQueue::addScript(std::string text, int source) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  const std::string& name = sourceName(source);
  // Checked whole before anything is queued, so a bad script changes nothing. Counted first:
  // a vector grown by doubling would hold up to twice the entries, and both copies at once.
  std::size_t events = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t word = text.find_first_not_of(" \t\v\f\r", at);
    if (word < end && text[word] != '#') ++events;
    at = end + 1;
  }
  std::vector<Entry> found;
  found.reserve(events);
  std::size_t bytes = 0;
  long lineNo = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = std::string_view(text).substr(at, end - at);
    ++lineNo;
    if (line.size() > kMaxLineBytes) throw UsageError(tooLong(name + ":" + std::to_string(lineNo) + ": "));
    ScriptEvent e;
    if (parseScriptLine(std::string(line), lineNo, name, e)) {
      found.push_back({e.frame, at, Entry::tagOf(lineNo, source)});
      bytes += line.size() + 1;
    }
    at = end + 1;
  }
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return later(b, a); });
  // Sorted by frame and then by place in the file: the first line past the limit is found[i].
  for (std::size_t i = kMaxEventsPerFrame; i < found.size(); ++i)
    if (found[i].frame == found[i - kMaxEventsPerFrame].frame)
      throw UsageError(name + ":" + std::to_string(found[i].line()) + ": frame " + std::to_string(found[i].frame) +
                       " holds more than " + std::to_string(kMaxEventsPerFrame) + " events");
  const std::size_t base = text_.size();
  if (base == 0) text_ = std::move(text);
  else text_ += text;
  for (Entry& e : found) e.offset += base;
  liveBytes_ += bytes;
  if (heap_.empty()) {
    heap_ = std::move(found);  // sorted by frame, so already a heap
  } else {
    heap_.insert(heap_.end(), found.begin(), found.end());
    std::make_heap(heap_.begin(), heap_.end(), later);
  }
}

bool ScriptQueue::addLine(std::string_view line, long lineNo, int source, long firstFrame, std::string& error) {
  const std::string where = sourceName(source) + ":" + std::to_string(lineNo) + ": ";
  if (line.size() > kMaxLineBytes) {
    error = tooLong(where);
    return false;
  }
  ScriptEvent e;
  try {
    if (!parseScriptLine(std::string(line), lineNo, sourceName(source), e)) return true;
  } catch (const UsageError& err) {
    error = err.what();
    return false;
  }
  if (e.frame < firstFrame) {
    error = where + "frame " + std::to_string(e.frame) + " has already run (the last was " +
            std::to_string(firstFrame - 1) + ")";
    return false;
  }
  store(e.frame, line.substr(0, line.find('\n')), lineNo, source);
  return true;
}

void ScriptQueue::store(long frame, std::string_view line, long lineNo, int source) {
  const std::size_t offset = text_.size();
  text_.append(line);
  text_ += '\n';
  liveBytes_ += line.size() + 1;
  heap_.push_back({frame, offset, Entry::tagOf(lineNo, source)});
  std::push_heap(heap_.begin(), heap_.end(), later);
}

std::vector<ScriptEvent> ScriptQueue::take(long f, std::string& refused) {
  std::vector<ScriptEvent> out;
  refused.clear();
  std::size_t dropped = 0;
  while (!heap_.empty() && heap_.front().frame <= f) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const Entry e = heap_.back();
    heap_.pop_back();
    const std::string_view line = lineAt(e.offset);
    liveBytes_ -= line.size() + 1;
    if (e.frame < f) continue;
    if (out.size() == kMaxEventsPerFrame) {
      if (dropped++ == 0)
        refused = sourceName(e.source()) + ":" + std::to_string(e.line()) + ": frame " +
                  std::to_string(f) + " holds more than " + std::to_string(kMaxEventsPerFrame) + " events";
      continue;
    }
    ScriptEvent ev;
    // Every queued line was parsed once already, so it parses again the same.
    parseScriptLine(std::string(line), e.line(), sourceName(e.source()), ev);
    ev.source = e.source();
    out.push_back(std::move(ev));
  }
  if (dropped > 1) refused += "; it and " + std::to_string(dropped - 1) + " more lines are refused";
  else if (dropped == 1) refused += "; the line is refused";
  compact();
  return out;
}

void ScriptQueue::compact() {
  if (heap_.empty()) {
    text_.clear();
    if (text_.capacity() > kCompactBytes) text_.shrink_to_fit();
    liveBytes_ = 0;
    return;
  }
  if (text_.size() < kCompactBytes || liveBytes_ > text_.size() / 2) return;
  // Copied in the order the lines came, so their offsets keep that order.
  std::sort(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  std::string kept;
  kept.reserve(liveBytes_);
  for (Entry& e : heap_) {
    const std::string_view line = lineAt(e.offset);
    e.offset = kept.size();
    kept.append(line);
    kept += '\n';
  }
  text_ = std::move(kept);
  std::make_heap(heap_.begin(), heap_.end(), later);
}

}  // namespace app
