#include "platform/openal/al_sound.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#define STB_VORBIS_HEADER_ONLY  // the implementation comes from libstb
#include <stb_vorbis.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "platform/openal/silent_sound.hpp"

namespace qwel::al {

namespace {

constexpr std::size_t kMaxSources = 32;
constexpr int kPassesAhead = 3;  // buffers queued ahead of a repeating playing
// A stopped playing fades out over this long (heard only; its position is
// the stop's instant).
constexpr std::chrono::duration<double> kStopFade{0.04};

// While the default device is probed, ALSA (loaded by OpenAL Soft) prints
// every failed card lookup; with no card that is a screenful. Quiet it for
// the probe: the caller reports the outcome in one line.
class QuietAlsa {
 public:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib_ != nullptr) set_ = reinterpret_cast<int (*)(Handler)>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_ != nullptr) set_(&ignore);
  }
  ~QuietAlsa() {
    if (set_ != nullptr) set_(nullptr);
    if (lib_ != nullptr) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  static void ignore(const char*, int, const char*, int, const char*, ...) {}
  void* lib_ = nullptr;
  int (*set_)(Handler) = nullptr;
};

}  // namespace

struct AlSoundSystem::Sound {
  ALuint buffer = 0;
  int frames = 0;
  int rate = 1;
  double lengthMs() const { return 1000.0 * frames / rate; }
};

// One playing. While it sounds it holds a source; when it has ended it keeps
// the position it ended at.
class AlSoundSystem::Voice final : public Playback {
 public:
  Voice(AlSoundSystem* owner, const Sound& sound, ALuint source, int passes)
      : owner_(owner), sound_(sound), source_(source), passesLeft_(passes) {}

  double positionMs() const override {
    if (!source_ || stopped_) return endedAt_;
    ALint offset = 0;
    alGetSourcei(*source_, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the start of the queue, whose entries are all
    // this sound: the remainder is the place in the current pass.
    return 1000.0 * (offset % std::max(1, sound_.frames)) / sound_.rate;
  }
  // The position is the stop's instant; what is heard fades out over a few
  // frames from there, so a pour cut by a release does not click.
  void stop() override {
    if (!source_ || stopped_) return;
    endedAt_ = positionMs();
    stopped_ = true;
    stoppedAt_ = std::chrono::steady_clock::now();
  }

  // Tops the queue up; false once the playing has ended.
  bool update() {
    if (!source_) return false;
    if (stopped_) {
      const double faded = std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt_) / kStopFade;
      if (faded >= 1.0) {
        release();
        return false;
      }
      alSourcef(*source_, AL_GAIN, static_cast<ALfloat>(1.0 - faded));
      return true;
    }
    ALint processed = 0, queued = 0, state = 0;
    alGetSourcei(*source_, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
      ALuint b = 0;
      alSourceUnqueueBuffers(*source_, 1, &b);
    }
    alGetSourcei(*source_, AL_BUFFERS_QUEUED, &queued);
    queueAhead(queued);
    alGetSourcei(*source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      if (passesLeft_ > 0 || queued > 0) {
        // Starved by a long stall: go on with what is queued.
        alSourcePlay(*source_);
        return true;
      }
      endedAt_ = sound_.lengthMs();
      release();
      return false;
    }
    return true;
  }

  void queueAhead(ALint queued) {
    for (; passesLeft_ > 0 && queued < kPassesAhead; --passesLeft_, ++queued)
      alSourceQueueBuffers(*source_, 1, &sound_.buffer);
  }
  void detach() {
    if (source_ && !stopped_) endedAt_ = positionMs();
    release();
    owner_ = nullptr;
  }

 private:
  void release() {
    if (!source_) return;
    alSourceStop(*source_);
    alSourcei(*source_, AL_BUFFER, 0);  // empties the queue
    alSourcef(*source_, AL_GAIN, 1.0f);
    if (owner_ != nullptr) owner_->freeSources_.push_back(*source_);
    source_.reset();
  }

  AlSoundSystem* owner_;
  const Sound& sound_;
  std::optional<ALuint> source_;
  int passesLeft_;  // passes not yet queued
  double endedAt_ = 0;
  bool stopped_ = false;  // stopped, still fading out
  std::chrono::steady_clock::time_point stoppedAt_;
};

