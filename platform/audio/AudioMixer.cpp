// Reading the mixer asset: groups, parents and effect chains checked against the effects the
// device knows, with their parameter names and ranges.
#include "platform/audio/AudioMixer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/efx.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"

namespace eng {

namespace {

// One parameter an effect accepts: its spelling in the asset, its number in the effect extension,
// whether it takes whole numbers only, and the range that readEffect checks and quotes in its
// error lines.
struct ParamRange {
  const char* name;
  int id;
  bool integer;
  float min, max;
};

// An effect type and the full set of parameters it may be given; a key without a row in `params`
// is a fault for that effect, even if another effect has it.
struct EffectKind {
  const char* name;
  int id;
  std::vector<ParamRange> params;
};

// The effects of the device's effect extension, named as the asset spells them. Reverb-like
// effects, compressor and equaliser are here so a mixer can tame or colour a whole group.
const std::vector<EffectKind>& effectTable() {
  // Built on the first call and then kept unchanged, so pointers to its rows stay valid.
  // readEffect takes names, ids and ranges from here alone, which means that a new effect or
  // parameter needs a row and no change to the parser.
  static const std::vector<EffectKind> t = {
      {"reverb",
       AL_EFFECT_REVERB,
       {{"density", AL_REVERB_DENSITY, false, AL_REVERB_MIN_DENSITY, AL_REVERB_MAX_DENSITY},
        {"diffusion", AL_REVERB_DIFFUSION, false, AL_REVERB_MIN_DIFFUSION, AL_REVERB_MAX_DIFFUSION},
        {"gain", AL_REVERB_GAIN, false, AL_REVERB_MIN_GAIN, AL_REVERB_MAX_GAIN},
        {"gainhf", AL_REVERB_GAINHF, false, AL_REVERB_MIN_GAINHF, AL_REVERB_MAX_GAINHF},
        {"decay_time", AL_REVERB_DECAY_TIME, false, AL_REVERB_MIN_DECAY_TIME,
         AL_REVERB_MAX_DECAY_TIME},
        {"decay_hfratio", AL_REVERB_DECAY_HFRATIO, false, AL_REVERB_MIN_DECAY_HFRATIO,
         AL_REVERB_MAX_DECAY_HFRATIO},
        {"reflections_gain", AL_REVERB_REFLECTIONS_GAIN, false, AL_REVERB_MIN_REFLECTIONS_GAIN,
         AL_REVERB_MAX_REFLECTIONS_GAIN},
        {"reflections_delay", AL_REVERB_REFLECTIONS_DELAY, false, AL_REVERB_MIN_REFLECTIONS_DELAY,
         AL_REVERB_MAX_REFLECTIONS_DELAY},
        {"late_reverb_gain", AL_REVERB_LATE_REVERB_GAIN, false, AL_REVERB_MIN_LATE_REVERB_GAIN,
         AL_REVERB_MAX_LATE_REVERB_GAIN},
        {"late_reverb_delay", AL_REVERB_LATE_REVERB_DELAY, false, AL_REVERB_MIN_LATE_REVERB_DELAY,
         AL_REVERB_MAX_LATE_REVERB_DELAY},
        {"air_absorption_gainhf", AL_REVERB_AIR_ABSORPTION_GAINHF, false,
         AL_REVERB_MIN_AIR_ABSORPTION_GAINHF, AL_REVERB_MAX_AIR_ABSORPTION_GAINHF},
        {"room_rolloff_factor", AL_REVERB_ROOM_ROLLOFF_FACTOR, false,
         AL_REVERB_MIN_ROOM_ROLLOFF_FACTOR, AL_REVERB_MAX_ROOM_ROLLOFF_FACTOR},
        {"decay_hflimit", AL_REVERB_DECAY_HFLIMIT, true, 0, 1}}},
      {"chorus",
       AL_EFFECT_CHORUS,
       {{"waveform", AL_CHORUS_WAVEFORM, true, AL_CHORUS_MIN_WAVEFORM, AL_CHORUS_MAX_WAVEFORM},
        {"phase", AL_CHORUS_PHASE, true, AL_CHORUS_MIN_PHASE, AL_CHORUS_MAX_PHASE},
        {"rate", AL_CHORUS_RATE, false, AL_CHORUS_MIN_RATE, AL_CHORUS_MAX_RATE},
        {"depth", AL_CHORUS_DEPTH, false, AL_CHORUS_MIN_DEPTH, AL_CHORUS_MAX_DEPTH},
        {"feedback", AL_CHORUS_FEEDBACK, false, AL_CHORUS_MIN_FEEDBACK, AL_CHORUS_MAX_FEEDBACK},
        {"delay", AL_CHORUS_DELAY, false, AL_CHORUS_MIN_DELAY, AL_CHORUS_MAX_DELAY}}},
      {"distortion",
       AL_EFFECT_DISTORTION,
       {{"edge", AL_DISTORTION_EDGE, false, AL_DISTORTION_MIN_EDGE, AL_DISTORTION_MAX_EDGE},
        {"gain", AL_DISTORTION_GAIN, false, AL_DISTORTION_MIN_GAIN, AL_DISTORTION_MAX_GAIN},
        {"lowpass_cutoff", AL_DISTORTION_LOWPASS_CUTOFF, false, AL_DISTORTION_MIN_LOWPASS_CUTOFF,
         AL_DISTORTION_MAX_LOWPASS_CUTOFF},
        {"eqcenter", AL_DISTORTION_EQCENTER, false, AL_DISTORTION_MIN_EQCENTER,
         AL_DISTORTION_MAX_EQCENTER},
        {"eqbandwidth", AL_DISTORTION_EQBANDWIDTH, false, AL_DISTORTION_MIN_EQBANDWIDTH,
         AL_DISTORTION_MAX_EQBANDWIDTH}}},
      {"echo",
       AL_EFFECT_ECHO,
       {{"delay", AL_ECHO_DELAY, false, AL_ECHO_MIN_DELAY, AL_ECHO_MAX_DELAY},
        {"lrdelay", AL_ECHO_LRDELAY, false, AL_ECHO_MIN_LRDELAY, AL_ECHO_MAX_LRDELAY},
        {"damping", AL_ECHO_DAMPING, false, AL_ECHO_MIN_DAMPING, AL_ECHO_MAX_DAMPING},
        {"feedback", AL_ECHO_FEEDBACK, false, AL_ECHO_MIN_FEEDBACK, AL_ECHO_MAX_FEEDBACK},
        {"spread", AL_ECHO_SPREAD, false, AL_ECHO_MIN_SPREAD, AL_ECHO_MAX_SPREAD}}},
      {"flanger",
       AL_EFFECT_FLANGER,
       {{"waveform", AL_FLANGER_WAVEFORM, true, AL_FLANGER_MIN_WAVEFORM, AL_FLANGER_MAX_WAVEFORM},
        {"phase", AL_FLANGER_PHASE, true, AL_FLANGER_MIN_PHASE, AL_FLANGER_MAX_PHASE},
        {"rate", AL_FLANGER_RATE, false, AL_FLANGER_MIN_RATE, AL_FLANGER_MAX_RATE},
        {"depth", AL_FLANGER_DEPTH, false, AL_FLANGER_MIN_DEPTH, AL_FLANGER_MAX_DEPTH},
        {"feedback", AL_FLANGER_FEEDBACK, false, AL_FLANGER_MIN_FEEDBACK, AL_FLANGER_MAX_FEEDBACK},
        {"delay", AL_FLANGER_DELAY, false, AL_FLANGER_MIN_DELAY, AL_FLANGER_MAX_DELAY}}},
      {"frequency_shifter",
       AL_EFFECT_FREQUENCY_SHIFTER,
       {{"frequency", AL_FREQUENCY_SHIFTER_FREQUENCY, false, AL_FREQUENCY_SHIFTER_MIN_FREQUENCY,
         AL_FREQUENCY_SHIFTER_MAX_FREQUENCY},
        {"left_direction", AL_FREQUENCY_SHIFTER_LEFT_DIRECTION, true,
         AL_FREQUENCY_SHIFTER_MIN_LEFT_DIRECTION, AL_FREQUENCY_SHIFTER_MAX_LEFT_DIRECTION},
        {"right_direction", AL_FREQUENCY_SHIFTER_RIGHT_DIRECTION, true,
         AL_FREQUENCY_SHIFTER_MIN_RIGHT_DIRECTION, AL_FREQUENCY_SHIFTER_MAX_RIGHT_DIRECTION}}},
      {"pitch_shifter",
       AL_EFFECT_PITCH_SHIFTER,
       {{"coarse_tune", AL_PITCH_SHIFTER_COARSE_TUNE, true, AL_PITCH_SHIFTER_MIN_COARSE_TUNE,
         AL_PITCH_SHIFTER_MAX_COARSE_TUNE},
        {"fine_tune", AL_PITCH_SHIFTER_FINE_TUNE, true, AL_PITCH_SHIFTER_MIN_FINE_TUNE,
         AL_PITCH_SHIFTER_MAX_FINE_TUNE}}},
      {"ring_modulator",
       AL_EFFECT_RING_MODULATOR,
       {{"frequency", AL_RING_MODULATOR_FREQUENCY, false, AL_RING_MODULATOR_MIN_FREQUENCY,
         AL_RING_MODULATOR_MAX_FREQUENCY},
        {"highpass_cutoff", AL_RING_MODULATOR_HIGHPASS_CUTOFF, false,
         AL_RING_MODULATOR_MIN_HIGHPASS_CUTOFF, AL_RING_MODULATOR_MAX_HIGHPASS_CUTOFF},
        {"waveform", AL_RING_MODULATOR_WAVEFORM, true, AL_RING_MODULATOR_MIN_WAVEFORM,
         AL_RING_MODULATOR_MAX_WAVEFORM}}},
      {"autowah",
       AL_EFFECT_AUTOWAH,
       {{"attack_time", AL_AUTOWAH_ATTACK_TIME, false, AL_AUTOWAH_MIN_ATTACK_TIME,
         AL_AUTOWAH_MAX_ATTACK_TIME},
        {"release_time", AL_AUTOWAH_RELEASE_TIME, false, AL_AUTOWAH_MIN_RELEASE_TIME,
         AL_AUTOWAH_MAX_RELEASE_TIME},
        {"resonance", AL_AUTOWAH_RESONANCE, false, AL_AUTOWAH_MIN_RESONANCE,
         AL_AUTOWAH_MAX_RESONANCE},
        {"peak_gain", AL_AUTOWAH_PEAK_GAIN, false, AL_AUTOWAH_MIN_PEAK_GAIN,
         AL_AUTOWAH_MAX_PEAK_GAIN}}},
      {"compressor",
       AL_EFFECT_COMPRESSOR,
       {{"onoff", AL_COMPRESSOR_ONOFF, true, AL_COMPRESSOR_MIN_ONOFF, AL_COMPRESSOR_MAX_ONOFF}}},
      {"equalizer",
       AL_EFFECT_EQUALIZER,
       {{"low_gain", AL_EQUALIZER_LOW_GAIN, false, AL_EQUALIZER_MIN_LOW_GAIN,
         AL_EQUALIZER_MAX_LOW_GAIN},
        {"low_cutoff", AL_EQUALIZER_LOW_CUTOFF, false, AL_EQUALIZER_MIN_LOW_CUTOFF,
         AL_EQUALIZER_MAX_LOW_CUTOFF},
        {"mid1_gain", AL_EQUALIZER_MID1_GAIN, false, AL_EQUALIZER_MIN_MID1_GAIN,
         AL_EQUALIZER_MAX_MID1_GAIN},
        {"mid1_center", AL_EQUALIZER_MID1_CENTER, false, AL_EQUALIZER_MIN_MID1_CENTER,
         AL_EQUALIZER_MAX_MID1_CENTER},
        {"mid1_width", AL_EQUALIZER_MID1_WIDTH, false, AL_EQUALIZER_MIN_MID1_WIDTH,
         AL_EQUALIZER_MAX_MID1_WIDTH},
        {"mid2_gain", AL_EQUALIZER_MID2_GAIN, false, AL_EQUALIZER_MIN_MID2_GAIN,
         AL_EQUALIZER_MAX_MID2_GAIN},
        {"mid2_center", AL_EQUALIZER_MID2_CENTER, false, AL_EQUALIZER_MIN_MID2_CENTER,
         AL_EQUALIZER_MAX_MID2_CENTER},
        {"mid2_width", AL_EQUALIZER_MID2_WIDTH, false, AL_EQUALIZER_MIN_MID2_WIDTH,
         AL_EQUALIZER_MAX_MID2_WIDTH},
        {"high_gain", AL_EQUALIZER_HIGH_GAIN, false, AL_EQUALIZER_MIN_HIGH_GAIN,
         AL_EQUALIZER_MAX_HIGH_GAIN},
        {"high_cutoff", AL_EQUALIZER_HIGH_CUTOFF, false, AL_EQUALIZER_MIN_HIGH_CUTOFF,
         AL_EQUALIZER_MAX_HIGH_CUTOFF}}},
  };
  return t;
}

/// A fault in the asset: the field it is in and what is wrong.
struct Fault {
  // The path to the faulty value inside the asset, such as groups[2].effects[0].rate.
  std::string field;
  std::string what;
};

// Leaves the reader at the first fault by throwing a Fault, which does not derive from
// std::exception. AudioMixer::parse catches it, so the readers that use this must run inside one
// of its try blocks.
[[noreturn]] void fail(const std::string& field, const std::string& what) {
  throw Fault{field, what};
}

// Stream formatting drops trailing zeros, so a limit reads as 0.5 in an error line where
// std::to_string would give 0.500000.
std::string number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Reads a level from 0 to 1, both ends included. A value outside is refused rather than clamped,
// so the caller's field keeps its default.
float readUnit(const Json& j, const std::string& field) {
  if (!j.is_number()) fail(field, "expected a number from 0 to 1, got " + jsonExcerpt(j));
  const float v = j.get<float>();
  if (!(v >= 0 && v <= 1)) fail(field, number(v) + " is out of range (0 to 1)");
  return v;
}

// Turns one entry of an effect list into a MixerEffect, or throws at its first fault, so a
// half-read effect never reaches a group. Parameters the asset leaves out are not added to
// `params`, and a missing level stays at 1.
MixerEffect readEffect(const Json& j, const std::string& field) {
  if (!j.is_object()) fail(field, "expected an object, got " + jsonExcerpt(j));
  // The type is settled before the other keys are looked at, because it decides which parameters
  // are allowed, wherever it stands in the object.
  if (!j.contains("type") || !j["type"].is_string()) fail(field + ".type", "missing effect type");
  MixerEffect e;
  e.type = j["type"].get<std::string>();
  const EffectKind* kind = nullptr;
  for (const EffectKind& s : effectTable())
    if (e.type == s.name) kind = &s;
  if (!kind) fail(field + ".type", "unknown effect '" + e.type + "'");
  e.typeId = kind->id;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const std::string where = field + "." + key;
    if (key == "type") continue;
    // Every effect has a level, so it has no row in the table. A table parameter could not be
    // called "type" or "level", since both keys are taken before the search below.
    if (key == "level") {
      e.level = readUnit(*it, where);
      continue;
    }
    const ParamRange* p = nullptr;
    // Searches this effect's own rows only: "delay" exists for chorus, flanger and echo, each time
    // with a different id and its own limits.
    for (const ParamRange& ps : kind->params)
      if (key == ps.name) p = &ps;
    if (!p) fail(where, "unknown parameter of " + e.type);
    if (!it->is_number()) fail(where, "expected a number, got " + jsonExcerpt(*it));
    const double v = it->get<double>();
    // What counts is the value and not how it is written: 90.0 passes as whole, 90.5 does not.
    if (p->integer && v != std::floor(v)) fail(where, "expected a whole number, got " + jsonExcerpt(*it));
    if (!(v >= p->min && v <= p->max))
      fail(where,
           jsonExcerpt(*it) + " is out of range (" + number(p->min) + " to " + number(p->max) + ")");
    // The value is held as a float even for whole-number parameters; the `integer` flag goes with
    // it so that a user of the effect can tell the two sorts apart.
    e.params.push_back({key, p->id, p->integer, static_cast<float>(v)});
  }
  return e;
}

// Mixers read from asset files, by normalised path. Entries are never removed, so a file changed
// on disk is not read again while the process runs.
std::map<std::string, std::shared_ptr<const AudioMixer>>& loaded() {
  static std::map<std::string, std::shared_ptr<const AudioMixer>> m;
  return m;
}

// The mixer given to setActive; null means no override, and active() goes on to the asset file.
std::shared_ptr<const AudioMixer>& overridden() {
  static std::shared_ptr<const AudioMixer> m;
  return m;
}

// Each mixer takes the next number, empty ones included. The counter is not atomic, so mixers must
// not be constructed on several threads at once.
std::uint64_t g_nextSerial = 1;

}  // namespace

