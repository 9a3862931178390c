// The audio device on OpenAL Soft: sound card, loopback rendering, the silent stand-in, voices
// and the buffers made from clips.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WavWriter.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/QuietBackends.h"
#include "platform/audio/SoftEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr float kMinPitch = 0.001f;
// Effect sends asked for per source: enough for the longest chain the mixer asset uses.
constexpr int kWantedSends = 4;

std::uint64_t g_nextSerial = 1;
AudioDevice* g_live = nullptr;  // a plain pointer, so it outlives every static that uses it

// Copies of one clip sounding at once; the oldest gives way to a new one. A crowd of one sound
// (platforms bursting together, a step every physics step) adds nothing past a few.
constexpr int kVoicesPerClip = 4;
// Renderings kept for clips played again (the same repeat, the same effect).
constexpr std::size_t kKeptRenderings = 8;

float clampGain(float g) { return std::isfinite(g) ? std::max(0.f, g) : 0.f; }
float clampPitch(float p) { return std::isfinite(p) ? std::max(kMinPitch, p) : 1.f; }

/// A group whose every effect our DSP makes is rendered in software, so it sounds the same on
/// every device; one the DSP cannot make is left to the device's effects.
bool madeInSoftware(const AudioMixer& mixer, const std::string& group) {
  const auto chain = mixer.chain(group);
  return !chain.empty() &&
         std::all_of(chain.begin(), chain.end(), [](const MixerEffect* e) { return SoftEffects::known(e->type); });
}

}  // namespace

struct AudioDevice::Impl {
  struct Voice {
    bool used = false;
    ALuint source = 0;
    ALuint buffer = 0;  // attached to the source
    std::shared_ptr<AudioClip> clip;
    // Time kept by hand on the silent device: the clip position in seconds at `since`.
    bool started = false;
    bool paused = false;
    bool loop = false;
    float pitch = 1;
    double position = 0;
    double since = 0;
    float gain = 1;         // as asked, before the group's volume
    float groupVolume = 1;  // the mixer group's, parents included
    std::string group;      // the mixer group it plays through, empty for none
    float playerGain = 1;   // the player's volumes of the group and its parents
    int sendsUsed = 0;
    bool filtered = false;  // the direct path goes through a group's dry filter
    // A group rendered in software: `clip` is then the rendering of `given` at `softPitch`.
    std::shared_ptr<const AudioMixer> softMixer;
    std::string softGroup;
    bool softBypass = false;
    float softPitch = 1;
    std::shared_ptr<AudioClip> given;
    std::uint64_t order = 0;  // when it last started, to find the oldest copy of a clip
  };
  /// A clip rendered through a group at a pitch, kept while the clip it came from is unchanged.
  struct Rendering {
    std::weak_ptr<AudioClip> from;
    std::uint64_t revision = 0;
    float pitch = 1;
    std::string group;
    bool bypass = false;
    std::uint64_t mixer = 0;
    std::shared_ptr<AudioClip> clip;
  };
  /// A mixer group made on this device: one effect slot per effect of its chain, and the
  /// filter that turns its unaffected sound down.
  struct Route {
    std::vector<ALuint> slots;
    ALuint filter = 0;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  bool renderFloat = false;   // float output has no dither, so silence renders as exact zeros
  bool floatBuffers = false;  // clips upload without losing precision
  bool directChannels = false;
  std::vector<ALuint> buffers;  // held by clips
  std::vector<ALuint> retired;  // replaced while a voice still played them
  std::vector<float> scratch;
  std::vector<Voice> voices;  // voice id = index + 1
  bool outOfVoicesLogged = false;
  bool efx = false;
  int sends = 0;
  std::map<std::string, Route> routes;  // by group name, for the mixer `routesMixer`
  std::uint64_t routesMixer = 0;
  std::vector<ALuint> effects, slots, filters;  // everything the routes made, to delete at close
  std::vector<Rendering> renderings;            // newest last
  SoftEffects soft;
  std::unique_ptr<MasterLimiter> limiter;  // on the rendered mix
  unsigned card = 0;  // the sound card the mix is fed to through SDL (0: none)
  std::mutex tapLock;  // the tap is called on the card's thread
  MixTap tap;
  std::vector<float> cardScratch;  // the card's own, on its thread
  std::uint64_t plays = 0;
  std::map<std::string, float> groupGains;  // the player's volume of a group, where set