namespace {

class AlInstance final : public SoundInstance {
 public:
  AlInstance(std::function<std::shared_ptr<Playback>(double, int)> play) : play_(std::move(play)) {}
  std::shared_ptr<Playback> play(double startMs, int repeats) override { return play_(startMs, repeats); }

 private:
  std::function<std::shared_ptr<Playback>(double, int)> play_;
};

}  // namespace

std::unique_ptr<AlSoundSystem> AlSoundSystem::open(const Clock& clock, std::filesystem::path soundsDir,
                                                   std::string& why) {
  ALCdevice* device = nullptr;
  {
    QuietAlsa quiet;
    setenv("ALSOFT_LOGLEVEL", "0", 0);  // OpenAL Soft's own probe errors; a set value wins
    device = alcOpenDevice(nullptr);
  }
  if (device == nullptr) {
    why = "no audio device could be opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr || !alcMakeContextCurrent(context)) {
    why = "the audio device gave no context";
    if (context != nullptr) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::unique_ptr<AlSoundSystem>(new AlSoundSystem(clock, std::move(soundsDir), device, context));
}

AlSoundSystem::AlSoundSystem(const Clock& clock, std::filesystem::path soundsDir, void* device, void* context)
    : clock_(clock), dir_(std::move(soundsDir)), device_(device), context_(context) {}

AlSoundSystem::~AlSoundSystem() {
  for (auto& v : active_) v->detach();
  active_.clear();
  for (ALuint s : freeSources_) alDeleteSources(1, &s);
  for (auto& [name, s] : sounds_) alDeleteBuffers(1, &s->buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

const AlSoundSystem::Sound& AlSoundSystem::sound(std::string_view asset) {
  if (auto it = sounds_.find(asset); it != sounds_.end()) return *it->second;
  const std::filesystem::path file = dir_ / (std::string(asset) + ".ogg");
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  const int frames = stb_vorbis_decode_filename(file.c_str(), &channels, &rate, &pcm);
  if (frames <= 0 || pcm == nullptr || (channels != 1 && channels != 2)) {
    std::free(pcm);
    throw std::runtime_error("there is no sound asset '" + std::string(asset) + "' (" + file.string() +
                             " cannot be decoded)");
  }
  auto s = std::make_unique<Sound>();
  s->frames = frames;
  s->rate = rate;
  alGenBuffers(1, &s->buffer);
  alBufferData(s->buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm,
               static_cast<ALsizei>(frames * channels * static_cast<int>(sizeof(short))), rate);
  std::free(pcm);
  return *sounds_.emplace(std::string(asset), std::move(s)).first->second;
}

std::unique_ptr<SoundInstance> AlSoundSystem::makeInstance(std::string_view asset) {
  const Sound& s = sound(asset);
  return std::make_unique<AlInstance>([this, &s](double startMs, int repeats) { return play(s, startMs, repeats); });
}

std::shared_ptr<Playback> AlSoundSystem::play(const Sound& s, double startMs, int repeats) {
  update();
  if (freeSources_.empty() && sourcesMade_ < kMaxSources) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) {
      freeSources_.push_back(source);
      ++sourcesMade_;
    }
  }
  if (freeSources_.empty()) {
    if (!warnedPoolFull_) std::cerr << "qwel: every sound voice is busy; a sound plays unheard\n";
    warnedPoolFull_ = true;
    return silentPlayback(clock_, startMs, s.lengthMs(), repeats);
  }
  const ALuint source = freeSources_.back();
  freeSources_.pop_back();
  auto voice = std::make_shared<Voice>(this, s, source, 1 + std::max(0, repeats));
  voice->queueAhead(0);
  const double start = std::fmod(std::max(0.0, startMs), s.lengthMs());
  alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(start / 1000.0 * s.rate));
  alSourcePlay(source);
  active_.push_back(voice);
  return voice;
}

void AlSoundSystem::setVolume(double volume, double /*pan*/) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  alListenerf(AL_GAIN, static_cast<ALfloat>(muted_ ? 0.0 : volume_));
}

void AlSoundSystem::setMuted(bool muted) {
  muted_ = muted;
  alListenerf(AL_GAIN, static_cast<ALfloat>(muted_ ? 0.0 : volume_));
}

void AlSoundSystem::update() {
  std::erase_if(active_, [](const std::shared_ptr<Voice>& v) { return !v->update(); });
}

}  // namespace qwel::al