// The constructor is private, which is why the functions below use `new` inside a shared_ptr:
// std::make_shared could not reach it.
AudioMixer::AudioMixer() : serial_(g_nextSerial++) {}

// Never returns null: a text that cannot be used gives a mixer without groups. Faults count at two
// levels. A group that is not an object, has no name or repeats one is dropped whole, while a
// fault in another field costs that field only and the group stays.
std::shared_ptr<AudioMixer> AudioMixer::parse(const std::string& text, const std::string& file) {
  std::shared_ptr<AudioMixer> m(new AudioMixer());
  // Builds lines such as "mixer.json: groups[1].volume: 1.5 is out of range (0 to 1)".
  auto report = [&file](const Fault& f) { log().error(file + ": " + f.field + ": " + f.what); };
  Json doc;
  std::string error;
  if (!parseJson(text, file, doc, error)) {
    log().error(error);
    return m;
  }
  // An empty list passes and gives a mixer without groups and without an error line. Other keys
  // beside "groups" are not looked at.
  if (!doc.is_object() || !doc.contains("groups") || !doc["groups"].is_array()) {
    report({"groups", "expected a list of groups"});
    return m;
  }
  const Json& list = doc["groups"];
  // Names of the groups accepted so far, used both to refuse duplicates and to check parents. A
  // dropped group is not in it, so a child that names one gets a fault and becomes a top group.
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Counts places in the asset's list, dropped groups included, so the number in an error line
    // can differ from the index in groups_.
    const std::string field = "groups[" + std::to_string(i) + "]";
    const Json& j = list[i];
    MixerGroup g;
    // The name is checked ahead of the other fields because a group without a usable one cannot be
    // looked up or named as a parent.
    try {
      if (!j.is_object()) fail(field, "expected an object, got " + jsonExcerpt(j));
      if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        fail(field + ".name", "missing group name");
      g.name = j["name"].get<std::string>();
      // The first group of a name wins; the later one is dropped with everything in it.
      if (names.count(g.name)) fail(field + ".name", "a second group '" + g.name + "'");
    } catch (const Fault& f) {
      report(f);
      continue;
    }
    // The rest of a group's faults cost only the faulty part: a bad effect list leaves the
    // group clean, a bad volume leaves it at full level.
    bool effectsBad = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const std::string where = field + "." + key;
      try {
        // Already read above; the empty branch keeps it from being reported as an unknown field.
        if (key == "name") {
        } else if (key == "parent") {
          if (!it->is_string()) fail(where, "expected a group name, got " + jsonExcerpt(*it));
          const std::string parent = it->get<std::string>();
          // Parents come first, so a loop of parents cannot be written.
          if (!names.count(parent)) fail(where, "no group '" + parent + "' above this one");
          g.parent = parent;
        } else if (key == "volume") {
          g.volume = readUnit(*it, where);
        } else if (key == "dry") {
          g.dry = readUnit(*it, where);
        } else if (key == "effects") {
          if (!it->is_array()) fail(where, "expected a list of effects, got " + jsonExcerpt(*it));
          // Collected aside and moved in only when the whole list has been read. If the third
          // effect of three is faulty, the group ends up with none rather than with the first two.
          std::vector<MixerEffect> effects;
          for (std::size_t k = 0; k < it->size(); ++k)
            effects.push_back(readEffect((*it)[k], where + "[" + std::to_string(k) + "]"));
          g.effects = std::move(effects);
        } else {
          fail(where, "unknown field");
        }
      } catch (const Fault& f) {
        report(f);
        effectsBad = effectsBad || key == "effects";
      }
    }
    // Done after the loop because "dry" may be read before or after "effects". With dry at 0.2 and
    // its effects lost, the group would otherwise play at a fifth of its level.
    if (effectsBad) g.dry = 1;  // a clean group plays its sound in full
    // Added only once the group's fields are read, so a group that names itself as its parent is
    // refused as well.
    names.insert(g.name);
    m->groups_.push_back(std::move(g));
  }
  return m;
}

