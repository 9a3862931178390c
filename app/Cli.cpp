// Command-line flags and input-script lines.
#include "app/Cli.h"

#include <charconv>
#include <climits>
#include <set>
#include <sstream>

#include "platform/core/Calendar.h"
#include "platform/core/FromChars.h"
#include "platform/core/Utf8.h"
#include "platform/input/Gamepad.h"

namespace app {

namespace {

// Counted in bytes, not characters: a key in a script with multi-byte UTF-8 letters reaches the
// limit with fewer letters.
constexpr std::size_t kMaxPrefKeyBytes = 256;

template <class T>
T number(const std::string& flag, const std::string& text) {
  // The whole text must be the number. "12" passes, while "12x" leaves p short of the end, and an
  // empty text or a value that does not fit T fails too. The error names the flag or field passed
  // in.
  T v{};
  auto [p, ec] = eng::fromChars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size())
    throw UsageError("bad value '" + text + "' for " + flag);
  return v;
}

}  // namespace

const char* usageText() {
  return "usage: mimicat [--scene NAME] [--headless] [--frames N] [--dt SECONDS] [--seed N]\n"
         "               [--data-dir DIR] [--pref KEY=VALUE]... [--input FILE]\n"
         "               [--screenshot FILE.png] [--dump FILE.json] [--size WxH]\n"
         "               [--audio-out FILE.wav] [--real-audio] [--mic FILE.wav] [--control]\n"
         "               [--recordings DIR] [--lang CODE] [--today YYYY-MM-DD] [--verbose]\n";
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Flags are handled left to right, and a repeated one overwrites the earlier value, except
  // --pref, which collects. Rules that tie flags together wait until after the loop, so
  // --audio-out may stand before --headless.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i onto it, so the loop does not read it as a flag: for
    // "--frames 10" at index 0, i becomes 1 and the next turn starts at 2. Whatever follows is
    // taken as the value, even if it looks like a flag.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError("missing value for " + a);
      return args[++i];
    };
    if (a == "--scene") {
      o.scene = value();
      // Keeps the scene to one plain name: "Main1" passes, while "a/b", "a\b" and "..x" are
      // refused.
      if (o.scene.empty() || o.scene.find_first_of("/\\") != std::string::npos || o.scene.find("..") != std::string::npos)
        throw UsageError("bad scene name '" + o.scene + "'");
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--lang") {
      o.lang = value();
      if (o.lang.empty()) throw UsageError("--lang needs a language code (de, ja, pt_BR, ...)");
    } else if (a == "--frames") {
      const long n = number<long>(a, value());
      // Zero is allowed: Game then stops at its first frame call, before stepping anything.
      if (n < 0) throw UsageError("--frames must be 0 or more");
      o.frames = n;
    } else if (a == "--dt") {
      const double dt = number<double>(a, value());
      // Written as a negated range so that NaN, which fails every comparison, is refused as well.
      // The other fractional flags below use the same form.
      if (!(dt > 0 && dt <= 1)) throw UsageError("--dt must be more than 0 and at most 1 second");
      o.dt = dt;
    } else if (a == "--seed") {
      o.seed = number<unsigned>(a, value());
    } else if (a == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir.empty()) throw UsageError("--data-dir needs a directory");
    } else if (a == "--pref") {
      const std::string& kv = value();
      const auto eq = kv.find('=');
      // The first '=' divides the pair and the key may not be empty. "coins=5" gives the key
      // "coins" and 5; "a=b=3" gives the key "a" and the text "b=3", which then fails as a number.
      if (eq == std::string::npos || eq == 0) throw UsageError("--pref needs KEY=VALUE, got '" + kv + "'");
      const std::string key = kv.substr(0, eq);
      // The key is stored for good and shown in every dump: refuse it rather than keep junk.
      if (key.size() > kMaxPrefKeyBytes)
        throw UsageError("--pref: the key is longer than " + std::to_string(kMaxPrefKeyBytes) + " bytes");
      if (!eng::validUtf8(key)) throw UsageError("--pref: the key is not UTF-8 text");
      // Kept in the order given, which is the order in which Game::run presets them.
      o.prefs.emplace_back(key, number<int>("--pref " + key, kv.substr(eq + 1)));
    } else if (a == "--size") {
      const std::string& s = value();
      const auto x = s.find('x');
      if (x == std::string::npos) throw UsageError("--size needs WxH, got '" + s + "'");
      // For "540x960" the 'x' is at index 3, so the parts are "540" and "960". A second 'x' stays
      // in the height text and fails as a number.
      o.width = number<int>(a, s.substr(0, x));
      o.height = number<int>(a, s.substr(x + 1));
      if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
        throw UsageError("--size must be between 16x16 and 8192x8192");
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else if (a == "--dump") {
      o.dump = value();
    } else if (a == "--recordings") {
      o.recordings = value();
      if (o.recordings.empty()) throw UsageError("--recordings needs a directory");
    } else if (a == "--input") {
      o.input = value();
    } else if (a == "--audio-out") {
      o.audioOut = value();
      if (o.audioOut.empty()) throw UsageError("--audio-out needs a file");
    } else if (a == "--real-audio") {
      o.realAudio = true;
    } else if (a == "--mic") {
      o.mic = value();
      if (o.mic.empty()) throw UsageError("--mic needs a WAV file");
    } else if (a == "--control") {
      o.control = true;
    } else if (a == "--ads-fill" || a == "--ads-show-failure") {
      // Both flags are shares from 0 to 1, so they are checked together and only the target
      // differs. A flag not given leaves its optional empty, and Game::run then leaves the
      // service's own setting alone.
      const double share = number<double>(a, value());
      if (!(share >= 0 && share <= 1)) throw UsageError(a + " must be between 0 and 1");
      (a == "--ads-fill" ? o.adsFill : o.adsShowFailure) = share;
    } else if (a == "--ads-latency") {
      const double s = number<double>(a, value());
      if (!(s >= 0 && s <= 600)) throw UsageError("--ads-latency must be between 0 and 600 seconds");
      o.adsLatency = s;
    } else if (a == "--today") {
      const std::string& day = value();
      o.today = eng::parseDay(day);
      // The parser gives back an empty optional for a day it cannot read, so an unset value here
      // always means a bad argument.
      if (!o.today) throw UsageError("--today needs a date YYYY-MM-DD, got '" + day + "'");
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad flag after --help still throws; only the checks between flags
      // after the loop are skipped.
      o.help = true;
    } else {
      throw UsageError("unknown flag '" + a + "'");
    }
  }
  // Only the loopback renderer hands its sound back to the game; a sound card keeps it.
  if (!o.help && !o.audioOut.empty() && (!o.headless || o.realAudio))
    throw UsageError("--audio-out needs --headless and cannot go with --real-audio");
