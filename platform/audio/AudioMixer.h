// The game's mixer: named groups read from audio/mixer.json, each with a parent, a volume and a
// chain of device effects that sources routed to the group are sent through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eng {

/// One effect of a group, checked against the device's effect table when read.
struct MixerEffect {
  struct Param {
    std::string name;
    int id = 0;  // the device's parameter number
    bool integer = false;
    float value = 0;
  };
  std::string type;  // e.g. "ring_modulator"
  int typeId = 0;    // the device's effect number
  float level = 1;   // how loud the effected sound is sent, 0..1
  std::vector<Param> params;
};

struct MixerGroup {
  std::string name;
  std::string parent;  // empty: a top group
  float volume = 1;    // 0..1, times the parents' volumes
  float dry = 1;       // 0..1: how much of the unaffected sound plays beside the effects
  std::vector<MixerEffect> effects;
};

class AudioMixer {
 public:
  /// Reads a mixer from JSON text; `file` names it in error lines. Bad fields log one line each
  /// naming the file and the field; a group with a bad effect keeps no effects.
  static std::shared_ptr<AudioMixer> parse(const std::string& text, const std::string& file);
  /// Reads a mixer file; an empty mixer and one error line when it cannot be read.
  static std::shared_ptr<AudioMixer> load(const std::filesystem::path& file);
  /// The mixer sources use: the one set with setActive, else <assetDir>/audio/mixer.json of the
  /// current engine (read once per folder), else an empty one.
  static std::shared_ptr<const AudioMixer> active();
  /// Overrides the mixer sources use (null: back to the asset file).
  static void setActive(std::shared_ptr<const AudioMixer> mixer);

  const std::vector<MixerGroup>& groups() const { return groups_; }
  /// The group called `name`, null when there is none.
  const MixerGroup* group(const std::string& name) const;
  /// The group's volume times its parents'.
  float volume(const std::string& name) const;
  /// The effects a source of the group goes through: the group's own, then its parents'.
  std::vector<const MixerEffect*> chain(const std::string& name) const;
  /// Never reused, so a device can tell a new mixer from a freed one at the same address.
  std::uint64_t serial() const { return serial_; }

 private:
  AudioMixer();
  std::vector<MixerGroup> groups_;
  std::uint64_t serial_;
};

}  // namespace eng