// Like parse, gives an empty mixer instead of null on failure, so callers need no null check.
std::shared_ptr<AudioMixer> AudioMixer::load(const std::filesystem::path& file) {
  std::string text, error;
  if (!readFile(file, FileKind::Mixer, text, error)) {
    log().error(error + "; no mixer groups");
    return std::shared_ptr<AudioMixer>(new AudioMixer());
  }
  return parse(text, file.string());
}

// Looks in a fixed order: the override, then the current engine's asset file. The result is never
// null, and holding it keeps the mixer alive even if setActive replaces it meanwhile.
std::shared_ptr<const AudioMixer> AudioMixer::active() {
  if (overridden()) return overridden();
  if (!Engine::hasCurrent()) {
    // One shared empty mixer, so its serial stays the same from call to call; a new one each time
    // would look like a changed mixer to whoever compares serials.
    static const std::shared_ptr<const AudioMixer> none(new AudioMixer());
    return none;
  }
  const std::filesystem::path file = Engine::current().assetDir() / "audio" / "mixer.json";
  // Normalising makes "game/./audio/mixer.json" and "game/audio/mixer.json" one cache entry. It
  // works on the text alone and does not resolve symbolic links.
  const std::string key = file.lexically_normal().string();
  auto& cache = loaded();
  auto it = cache.find(key);
  // A failed load is cached too, as an empty mixer, so a missing file logs its error once per path
  // and not on each call.
  if (it == cache.end()) it = cache.emplace(key, load(file)).first;
  return it->second;
}

