// Reading and writing the settings records in scene files.
#include "voice/Config.h"

#include <cmath>
#include <functional>
#include <map>

namespace SR = Brackwell::Plugins::SpeechRepeater;
using eng::Json;
using eng::jsonExcerpt;
using eng::ReadContext;

namespace Brackwell::Plugins::SpeechRepeater {
// The switch has no default, so a number cast to the enum from outside 0 to 2, such as 7, leaves
// it and gives "UNKNOWN". A new voice type needs a case here as well as a wider bound in the
// codec's read.
const char* toString(Enumerators::AudioMixerOutputType t) {
  switch (t) {
    case Enumerators::AudioMixerOutputType::DEFAULT:
      return "DEFAULT";
    case Enumerators::AudioMixerOutputType::ROBOT:
      return "ROBOT";
    case Enumerators::AudioMixerOutputType::TEENAGER:
      return "TEENAGER";
  }
  return "UNKNOWN";
}
}  // namespace Brackwell::Plugins::SpeechRepeater

namespace {

using eng::detail::readRecord;

// Both bounds are inclusive. The value is stored in v before it is checked, so callers pass a
// field of a working copy, not of the caller's record.
void readFloatIn(const Json& j, float& v, float lo, float hi, const ReadContext& c) {
  eng::FieldCodec<float>::read(j, v, c);
  if (v < lo || v > hi) c.fail("expected a number from " + Json(lo).dump() + " to " + Json(hi).dump() + ", got " + jsonExcerpt(j));
}

}  // namespace

void eng::FieldCodec<SR::Enumerators::AudioMixerOutputType>::read(const Json& j, SR::Enumerators::AudioMixerOutputType& v,
                                                                 const ReadContext& c) {
  // Starts out of range, so n never holds a valid type unless toInt has set it.
  int n = -1;
  // The upper bound is tied to TEENAGER being the last enumerator: 2 is accepted, 3 is refused.
  if (!eng::detail::toInt(j, n) || n < 0 || n > 2)
    c.fail("expected a voice type 0 (DEFAULT), 1 (ROBOT) or 2 (TEENAGER), got " + jsonExcerpt(j));
  v = static_cast<SR::Enumerators::AudioMixerOutputType>(n);
}

// Written as the number, not the name from toString, because read accepts integers only.
Json eng::FieldCodec<SR::Enumerators::AudioMixerOutputType>::write(const SR::Enumerators::AudioMixerOutputType& v) {
  return static_cast<int>(v);
}

void eng::FieldCodec<SR::Config>::read(const Json& j, SR::Config& v, const ReadContext& c) {
  // Work on a copy of what v already holds: a field absent from the scene keeps that value, which
  // for a fresh record is its default. The handlers below fill r, and v changes only once
  // readRecord has returned.
  SR::Config r = v;
  readRecord(j, c,
             {{"sampleRate",
               [&r](const Json& x, const ReadContext& k) {
                 // The range a clip can be made at: the ring and every recording use this rate.
                 if (!eng::detail::toInt(x, r.sampleRate) || r.sampleRate < 1000 || r.sampleRate > 384000)
                   k.fail("expected a sample rate from 1000 to 384000 Hz, got " + jsonExcerpt(x));
               }},
              {"voiceDetectionThreshold",
               [&r](const Json& x, const ReadContext& k) {
                 // The type test comes first so that get runs on numbers only. No range is
                 // imposed, so zero and negative thresholds are accepted.
                 if (!x.is_number() || !std::isfinite(x.get<double>()))
                   k.fail("expected a number, got " + jsonExcerpt(x));
                 r.voiceDetectionThreshold = x.get<double>();
               }},
              {"useVolumeMultiplier", [&r](const Json& x, const ReadContext& k) {
                 eng::FieldCodec<bool>::read(x, r.useVolumeMultiplier, k);
               }},
              {"audioVolumeMultiplier", [&r](const Json& x, const ReadContext& k) {
                 eng::FieldCodec<float>::read(x, r.audioVolumeMultiplier, k);
               }},
              {"delayBeforeStartListening", [&r](const Json& x, const ReadContext& k) {
                 // Compared with summed frame times in MediaManager::Update, so the unit is that
                 // of deltaTime. With 0 the wait ends on the first update after playback stops.
                 readFloatIn(x, r.delayBeforeStartListening, 0.f, 3600.f, k);
               }}});
  v = r;
}

Json eng::FieldCodec<SR::Config>::write(const SR::Config& v) {
  // The keys must match those in read letter for letter, since an unknown key fails the scene when
  // the output is loaded again.
  return Json{{"sampleRate", v.sampleRate},
              {"voiceDetectionThreshold", v.voiceDetectionThreshold},
              {"useVolumeMultiplier", v.useVolumeMultiplier},
              {"audioVolumeMultiplier", v.audioVolumeMultiplier},
              {"delayBeforeStartListening", v.delayBeforeStartListening}};
}

