// The command line and the headless input script.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

/// A usage error: an unknown flag, a bad value, a malformed input line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string scene = "Main1";
  bool headless = false;
  std::optional<long> frames;
  std::optional<double> dt;
  std::optional<unsigned> seed;
  std::string dataDir;
  std::string recordings;  // where kept repeats go; empty: "recordings" in the data folder
  std::vector<std::pair<std::string, int>> prefs;
  int width = 540, height = 960;
  std::string screenshot, dump, input;
  std::string audioOut;    // a WAV of everything the headless run rendered
  bool realAudio = false;  // headless, but on the sound card instead of the loopback renderer
  std::string mic;         // a WAV the headless run's microphone hears
  bool control = false;    // headless, stepped by commands read from standard input
  // The ads service: share of loads that fill, seconds a load takes, share of shows that fail.
  std::optional<double> adsFill, adsLatency, adsShowFailure;
  std::optional<long> today;  // the date as a day number (--today), else the clock's
  std::string lang;        // the language of this run (not stored); empty: the player's or the system's
  bool verbose = false;    // information lines on the terminal too
  bool help = false;
};

/// Parses argv (throws UsageError naming the flag).
Options parseOptions(const std::vector<std::string>& args);
const char* usageText();

/// One line of an input script.
struct ScriptEvent {
  enum class Kind { Pointer, Down, Up, Key, Click, Call, Screenshot, Dump, Stroke, Touch, Pad };
  Kind kind;
  long frame = 0;
  long line = 0;
  int source = 0;  // which script it came from (ScriptQueue's sources), for its error lines
  bool hasPos = false;
  float x = 0, y = 0;
  bool xInPicture = false, yInPicture = false;  // given as "50%": a share of the game's 9:16 picture
  float x2 = 0, y2 = 0;                          // Stroke: where the press ends up
  bool x2InPicture = false, y2InPicture = false;
  long steps = 0;                                // Stroke: frames the press moves over
  int finger = 0;                                // Touch: the finger's number
  std::string phase;                             // Touch: down, move or up; Pad: down or up
  float value = 0;                               // Pad: a stick's position, -1 to 1
  std::string key;       // Key: SDL key name; Pad: the button or stick
  bool keyDown = false;  // Key
  std::string path;      // Click, Call
  std::string component, operation, arg;
  bool hasArg = false;
  std::string file;  // Screenshot, Dump
};

/// Parses one script line numbered `lineNo`; false for a blank or comment line (throws
/// UsageError for a malformed one, "NAME:LINE: why").
bool parseScriptLine(const std::string& line, long lineNo, const std::string& name, ScriptEvent& out);

}  // namespace app
