#include "platform/openal/al_sound.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "platform/silent/silent_sound.hpp"
#include "platform/openal/vorbis_file.hpp"

namespace qwel::al {

namespace {

constexpr std::size_t kMaxSources = 32;
constexpr int kPassesAhead = 3;  // buffers queued ahead of a repeating playing
// A sound longer than this is streamed: decoded a chunk at a time as it
// plays, from the frame, instead of whole before it first plays.
constexpr double kStreamLongerThanS = 6;
constexpr int kStreamChunks = 4;        // buffers queued for a streamed playing
constexpr double kStreamChunkS = 0.25;  // each one's length
// A short sound is decoded ahead this many frames at a step.
constexpr int kDecodeStepFrames = 4096;
// AL_EXT_FLOAT32's mono format (alext.h, which not every OpenAL has).
constexpr ALenum kMonoFloat32 = 0x10010;
// A stopped playing fades out over this long (heard only; its position is
// the stop's instant).
constexpr std::chrono::duration<double> kStopFade{0.04};

#ifndef __EMSCRIPTEN__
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
#else
// In the browser there is no ALSA (and dlopen aborts): nothing to quiet.
struct QuietAlsa {
  QuietAlsa() {}  // user-provided, so that the probe's guard below is not an unused variable
};
#endif

}  // namespace

struct AlSoundSystem::Sound {
  std::string asset;
  std::filesystem::path file;
  bool opened = false;  // its headers read: the format and the length known
  int channels = 1;
  int frames = 0;
  int rate = 1;
  bool streamed = false;
  ALuint buffer = 0;  // a short sound whole, once decoded
  // A short sound not yet decoded whole: its decoder and what it has given.
  std::unique_ptr<VorbisFile> decoder;
  std::vector<short> pcm;
  int decodedFrames = 0;
  bool ready() const { return opened && (streamed || !decoder); }

  // Reads the headers; a short sound keeps its decoder to be decoded later.
  void open() {
    if (opened) return;
    try {
      auto d = std::make_unique<VorbisFile>(file);
      channels = d->channels();
      rate = d->rate();
      frames = static_cast<int>(d->frames());
      streamed = frames > kStreamLongerThanS * rate;
      if (!streamed) {
        pcm.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        decoder = std::move(d);
      }
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("there is no sound asset '" + asset + "' (" + e.what() + ")");
    }
    opened = true;
  }
  ALenum format() const { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }
  double lengthMs() const { return 1000.0 * frames / rate; }

  // Decodes up to maxFrames more; at the end the buffer is made and the
  // decoder and its memory let go.
  void decodeSome(int maxFrames) {
    open();
    if (ready()) return;
    const int want = std::min(maxFrames, frames - decodedFrames);
    const int got = want > 0 ? decoder->read(pcm.data() + static_cast<std::ptrdiff_t>(decodedFrames) * channels, want) : 0;
    decodedFrames += got;
    if (got == want && decodedFrames < frames) return;
    frames = decodedFrames;  // a damaged end: the sound ends where decoding did
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format(), pcm.data(),
                 static_cast<ALsizei>(static_cast<std::size_t>(frames * channels) * sizeof(short)), rate);
    decoder.reset();
    pcm = {};
  }
};

namespace {
// A streamed playing's decoder and its few buffers, each holding the frames
// from `first` (within a pass) on; they never span two passes.
struct Stream {
  explicit Stream(const std::filesystem::path& file) : decoder(file) {}
  VorbisFile decoder;
  ALuint buffers[kStreamChunks] = {};
  int used = 0;  // buffers[0 .. used) have been filled once
  struct Chunk {
    int first, frames;
  };
  Chunk queued[kStreamChunks] = {};  // oldest first
  int queuedCount = 0;
  int nextFrame = 0;  // where the decoder stands in the current pass
  std::vector<short> pcm;
};
}  // namespace