#ifndef __EMSCRIPTEN__
  // A desktop window always hears the real microphone. The browser's page may hand the game a
  // file of its own file system instead, heard frame by frame as a headless run hears it.
  if (!o.help && !o.mic.empty() && !o.headless) throw UsageError("--mic needs --headless");
#endif
  // A bot steps the frames itself; a window's frames follow the clock.
  if (!o.help && o.control && !o.headless) throw UsageError("--control needs --headless");
  return o;
}

// More fingers than any hand has on a screen is a typing slip.
constexpr int kMaxFinger = 19;
// A stroke longer than this (ten minutes at 60 frames a second) is a typing slip.
constexpr long kMaxStrokeFrames = 36000;

// Words are read by position: frame, event, then the event's own arguments. "10 touch 0 down 50%
// 200" is frame 10, finger 0 going down at half the picture's width and window pixel 200 in
// height. The source field keeps its default.
bool parseScriptLine(const std::string& line, long lineNo, const std::string& name, ScriptEvent& out) {
  static const std::set<std::string> kKeys = {
      "A", "D", "Left", "Right", "Up", "Down", "Space", "Return", "Escape", "Shift", "C", "E", "G", "J", "L", "M",
      "N", "O", "R", "S", "V", "W", "Y", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  std::string raw = line;
  // A '#' starts a comment anywhere, even inside a word, so paths and file names cannot contain
  // one. Splitting at white space rules out spaces in them too.
  if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
  std::istringstream ls(raw);
  std::vector<std::string> w;
  for (std::string t; ls >> t;) w.push_back(t);
  if (w.empty()) return false;
  const std::string where = name + ":" + std::to_string(lineNo) + ": ";
  // Always throws, though its void type does not say so. The code below relies on that: the words
  // are indexed straight after a size check that calls it.
  auto fail = [&](const std::string& why) -> void { throw UsageError(where + why + " in '" + raw + "'"); };
  ScriptEvent e{};
  e.line = lineNo;
  try {
    // Any failure here gets the plainer message below, because a line without a leading number is
    // usually not an event at all.
    e.frame = number<long>("the frame", w[0]);
  } catch (const UsageError&) {
    fail("a line starts with a frame number");
  }
  if (e.frame < 1) fail("frames count from 1");
  if (w.size() < 2) fail("missing event");
  const std::string& kind = w[1];
  // Window pixels, or "N%" of the picture's width or height, which follows any window shape.
  auto coord = [&](const char* what, std::string t, bool& inPicture) {
    // "50%" sets the flag and leaves "50" to parse; a lone "%" leaves an empty text, which fails.
    // No range is checked, so negative values and shares above 100% pass.
    inPicture = !t.empty() && t.back() == '%';
    if (inPicture) t.pop_back();
    return number<float>(what, t);
  };
  auto coords = [&](std::size_t at) {
    // Reads the words at `at` and the one after it, so the caller must have checked the word count
    // first.
    e.x = coord("X", w[at], e.xInPicture);
    e.y = coord("Y", w[at + 1], e.yInPicture);
    e.hasPos = true;
  };
  try {
    if (kind == "pointer") {
      if (w.size() != 4) fail("'pointer' needs X Y");
      e.kind = ScriptEvent::Kind::Pointer;
      coords(2);
    } else if (kind == "down" || kind == "up") {
      // Without coordinates hasPos stays false, which tells such a press or release from one at 0,
      // 0.
      if (w.size() != 2 && w.size() != 4) fail("'" + kind + "' takes nothing or X Y");
      e.kind = kind == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
      if (w.size() == 4) coords(2);
    } else if (kind == "key") {
      if (w.size() != 4 || (w[3] != "down" && w[3] != "up")) fail("'key' needs NAME down|up");
      if (!kKeys.count(w[2])) fail("unknown key '" + w[2] + "'");
      e.kind = ScriptEvent::Kind::Key;
      e.key = w[2];
      e.keyDown = w[3] == "down";
    } else if (kind == "touch") {
      if (w.size() != 6 || (w[3] != "down" && w[3] != "move" && w[3] != "up")) fail("'touch' needs ID down|move|up X Y");
      e.kind = ScriptEvent::Kind::Touch;
      e.finger = number<int>("ID", w[2]);
      if (e.finger < 0 || e.finger > kMaxFinger) fail("ID is from 0 to " + std::to_string(kMaxFinger));
      e.phase = w[3];
      coords(4);
    } else if (kind == "pad") {
      if (w.size() != 4) fail("'pad' needs CONTROL down|up, or x|y VALUE");
      e.kind = ScriptEvent::Kind::Pad;
      e.key = w[2];
      // Buttons and sticks share the event: a button fills phase and leaves value at 0, a stick
      // fills value and leaves phase empty.
      if (eng::VirtualGamepad::isButton(e.key)) {
        if (w[3] != "down" && w[3] != "up") fail("a gamepad button goes down or up");
        e.phase = w[3];
      } else if (eng::VirtualGamepad::isAxis(e.key)) {
        e.value = number<float>("VALUE", w[3]);
        if (!(e.value >= -1 && e.value <= 1)) fail("a stick's VALUE is from -1 to 1");
      } else {
        fail("unknown gamepad control '" + e.key + "' (a, b, start, up, down, left, right, x, y)");
      }
    } else if (kind == "stroke") {
      if (w.size() != 7) fail("'stroke' needs X1 Y1 X2 Y2 N");
      e.kind = ScriptEvent::Kind::Stroke;
      // Words 2 and 3 are the start, 4 and 5 the end. "5 stroke 100 200 300 200 20" moves from
      // 100, 200 to 300, 200 over 20 frames, and each coordinate may be a share or pixels on its
      // own.
      coords(2);
      e.x2 = coord("X2", w[4], e.x2InPicture);
      e.y2 = coord("Y2", w[5], e.y2InPicture);
      e.steps = number<long>("N", w[6]);
      if (e.steps < 1 || e.steps > kMaxStrokeFrames) fail("N is from 1 to " + std::to_string(kMaxStrokeFrames));
    } else if (kind == "click") {
      if (w.size() != 3) fail("'click' needs PATH");
      e.kind = ScriptEvent::Kind::Click;
      e.path = w[2];
    } else if (kind == "call") {
      if (w.size() != 4 && w.size() != 5) fail("'call' needs PATH COMPONENT.OPERATION [ARG]");
      e.kind = ScriptEvent::Kind::Call;
      e.path = w[2];
      const auto dot = w[3].rfind('.');  // component names may hold dots (namespaces)
      // Refuses a missing dot, ".Show" and "Banner.". A name such as "ns.Banner.Hide" splits at
      // its last dot into "ns.Banner" and "Hide".
      if (dot == std::string::npos || dot == 0 || dot + 1 == w[3].size()) fail("'call' needs COMPONENT.OPERATION");
      e.component = w[3].substr(0, dot);
      e.operation = w[3].substr(dot + 1);
      if (w.size() == 5) {
        e.arg = w[4];
        e.hasArg = true;
      }
    } else if (kind == "screenshot" || kind == "dump") {
      if (w.size() != 3) fail("'" + kind + "' needs FILE");
      e.kind = kind == "screenshot" ? ScriptEvent::Kind::Screenshot : ScriptEvent::Kind::Dump;
      e.file = w[2];
    } else {
      fail("unknown event '" + kind + "'");
    }
  } catch (const UsageError& err) {
    const std::string msg = err.what();
    if (msg.rfind(name, 0) == 0) throw;
    fail(msg);
  }
  // Written only once the whole line has been accepted, so a blank or malformed line leaves the
  // caller's event untouched.
  out = std::move(e);
  return true;
}

}  // namespace app