  void bind() const {
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
  Voice* voice(int id) {
    if (id < 1 || id > static_cast<int>(voices.size())) return nullptr;
    Voice& v = voices[static_cast<std::size_t>(id - 1)];
    return v.used ? &v : nullptr;
  }
  ALint state(const Voice& v) const {
    ALint s = AL_STOPPED;
    bind();
    alGetSourcei(v.source, AL_SOURCE_STATE, &s);
    return s;
  }
  static double now() { return Engine::hasCurrent() ? Engine::current().clock().realtime : 0.0; }
  /// The player's volume for a voice of `group`: the group's, times its parents'.
  float playerGainOf(const std::string& group) const {
    if (groupGains.empty() || group.empty()) return 1;
    const std::shared_ptr<const AudioMixer> mixer = AudioMixer::active();
    float g = 1;
    std::string name = group;
    for (int depth = 0; !name.empty() && depth < 32; ++depth) {
      if (auto it = groupGains.find(name); it != groupGains.end()) g *= it->second;
      const MixerGroup* mg = mixer ? mixer->group(name) : nullptr;
      name = mg ? mg->parent : std::string();
    }
    return g;
  }
  void applyGain(const Voice& v) const { alSourcef(v.source, AL_GAIN, v.gain * v.groupVolume * v.playerGain); }
  static double position(const Voice& v) { return v.position + (v.paused ? 0.0 : (now() - v.since) * v.pitch); }
  /// Whether `v` is sounding (not paused, stopped or finished).
  bool sounding(const Voice& v) const {
    if (!v.used || !v.started || !clipUsable(v)) return false;
    if (context) return state(v) == AL_PLAYING;
    // Within a hair of the end counts as ended, so the silent device stops on the same frame as
    // the loopback one despite the frame times' rounding.
    return !v.paused && (v.loop || position(v) + 1e-6 < static_cast<double>(v.clip->length()));
  }
  /// Stops the oldest copies of what `v` plays until there is room for `v`.
  void makeRoom(const Voice& v) {
    const AudioClip* clip = v.given ? v.given.get() : v.clip.get();
    for (;;) {
      Voice* oldest = nullptr;
      int copies = 0;
      for (Voice& o : voices)
        if (&o != &v && (o.given ? o.given.get() : o.clip.get()) == clip && sounding(o)) {
          ++copies;
          if (!oldest || o.order < oldest->order) oldest = &o;
        }
      if (copies < kVoicesPerClip) return;
      oldest->started = false;
      if (context) alSourceStop(oldest->source);
    }
  }
  static bool clipUsable(const Voice& v) {
    // A rendering stops with the clip it was made from, as that clip itself would.
    return v.clip && !v.clip->destroyed() && v.clip->samples() > 0 && !(v.given && v.given->destroyed());
  }

  /// `clip` through `group` of `mixer` at `pitch`, made once and kept; null when it cannot be made
  /// (the renderer has said why).
  std::shared_ptr<AudioClip> rendering(const std::shared_ptr<AudioClip>& clip, float pitch, const AudioMixer& mixer,
                                       const std::string& group, bool bypass) {
    std::erase_if(renderings, [](const Rendering& r) {
      const auto from = r.from.lock();
      return !from || from->destroyed() || from->revision_ != r.revision;
    });
    for (auto it = renderings.begin(); it != renderings.end(); ++it)
      if (it->from.lock() == clip && it->pitch == pitch && it->group == group && it->bypass == bypass &&
          it->mixer == mixer.serial()) {
        std::rotate(it, it + 1, renderings.end());
        return renderings.back().clip;
      }
    std::shared_ptr<AudioClip> made = soft.renderClip(*clip, pitch, &mixer, group, bypass, clip->name() + " (" + group + ")");
    if (!made) return nullptr;
    if (renderings.size() >= kKeptRenderings) renderings.erase(renderings.begin());
    renderings.push_back({clip, clip->revision_, pitch, group, bypass, mixer.serial(), made});
    return made;
  }

  void detach(Voice& v) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.buffer = 0;
  }
  /// Deletes replaced buffers that no sounding voice plays any more.
  void sweepRetired() {
    if (retired.empty()) return;
    bind();
    std::erase_if(retired, [this](ALuint b) {
      for (Voice& v : voices) {
        if (!v.used || v.buffer != b) continue;
        const ALint s = state(v);
        if (s == AL_PLAYING || s == AL_PAUSED) return false;
        detach(v);
      }
      alDeleteBuffers(1, &b);
      return true;
    });
  }
  /// The buffer holding `clip` on this device, made or refilled when needed; 0 when it cannot be.
  ALuint bufferFor(AudioClip& clip, std::uint64_t serial) {
    if (clip.destroyed() || clip.samples() == 0) return 0;
    if (clip.bufferDevice_ == serial && clip.buffer_ && !clip.dirty_) return clip.buffer_;
    if (clip.bufferDevice_ == serial && clip.buffer_) {
      // Voices still playing the old samples finish them; the buffer goes when they stop.
      std::erase(buffers, clip.buffer_);
      retired.push_back(clip.buffer_);
    }
    clip.buffer_ = 0;
    clip.bufferDevice_ = 0;
    bind();
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    const bool stereo = clip.channels() == 2;
    const std::vector<float>& d = clip.data();
    const auto freq = static_cast<ALsizei>(clip.frequency());
    if (floatBuffers) {
      scratch.resize(d.size());
      std::transform(d.begin(), d.end(), scratch.begin(), [](float v) { return std::clamp(v, -1.f, 1.f); });
      alBufferData(b, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, scratch.data(),
                   static_cast<ALsizei>(scratch.size() * sizeof(float)), freq);
    } else {
      std::vector<std::int16_t> pcm(d.size());
      std::transform(d.begin(), d.end(), pcm.begin(), pcm16);
      alBufferData(b, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), freq);
    }
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &b);
      return 0;
    }
    buffers.push_back(b);
    clip.buffer_ = b;
    clip.bufferDevice_ = serial;
    clip.dirty_ = false;
    return b;
  }
  /// Settings every source gets once: non-spatial, at the listener, never attenuated.
  void setUpContext() {
    bind();
    alDistanceModel(AL_NONE);
    floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    efx = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
    ALCint n = 0;
    if (efx) alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &n);
    sends = std::max(0, static_cast<int>(n));
  }
  void dropRoutes() {
    bind();
    for (Voice& v : voices)
      if (v.used) clearSends(v);
    if (!slots.empty()) alDeleteAuxiliaryEffectSlots(static_cast<ALsizei>(slots.size()), slots.data());
    if (!effects.empty()) alDeleteEffects(static_cast<ALsizei>(effects.size()), effects.data());
    if (!filters.empty()) alDeleteFilters(static_cast<ALsizei>(filters.size()), filters.data());
    slots.clear();
    effects.clear();
    filters.clear();
    routes.clear();
  }
  void clearSends(Voice& v) {
    for (int i = 0; i < v.sendsUsed; ++i) alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, i, AL_FILTER_NULL);
    v.sendsUsed = 0;
    if (v.filtered) alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
    v.filtered = false;
  }
  /// One effect slot holding `e`; 0 when the device cannot make it.
  ALuint makeSlot(const MixerEffect& e, const std::string& group) {
    alGetError();
    ALuint effect = 0, slot = 0;
    alGenEffects(1, &effect);
    if (alGetError() != AL_NO_ERROR) return 0;
    effects.push_back(effect);
    alEffecti(effect, AL_EFFECT_TYPE, e.typeId);
    if (alGetError() != AL_NO_ERROR) {
      log().error("Audio mixer: group '" + group + "': the device has no '" + e.type + "' effect; it is left out");
      return 0;
    }
    for (const MixerEffect::Param& p : e.params) {
      if (p.integer)
        alEffecti(effect, p.id, static_cast<ALint>(p.value));
      else
        alEffectf(effect, p.id, p.value);
    }
    if (alGetError() != AL_NO_ERROR)
      log().error("Audio mixer: group '" + group + "': the device refused a parameter of '" + e.type + "'");
    alGenAuxiliaryEffectSlots(1, &slot);
    if (alGetError() != AL_NO_ERROR) {
      log().error("Audio mixer: group '" + group + "': the device has no more effect slots");
      return 0;
    }
    slots.push_back(slot);
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    alAuxiliaryEffectSlotf(slot, AL_EFFECTSLOT_GAIN, e.level);
    return slot;
  }
  /// The group's slots and filter on this device, made the first time a voice is sent there.
  const Route& route(const AudioMixer& mixer, const std::string& name) {
    if (routesMixer != mixer.serial()) {
      dropRoutes();
      routesMixer = mixer.serial();
    }
    if (auto it = routes.find(name); it != routes.end()) return it->second;
    Route r;
    bind();
    const auto chain = mixer.chain(name);
    // This OpenAL has no slot-to-slot targets, so a chain is sent in parallel: one send per effect.
    if (static_cast<int>(chain.size()) > sends)
      log().error("Audio mixer: group '" + name + "' has " + std::to_string(chain.size()) +
                  " effects and the device sends to " + std::to_string(sends) + "; the rest are left out");
    for (const MixerEffect* e : chain) {
      if (static_cast<int>(r.slots.size()) >= sends) break;
      if (ALuint slot = makeSlot(*e, name)) r.slots.push_back(slot);
    }
    const MixerGroup* g = mixer.group(name);
    if (g && g->dry < 1 && !r.slots.empty()) {
      alGetError();
      alGenFilters(1, &r.filter);
      if (alGetError() == AL_NO_ERROR) {
        filters.push_back(r.filter);
        alFilteri(r.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        alFilterf(r.filter, AL_LOWPASS_GAIN, g->dry);
        alFilterf(r.filter, AL_LOWPASS_GAINHF, 1.f);
      } else {
        r.filter = 0;
      }
    }
    return routes.emplace(name, std::move(r)).first->second;
  }
};