// One playing. While it sounds it holds a source; when it has ended it keeps
// the position it ended at.
class AlSoundSystem::Voice final : public Playback {
 public:
  Voice(AlSoundSystem* owner, const Sound& sound, ALuint source, int passes)
      : owner_(owner), sound_(&sound), source_(source), passesLeft_(passes) {}
  // Starts again as a new playing (one nobody holds any more).
  void restart(const Sound& sound, ALuint source, int passes) {
    sound_ = &sound;
    source_ = source;
    passesLeft_ = passes;
    endedAt_ = 0;
    stopped_ = false;
  }
  // A streamed sound starts decoding at startFrame of its first pass.
  void startStream(int startFrame) {
    stream_ = std::make_unique<Stream>(sound_->file);
    alGenBuffers(kStreamChunks, stream_->buffers);
    stream_->decoder.seek(startFrame);
    stream_->nextFrame = startFrame;
    stream_->pcm.resize(static_cast<std::size_t>(kStreamChunkS * sound_->rate) * static_cast<std::size_t>(sound_->channels));
    // One chunk now; the others one a frame after (update), so that starting
    // the music costs a frame little.
    fill(stream_->buffers[stream_->used++]);
  }

  double positionMs() const override {
    if (!source_ || stopped_) return endedAt_;
    ALint offset = 0;
    alGetSourcei(*source_, AL_SAMPLE_OFFSET, &offset);
    if (stream_) {
      // The offset counts from the oldest queued chunk.
      for (int i = 0; i < stream_->queuedCount; ++i) {
        const Stream::Chunk& c = stream_->queued[i];
        if (offset < c.frames || i + 1 == stream_->queuedCount)
          return 1000.0 * std::min(c.first + offset, sound_->frames) / sound_->rate;
        offset -= c.frames;
      }
      return 0;
    }
    // The offset counts from the start of the queue, whose entries are all
    // this sound: the remainder is the place in the current pass.
    return 1000.0 * (offset % std::max(1, sound_->frames)) / sound_->rate;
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
      if (stream_) {
        std::copy(stream_->queued + 1, stream_->queued + stream_->queuedCount, stream_->queued);
        --stream_->queuedCount;
        fill(b);
      }
    }
    if (stream_ && stream_->used < kStreamChunks) fill(stream_->buffers[stream_->used++]);
    alGetSourcei(*source_, AL_BUFFERS_QUEUED, &queued);
    if (!stream_) queueAhead(queued);
    alGetSourcei(*source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      if ((passesLeft_ > 0 && !stream_) || queued > 0) {
        // Starved by a long stall: go on with what is queued.
        alSourcePlay(*source_);
        return true;
      }
      endedAt_ = sound_->lengthMs();
      release();
      return false;
    }
    return true;
  }

  // Decodes the next chunk of a streamed playing into b and queues it; at the
  // end of a pass the next pass starts from the top, until none is left.
  void fill(ALuint b) {
    Stream& st = *stream_;
    if (st.nextFrame >= sound_->frames) {
      if (passesLeft_ <= 1) return;
      --passesLeft_;
      st.decoder.seek(0);
      st.nextFrame = 0;
    }
    const int want = std::min(static_cast<int>(st.pcm.size()) / sound_->channels, sound_->frames - st.nextFrame);
    const int got = st.decoder.read(st.pcm.data(), want);
    if (got <= 0) {
      st.nextFrame = sound_->frames;  // a damaged end: the pass ends here
      return;
    }
    alBufferData(b, sound_->format(), st.pcm.data(),
                 static_cast<ALsizei>(static_cast<std::size_t>(got * sound_->channels) * sizeof(short)), sound_->rate);
    alSourceQueueBuffers(*source_, 1, &b);
    st.queued[st.queuedCount++] = {st.nextFrame, got};
    st.nextFrame += got;
  }

  void queueAhead(ALint queued) {
    for (; passesLeft_ > 0 && queued < kPassesAhead; --passesLeft_, ++queued)
      alSourceQueueBuffers(*source_, 1, &sound_->buffer);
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
    if (stream_) {
      alDeleteBuffers(kStreamChunks, stream_->buffers);
      stream_.reset();
    }
    alSourcef(*source_, AL_GAIN, 1.0f);
    if (owner_ != nullptr) owner_->freeSources_.push_back(*source_);
    source_.reset();
  }

  AlSoundSystem* owner_;
  const Sound* sound_;
  std::optional<ALuint> source_;
  int passesLeft_;  // passes not yet queued (streamed: not yet begun, the current one included)
  double endedAt_ = 0;
  std::unique_ptr<Stream> stream_;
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
    : clock_(clock), dir_(std::move(soundsDir)), device_(device), context_(context) {
  // Room for as many playings as there can be sources, so that the pool's
  // lists do not grow in a frame.
  freeSources_.reserve(kMaxSources);
  active_.reserve(kMaxSources);
  voices_.reserve(kMaxSources);
}