void AudioMixer::setActive(std::shared_ptr<const AudioMixer> mixer) {
  overridden() = std::move(mixer);
}

// The pointer leads into groups_, so it is valid only while the mixer lives; keep the shared_ptr
// for as long as the group is used.
const MixerGroup* AudioMixer::group(const std::string& name) const {
  for (const MixerGroup& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

// Walks up the parents and multiplies: a group at 0.5 under a parent at 0.8 gives 0.4. An unknown
// name gives 1, so such a sound is not turned down. The walk ends because parse accepts only
// parents listed earlier.
float AudioMixer::volume(const std::string& name) const {
  float v = 1;
  for (const MixerGroup* g = group(name); g; g = g->parent.empty() ? nullptr : group(g->parent))
    v *= g->volume;
  return v;
}

// Nearest group first: a group with an echo under a parent with a reverb and a compressor gives
// echo, reverb, compressor. The list is empty for an unknown name, and its pointers belong to this
// mixer and must not outlive it.
std::vector<const MixerEffect*> AudioMixer::chain(const std::string& name) const {
  std::vector<const MixerEffect*> out;
  for (const MixerGroup* g = group(name); g; g = g->parent.empty() ? nullptr : group(g->parent))
    for (const MixerEffect& e : g->effects) out.push_back(&e);
  return out;
}

}  // namespace eng