AudioDevice::AudioDevice(Kind kind, int rate, bool makeCurrent)
    : kind_(kind), rate_(rate), serial_(g_nextSerial++), makesCurrent_(makeCurrent), impl_(std::make_unique<Impl>()) {
  nextLive_ = g_live;
  g_live = this;
}

AudioDevice::~AudioDevice() {
  for (AudioDevice** p = &g_live; *p; p = &(*p)->nextLive_)
    if (*p == this) {
      *p = nextLive_;
      break;
    }
  Impl& m = *impl_;
#ifndef __EMSCRIPTEN__
  // The card's thread renders from the context: it stops before the context goes.
  if (m.card) {
    SDL_CloseAudioDevice(m.card);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
#endif
  if (m.context) {
    m.bind();
    for (auto& v : m.voices)
      if (v.used) {
        m.detach(v);
        alDeleteSources(1, &v.source);
      }
    m.voices.clear();  // clips that go now find this device gone and leave their buffers to us
    m.dropRoutes();
    m.buffers.insert(m.buffers.end(), m.retired.begin(), m.retired.end());
    if (!m.buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(m.buffers.size()), m.buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m.context);
  }
  if (m.device) alcCloseDevice(m.device);
}

std::unique_ptr<AudioDevice> AudioDevice::silent(const std::string& why) {
  log().warning("No audio device: " + why + "; sound is off");
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Null, 44100, true));
}