AlSoundSystem::~AlSoundSystem() {
  for (auto& v : voices_) v->detach();  // the active ones among them
  active_.clear();
  for (ALuint s : freeSources_) alDeleteSources(1, &s);
  for (auto& [name, s] : sounds_)
    if (s->buffer != 0) alDeleteBuffers(1, &s->buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

AlSoundSystem::Sound& AlSoundSystem::sound(std::string_view asset) {
  if (auto it = sounds_.find(asset); it != sounds_.end()) return *it->second;
  auto s = std::make_unique<Sound>();
  s->asset = asset;
  s->file = dir_ / (s->asset + ".ogg");
  // Nothing is read yet: the headers and, for a short sound, the samples
  // come later, a little at a time between frames (decodeAhead), or at its
  // first playing if that comes sooner.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(s->file, ec))
    throw std::runtime_error("there is no sound asset '" + s->asset + "' (" + s->file.string() + " is missing)");
  Sound& made = *sounds_.emplace(s->asset, std::move(s)).first->second;
  undecoded_.push_back(&made);
  return made;
}

void AlSoundSystem::give(std::string_view asset, int rate, std::span<const float> samples) {
  if (samples.empty() || rate <= 0) return;  // nothing to hear: it stays as it was
  auto it = sounds_.find(asset);
  if (it == sounds_.end()) {
    it = sounds_.emplace(std::string(asset), std::make_unique<Sound>()).first;
    it->second->asset = asset;
  } else if (it->second->buffer != 0) {
    return;
  }
  Sound& s = *it->second;
  std::erase(undecoded_, &s);
  s.decoder.reset();
  s.pcm = {};
  s.channels = 1;
  s.rate = rate;
  s.frames = static_cast<int>(samples.size());
  s.streamed = false;
  s.opened = true;
  alGenBuffers(1, &s.buffer);
  // As they are where the float format is there (the browser's, OpenAL
  // Soft's): no conversion, no copy of our own. Else as 16-bit samples.
  if (alIsExtensionPresent("AL_EXT_FLOAT32")) {
    alBufferData(s.buffer, kMonoFloat32, samples.data(), static_cast<ALsizei>(samples.size_bytes()), rate);
    return;
  }
  std::vector<short> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<short>(std::lround(32767.0f * std::clamp(samples[i], -1.0f, 1.0f)));
  alBufferData(s.buffer, s.format(), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(short)), rate);
}

void AlSoundSystem::decodeAhead(std::chrono::microseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  for (Sound* s : undecoded_)
    while (!s->ready() && std::chrono::steady_clock::now() < end) s->decodeSome(kDecodeStepFrames);
  std::erase_if(undecoded_, [](const Sound* s) { return s->ready(); });
}

std::unique_ptr<SoundInstance> AlSoundSystem::makeInstance(std::string_view asset) {
  Sound& s = sound(asset);
  return std::make_unique<AlInstance>([this, &s](double startMs, int repeats) { return play(s, startMs, repeats); });
}

std::shared_ptr<Playback> AlSoundSystem::play(Sound& s, double startMs, int repeats) {
  update();
  if (!s.ready()) {
    // Played before it was decoded ahead: the rest now.
    s.open();
    s.decodeSome(s.frames);
    std::erase(undecoded_, &s);
  }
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
  // A voice nobody holds any more (not playing, not kept by the game) is
  // reused, so that playing allocates nothing once the pool has grown.
  std::shared_ptr<Voice> voice;
  for (const auto& v : voices_)
    if (v.use_count() == 1) {
      voice = v;
      voice->restart(s, source, 1 + std::max(0, repeats));
      break;
    }
  if (!voice) voice = voices_.emplace_back(std::make_shared<Voice>(this, s, source, 1 + std::max(0, repeats)));
  const double start = std::fmod(std::max(0.0, startMs), s.lengthMs());
  const auto startFrame = static_cast<ALint>(start / 1000.0 * s.rate);
  if (s.streamed) {
    voice->startStream(startFrame);
  } else {
    voice->queueAhead(0);
    alSourcei(source, AL_SAMPLE_OFFSET, startFrame);
  }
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
