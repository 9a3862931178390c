// A mixer group's sound made in software: the source's pitch and the group's effects rendered
// into the samples themselves, so a clip sounds the same on every device, effects or none.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

class AudioClip;
class AudioMixer;
struct MixerEffect;

class SoftEffects {
 public:
  /// How much ring-out (echo, feedback) may follow the last sample of the input.
  static constexpr float kMaxTail = 0.3f;
  /// The longest output rendered, in seconds; a longer one is refused.
  static constexpr float kMaxSeconds = 600.f;

  /// `mono` (at `rate` samples a second) resampled by `pitch` (the output is shorter by the
  /// pitch), then out = dry * x + sum(level * effect(x)) over the chain of `group` in `mixer`
  /// (its own effects, then its parents'), times the group's volume, kept inside [-1, 1] by a
  /// soft limit. No mixer or an empty group name: the pitch alone. A group the mixer lacks, or an
  /// effect kind made nowhere here, logs one line (once per group, once per kind) and is left
  /// out. `bypass` drops the effects and plays the group's sound in full, as a source that
  /// bypasses effects does. Empty (and one error line) when the output would be too long.
  std::vector<float> render(const float* mono, std::size_t n, int rate, float pitch, const AudioMixer* mixer,
                            const std::string& group, bool bypass = false);
  /// The same for a clip (channels averaged to mono) into a new mono clip called `name` at the
  /// clip's rate; null when the clip has no samples or the output cannot be made.
  std::shared_ptr<AudioClip> renderClip(const AudioClip& clip, float pitch, const AudioMixer* mixer,
                                        const std::string& group, bool bypass, const std::string& name);

  /// Band-limited resampling by `pitch` (windowed sinc, cut off below the new Nyquist rate when
  /// the pitch is above 1): ceil(n / pitch) samples.
  static std::vector<float> resample(const float* x, std::size_t n, float pitch);
  /// One effect alone on `x`, wet only (its level not applied), with `tail` extra samples of
  /// ring-out; empty when the kind is made nowhere here.
  static std::vector<float> effect(const MixerEffect& e, const float* x, std::size_t n, int rate, std::size_t tail = 0);
  /// Whether `effect` can make the kind `type`.
  static bool known(const std::string& type);

 private:
  std::set<std::string> reported_;  // "group" and "group/type" already logged
};

}  // namespace eng