std::unique_ptr<AudioDevice> AudioDevice::openNull() {
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Null, 44100, true));
}

#ifndef __EMSCRIPTEN__
namespace {
/// The card's thread asks for sound: the loopback's mix, through the limiter.
void feedCard(void* user, Uint8* stream, int bytes) {
  auto& m = *static_cast<AudioDevice::Impl*>(user);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  m.render(m.device, stream, frames);
  m.limiter->process(reinterpret_cast<float*>(stream), static_cast<std::size_t>(frames));
  std::lock_guard hold(m.tapLock);
  if (m.tap) m.tap(reinterpret_cast<const float*>(stream), static_cast<std::size_t>(frames));
}
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::openThroughCard() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // The mix first: the card's callback is handed it as it opens.
  std::string why;
  std::unique_ptr<AudioDevice> dev = makeLoopback(44100, Kind::Playback, why);
  if (!dev) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Impl& m = *dev->impl_;
  m.limiter = std::make_unique<MasterLimiter>(dev->rate_);
  SDL_AudioSpec want{}, have{};
  want.freq = dev->rate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // 12 ms: a sound a tap starts is heard within the frame after
  want.callback = feedCard;
  want.userdata = &m;
  m.card = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m.card) {
    dev.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(m.card, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  log().info(std::string("Audio: the sound card plays through SDL's ") + (driver ? driver : "?") + " driver at " +
             std::to_string(have.freq) + " Hz");
  return dev;
}
#endif

std::unique_ptr<AudioDevice> AudioDevice::openDefault() {
  quietSoundBackends();
#ifndef __EMSCRIPTEN__
  // The sound card is fed by SDL from a mix made in memory, so its sound passes the same master
  // limiter as a headless run's; where SDL finds no card, OpenAL looks for one itself.
  if (std::unique_ptr<AudioDevice> dev = openThroughCard()) return dev;
#endif
  ALCdevice* d = alcOpenDevice(nullptr);
  if (!d) return silent("cannot open the default playback device");
  const ALCint attrs[] = {ALC_MAX_AUXILIARY_SENDS, kWantedSends, 0};
  ALCcontext* c = alcCreateContext(d, attrs);
  // A device without effects (the browser's) may refuse the sends attribute outright.
  if (!c) c = alcCreateContext(d, nullptr);
  if (!c) {
    alcCloseDevice(d);
    return silent("cannot start the default playback device");
  }
  ALCint rate = 0;
  alcGetIntegerv(d, ALC_FREQUENCY, 1, &rate);
  std::unique_ptr<AudioDevice> dev(new AudioDevice(Kind::Playback, rate > 0 ? rate : 44100, true));
  dev->impl_->device = d;
  dev->impl_->context = c;
  dev->impl_->setUpContext();
  return dev;
}

void AudioDevice::renderOnly() {
#if defined(__unix__) || defined(__APPLE__)
  // OpenAL Soft reads its driver list once, when it starts; "null" has no server to reach.
  setenv("ALSOFT_DRIVERS", "null", 0);
#endif
}

std::unique_ptr<AudioDevice> AudioDevice::openLoopback(int rate) {
  quietSoundBackends();
  // A loopback mix needs no sound server: otherwise OpenAL's first call starts every backend
  // it has (JACK's among them), each touching shared state outside the process.
  renderOnly();
  std::string why;
  std::unique_ptr<AudioDevice> dev = makeLoopback(rate, Kind::Loopback, why);
  return dev ? std::move(dev) : silent(why);
}

std::unique_ptr<AudioDevice> AudioDevice::makeLoopback(int rate, Kind kind, std::string& why) {
  if (rate < kMinRate || rate > kMaxRate) {
    why = "a loopback rate of " + std::to_string(rate) + " Hz is out of range";
    return nullptr;
  }
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
    why = "OpenAL has no loopback extension";
    return nullptr;
  }
  // Fetched by name: the extension's prototypes are not exported by every build.
  auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supportedFn =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openFn || !supportedFn || !renderFn) {
    why = "OpenAL's loopback extension is incomplete";
    return nullptr;
  }
  ALCdevice* d = openFn(nullptr);
  if (!d) {
    why = "cannot open a loopback device";
    return nullptr;
  }
  const bool useFloat = supportedFn(d, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) == ALC_TRUE;
  if (!useFloat && (kind != Kind::Loopback || supportedFn(d, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT) != ALC_TRUE)) {
    alcCloseDevice(d);
    why = "the loopback device cannot render stereo at " + std::to_string(rate) + " Hz";
    return nullptr;
  }
  std::vector<ALCint> attrs = {ALC_FREQUENCY,
                               rate,
                               ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               useFloat ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT,
                               ALC_MAX_AUXILIARY_SENDS,
                               kWantedSends};
  if (alcIsExtensionPresent(d, "ALC_SOFT_HRTF") == ALC_TRUE) {
    // Head-related filtering would colour the mix and differ between machines.
    attrs.push_back(ALC_HRTF_SOFT);
    attrs.push_back(ALC_FALSE);
  }
  attrs.push_back(0);
  ALCcontext* c = alcCreateContext(d, attrs.data());
  if (!c) {
    alcCloseDevice(d);
    why = "cannot start the loopback device";
    return nullptr;
  }
  std::unique_ptr<AudioDevice> dev(new AudioDevice(kind, rate, true));
  Impl& m = *dev->impl_;
  m.device = d;
  m.context = c;
  m.render = renderFn;
  m.renderFloat = useFloat;
  m.setUpContext();
  return dev;
}