// Reads one routing; the "outputs" list of AudioConfig calls it for each element.
void eng::FieldCodec<SR::AudioMixerOutput>::read(const Json& j, SR::AudioMixerOutput& v, const ReadContext& c) {
  SR::AudioMixerOutput r = v;
  readRecord(j, c,
             {{"audioMixerOutputType", [&r](const Json& x, const ReadContext& k) {
                 eng::FieldCodec<SR::Enumerators::AudioMixerOutputType>::read(x, r.audioMixerOutputType, k);
               }},
              {"mixer", [&r](const Json& x, const ReadContext& k) { eng::FieldCodec<std::string>::read(x, r.mixer, k); }}});
  v = r;
}

Json eng::FieldCodec<SR::AudioMixerOutput>::write(const SR::AudioMixerOutput& v) {
  return Json{{"audioMixerOutputType", static_cast<int>(v.audioMixerOutputType)}, {"mixer", v.mixer}};
}

void eng::FieldCodec<SR::AudioConfig>::read(const Json& j, SR::AudioConfig& v, const ReadContext& c) {
  SR::AudioConfig r = v;
  // Makes a handler for one bool field from a pointer to member, so the five flags share one body.
  // The inner lambda takes m by value because the parameter is gone once flag returns; r is taken
  // by reference and outlives the readRecord call.
  auto flag = [&r](bool SR::AudioConfig::*m) {
    return [&r, m](const Json& x, const ReadContext& k) { eng::FieldCodec<bool>::read(x, r.*m, k); };
  };
  readRecord(
      j, c,
      {{"volume", [&r](const Json& x, const ReadContext& k) { readFloatIn(x, r.volume, 0.f, 1.f, k); }},
       {"spatialBlend", [&r](const Json& x, const ReadContext& k) { readFloatIn(x, r.spatialBlend, 0.f, 1.f, k); }},
       {"priority",
        [&r](const Json& x, const ReadContext& k) {
          // Read into an int so the range is tested before narrowing: stored straight into the
          // 8-bit field, 256 would wrap to 0 and look valid.
          int p = 0;
          if (!eng::detail::toInt(x, p) || p < 0 || p > 255) k.fail("expected an integer from 0 to 255, got " + jsonExcerpt(x));
          r.priority = static_cast<std::uint8_t>(p);
        }},
       {"pitch",
        [&r](const Json& x, const ReadContext& k) {
          // The engine's sources refuse a pitch of 0 or below.
          eng::FieldCodec<float>::read(x, r.pitch, k);
          // Phrased as "not above 0" so that a not-a-number value is refused too; a test for "0 or
          // below" would let it pass.
          if (!(r.pitch > 0.f)) k.fail("expected a pitch above 0, got " + jsonExcerpt(x));
        }},
       {"stereoPan", [&r](const Json& x, const ReadContext& k) { readFloatIn(x, r.stereoPan, -1.f, 1.f, k); }},
       {"mute", flag(&SR::AudioConfig::mute)},
       {"bypassEffects", flag(&SR::AudioConfig::bypassEffects)},
       {"bypassListenerEffects", flag(&SR::AudioConfig::bypassListenerEffects)},
       {"bypassReverbZones", flag(&SR::AudioConfig::bypassReverbZones)},
       {"playOnAwake", flag(&SR::AudioConfig::playOnAwake)},
       {"currentAudioMixerOutputType",
        [&r](const Json& x, const ReadContext& k) {
          eng::FieldCodec<SR::Enumerators::AudioMixerOutputType>::read(x, r.currentAudioMixerOutputType, k);
        }},
       {"outputs", [&r](const Json& x, const ReadContext& k) {
          if (!x.is_array()) k.fail("expected a list, got " + jsonExcerpt(x));
          // The scene's list replaces the old one instead of merging with it: every entry restarts
          // from its defaults, and an empty list clears the routings. Sizing it first makes
          // r.outputs[i] valid in the loop.
          r.outputs.assign(x.size(), {});
          for (std::size_t i = 0; i < x.size(); ++i) {
            // A fresh copy of the context for each element keeps the suffixes from piling up: the
            // second entry's path ends in "[1]", not "[0][1]".
            ReadContext e = k;
            e.where += "[" + std::to_string(i) + "]";
            eng::FieldCodec<SR::AudioMixerOutput>::read(x[i], r.outputs[i], e);
          }
        }}});
  v = r;
}

Json eng::FieldCodec<SR::AudioConfig>::write(const SR::AudioConfig& v) {
  // Created as an array so that a record without routings writes an empty list, which read
  // accepts; a default Json value is null and would be refused there.
  Json outputs = Json::array();
  for (const auto& o : v.outputs) outputs.push_back(eng::FieldCodec<SR::AudioMixerOutput>::write(o));
  return Json{{"volume", v.volume},
              {"spatialBlend", v.spatialBlend},
              {"priority", static_cast<int>(v.priority)},
              {"pitch", v.pitch},
              {"stereoPan", v.stereoPan},
              {"mute", v.mute},
              {"bypassEffects", v.bypassEffects},
              {"bypassListenerEffects", v.bypassListenerEffects},
              {"bypassReverbZones", v.bypassReverbZones},
              {"playOnAwake", v.playOnAwake},
              {"currentAudioMixerOutputType", static_cast<int>(v.currentAudioMixerOutputType)},
              {"outputs", outputs}};
}