AudioDevice* AudioDevice::current() {
  for (AudioDevice* d = g_live; d; d = d->nextLive_)
    if (d->makesCurrent_) return d;
  return nullptr;
}

AudioDevice& AudioDevice::active() {
  if (AudioDevice* d = current()) return *d;
  static std::unique_ptr<AudioDevice> fallback(new AudioDevice(Kind::Null, 44100, false));
  return *fallback;
}

AudioDevice* AudioDevice::find(std::uint64_t serial) {
  for (AudioDevice* d = g_live; d; d = d->nextLive_)
    if (d->serial_ == serial) return d;
  return nullptr;
}

void AudioDevice::renderFrames(int sampleFrames, std::vector<std::int16_t>& out) {
  const std::size_t n = static_cast<std::size_t>(std::max(0, sampleFrames));
  out.assign(n * 2, 0);
  Impl& m = *impl_;
  if (kind_ != Kind::Loopback || !m.render || n == 0) return;
  m.bind();
  m.scratch.resize(n * 2);
  if (m.renderFloat) {
    m.render(m.device, m.scratch.data(), sampleFrames);
  } else {
    m.render(m.device, out.data(), sampleFrames);
    std::transform(out.begin(), out.end(), m.scratch.begin(), [](std::int16_t v) { return static_cast<float>(v) / 32768.f; });
  }
  // However many sounds meet, what comes out stays under the ceiling.
  if (!m.limiter) m.limiter = std::make_unique<MasterLimiter>(rate_);
  m.limiter->process(m.scratch.data(), n);
  std::transform(m.scratch.begin(), m.scratch.end(), out.begin(), pcm16);
  std::lock_guard hold(m.tapLock);
  if (m.tap) m.tap(m.scratch.data(), n);
}

bool AudioDevice::setMixTap(MixTap tap) {
  Impl& m = *impl_;
  const bool heard = (kind_ == Kind::Loopback && m.render) || m.card != 0;
  std::lock_guard hold(m.tapLock);
  m.tap = heard ? std::move(tap) : MixTap{};
  return heard;
}

void AudioDevice::hold(bool held) {
  if (held == held_ || kind_ != Kind::Playback) return;
  held_ = held;
  Impl& m = *impl_;
#ifndef __EMSCRIPTEN__
  // The card stops asking for sound, so the mix, and every voice in it, stands still.
  if (m.card) {
    SDL_PauseAudioDevice(m.card, held ? 1 : 0);
    return;
  }
#endif
  if (!m.device || alcIsExtensionPresent(m.device, "ALC_SOFT_pause_device") != ALC_TRUE) return;
  using PauseFn = void(ALC_APIENTRY*)(ALCdevice*);
  auto fn = reinterpret_cast<PauseFn>(alcGetProcAddress(m.device, held ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT"));
  if (fn) fn(m.device);
}

void AudioDevice::setListenerGain(float gain) {
  listenerGain_ = clampGain(gain);
  if (!impl_->context) return;
  impl_->bind();
  alListenerf(AL_GAIN, listenerGain_);
}

int AudioDevice::createVoice() {
  Impl& m = *impl_;
  ALuint source = 0;
  if (m.context) {
    m.bind();
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      if (!m.outOfVoicesLogged) log().error("Audio: the device has no more voices; some sounds are not played");
      m.outOfVoicesLogged = true;
      return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    // Stereo clips keep their left and right as recorded instead of being placed as speakers.
    if (m.directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  auto slot = std::find_if(m.voices.begin(), m.voices.end(), [](const Impl::Voice& v) { return !v.used; });
  if (slot == m.voices.end()) slot = m.voices.insert(m.voices.end(), Impl::Voice{});
  *slot = Impl::Voice{};
  slot->used = true;
  slot->source = source;
  return static_cast<int>(slot - m.voices.begin()) + 1;
}

void AudioDevice::releaseVoice(int id) {
  Impl& m = *impl_;
  Impl::Voice* v = m.voice(id);
  if (!v) return;
  if (m.context) {
    m.bind();
    m.detach(*v);
    alDeleteSources(1, &v->source);
  }
  // Moved out first: dropping the last reference to a clip calls back into this device.
  std::shared_ptr<AudioClip> clip = std::move(v->clip), given = std::move(v->given);
  *v = Impl::Voice{};
  m.sweepRetired();
}

void AudioDevice::play(int id, const std::shared_ptr<AudioClip>& clip, float gain, float pitch, bool loop) {
  Impl& m = *impl_;
  Impl::Voice* v = m.voice(id);
  if (!v) return;
  std::shared_ptr<AudioClip> previous = std::move(v->clip);
  std::shared_ptr<AudioClip> previousGiven = std::move(v->given);
  v->clip = clip;
  v->softPitch = 1;
  if (v->softMixer && clip && !clip->destroyed() && clip->samples() > 0) {
    // The group's effects and the pitch are in the rendering; it plays at its own speed.
    if (std::shared_ptr<AudioClip> r = m.rendering(clip, clampPitch(pitch), *v->softMixer, v->softGroup, v->softBypass)) {
      v->given = clip;
      v->clip = std::move(r);
      v->softPitch = clampPitch(pitch);
    }
  }
  v->started = Impl::clipUsable(*v);
  v->paused = false;
  v->loop = loop;
  v->pitch = clampPitch(clampPitch(pitch) / v->softPitch);
  v->position = 0;
  v->since = Impl::now();
  v->order = ++m.plays;
  if (v->started) {
    m.bind();
    m.makeRoom(*v);
  }
  if (!m.context) return;
  m.bind();
  alSourceStop(v->source);
  const ALuint b = v->started ? m.bufferFor(*v->clip, serial_) : 0;
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(b));
  v->buffer = b;
  v->gain = clampGain(gain);
  m.applyGain(*v);
  alSourcef(v->source, AL_PITCH, v->pitch);
  alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  if (b) alSourcePlay(v->source);
  m.sweepRetired();
}

void AudioDevice::stop(int id) {
  Impl::Voice* v = impl_->voice(id);
  if (!v) return;
  v->started = false;
  if (!impl_->context) return;
  impl_->bind();
  alSourceStop(v->source);
}

void AudioDevice::pause(int id) {
  Impl::Voice* v = impl_->voice(id);
  if (!v || !isPlaying(id)) return;
  v->position = Impl::position(*v);
  v->paused = true;
  if (!impl_->context) return;
  impl_->bind();
  alSourcePause(v->source);
}

void AudioDevice::resume(int id) {
  Impl::Voice* v = impl_->voice(id);
  if (!v || !isPaused(id)) return;
  v->since = Impl::now();
  v->paused = false;
  if (!impl_->context) return;
  impl_->bind();
  alSourcePlay(v->source);
}

void AudioDevice::setGain(int id, float gain) {
  Impl::Voice* v = impl_->voice(id);
  if (!v) return;
  v->gain = clampGain(gain);
  if (!impl_->context) return;
  impl_->bind();
  impl_->applyGain(*v);
}

bool AudioDevice::setGroup(int id, const std::string& group, bool bypassEffects) {
  Impl& m = *impl_;
  Impl::Voice* v = m.voice(id);
  if (!v) return true;
  const std::shared_ptr<const AudioMixer> mixer = group.empty() ? nullptr : AudioMixer::active();
  const bool known = !mixer || mixer->group(group);
  const bool soft = mixer && known && madeInSoftware(*mixer, group);
  v->softMixer = soft ? mixer : nullptr;
  v->softGroup = soft ? group : std::string();
  v->softBypass = bypassEffects;
  // A rendering carries the group's volume in its samples.
  v->groupVolume = known && mixer && !soft ? mixer->volume(group) : 1.f;
  v->group = known ? group : std::string();
  v->playerGain = m.playerGainOf(v->group);
  if (!m.context) return known;
  m.bind();
  m.applyGain(*v);
  m.clearSends(*v);
  if (!mixer || !known || soft || bypassEffects || !m.efx) return known;
  const Impl::Route& r = m.route(*mixer, group);
  for (std::size_t i = 0; i < r.slots.size(); ++i)
    alSource3i(v->source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(r.slots[i]), static_cast<ALint>(i),
               AL_FILTER_NULL);
  v->sendsUsed = static_cast<int>(r.slots.size());
  if (r.filter) {
    alSourcei(v->source, AL_DIRECT_FILTER, static_cast<ALint>(r.filter));
    v->filtered = true;
  }
  return true;
}

void AudioDevice::setGroupGain(const std::string& group, float gain) {
  Impl& m = *impl_;
  m.groupGains[group] = std::isfinite(gain) ? std::clamp(gain, 0.f, 1.f) : 1.f;
  if (m.context) m.bind();
  for (Impl::Voice& v : m.voices) {
    if (!v.used) continue;
    v.playerGain = m.playerGainOf(v.group);
    if (m.context) m.applyGain(v);
  }
}

float AudioDevice::groupGain(const std::string& group) const {
  const auto it = impl_->groupGains.find(group);
  return it == impl_->groupGains.end() ? 1.f : it->second;
}

void AudioDevice::setPan(int id, float pan) {
  Impl::Voice* v = impl_->voice(id);
  if (!v || !impl_->context) return;
  const float p = std::isfinite(pan) ? std::clamp(pan, -1.f, 1.f) : 0.f;
  impl_->bind();
  // On the unit circle in front of the listener, so the level stays the same across the pan.
  alSource3f(v->source, AL_POSITION, p, 0, -std::sqrt(1 - p * p));
}

int AudioDevice::maxSends() const { return impl_->efx ? impl_->sends : 0; }

void AudioDevice::setPitch(int id, float pitch) {
  Impl::Voice* v = impl_->voice(id);
  if (!v) return;
  v->position = Impl::position(*v);
  v->since = Impl::now();
  // A rendering already holds the pitch it was made at; a change plays it faster or slower.
  v->pitch = clampPitch(clampPitch(pitch) / v->softPitch);
  if (!impl_->context) return;
  impl_->bind();
  alSourcef(v->source, AL_PITCH, v->pitch);
}

void AudioDevice::setLoop(int id, bool loop) {
  Impl::Voice* v = impl_->voice(id);
  if (!v) return;
  v->position = Impl::position(*v);
  v->since = Impl::now();
  // A clip that has looped past its end plays out its current round when looping stops.
  if (v->loop && !loop && Impl::clipUsable(*v)) v->position = std::fmod(v->position, v->clip->length());
  v->loop = loop;
  if (!impl_->context) return;
  impl_->bind();
  alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

bool AudioDevice::isPlaying(int id) const {
  const Impl::Voice* v = impl_->voice(id);
  return v && impl_->sounding(*v);
}

std::shared_ptr<AudioClip> AudioDevice::sounding(int id) const {
  const Impl::Voice* v = impl_->voice(id);
  return v ? v->clip : nullptr;
}

bool AudioDevice::isPaused(int id) const {
  const Impl::Voice* v = impl_->voice(id);
  if (!v || !v->started || !Impl::clipUsable(*v)) return false;
  if (impl_->context) return impl_->state(*v) == AL_PAUSED;
  return v->paused;
}

int AudioDevice::voiceCount() const {
  return static_cast<int>(
      std::count_if(impl_->voices.begin(), impl_->voices.end(), [](const Impl::Voice& v) { return v.used; }));
}

void AudioDevice::forgetBuffer(AudioClip& clip) {
  // Voices playing a rendering of the clip stop with it, as voices playing the clip itself do.
  for (AudioDevice* d = g_live; d; d = d->nextLive_) {
    Impl& m = *d->impl_;
    for (auto& v : m.voices)
      if (v.used && v.given.get() == &clip) {
        if (m.context) {
          m.bind();
          m.detach(v);
        }
        v.started = false;
      }
  }
  if (clip.bufferDevice_ == 0) return;
  if (AudioDevice* d = find(clip.bufferDevice_)) d->releaseBuffer(clip);
  clip.buffer_ = 0;
  clip.bufferDevice_ = 0;
}

void AudioDevice::releaseBuffer(AudioClip& clip) {
  Impl& m = *impl_;
  if (!m.context || !clip.buffer_) return;
  m.bind();
  for (auto& v : m.voices)
    if (v.used && v.buffer == clip.buffer_) {
      m.detach(v);
      v.started = false;
    }
  std::erase(m.buffers, clip.buffer_);
  ALuint b = clip.buffer_;
  alDeleteBuffers(1, &b);
}

}  // namespace eng
