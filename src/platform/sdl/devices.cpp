/*
 * Turns SDL events into tilt readings, keeps named key-value stores in one folder, and loads PNG
 * pictures from another. Tilt has two paths: readingFor answers an event at once, while dueBy
 * hands out the repeats that a key change has scheduled, so its caller has to keep asking. Stores
 * are opened once per name and then shared, and the hold state covers those opened later too.
 * Picture requests only queue up in load; their callbacks run from poll.
 */
#include "platform/sdl/devices.hpp"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/filestore/data_folder.hpp"
#include "platform/png/png_file.hpp"
#include "platform/sdl/window.hpp"

namespace qwel::sdl {

namespace {
constexpr Micros kKeyRepeat = 100 * kMicrosPerMilli;
constexpr Micros kKeyRepeatFor = kMicrosPerSecond;
constexpr Micros kSensorInterval = 50 * kMicrosPerMilli;  // at most 20 readings a second
}  // namespace

ScreenSize SdlDisplay::screenSize() const { return window_.drawableSize(); }

SdlAccelerometer::SdlAccelerometer() {
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    sensor_ = SDL_SensorOpen(i);
    if (sensor_ != nullptr) break;
  }
}

SdlAccelerometer::~SdlAccelerometer() {
  if (sensor_ != nullptr) SDL_SensorClose(sensor_);
  SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

std::optional<AccelerometerReading> SdlAccelerometer::readingFor(const SDL_Event& e, Micros at) {
  if (e.type == SDL_SENSORUPDATE && sensor_ != nullptr && e.sensor.which == SDL_SensorGetInstanceID(sensor_)) {
    // The -1 start value lets the first reading through. After one at 0 ms, a reading at 20 ms is
    // dropped and one at 50 ms passes.
    if (lastSensorReading_ >= 0 && at - lastSensorReading_ < kSensorInterval) return std::nullopt;
    lastSensorReading_ = at;
    // SDL reports acceleration in m/s², so dividing by standard gravity makes 9.80665 into 1 g,
    // the unit the arrow keys use.
    const double g = SDL_STANDARD_GRAVITY;
    return AccelerometerReading{e.sensor.data[0] / g, e.sensor.data[1] / g, e.sensor.data[2] / g};
  }
  // The keyboard's own repeats are skipped because dueBy makes steady ones at a fixed pace.
  if (sensor_ != nullptr || (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || e.key.repeat != 0) return std::nullopt;
  const SDL_Keycode key = e.key.keysym.sym;
  if (key != SDLK_LEFT && key != SDLK_RIGHT) return std::nullopt;
  (key == SDLK_LEFT ? left_ : right_) = e.type == SDL_KEYDOWN ? 1 : 0;
  changedAt_ = at;
  nextRepeat_ = at + kKeyRepeat;
  return keyReading();
}

std::optional<std::pair<Micros, AccelerometerReading>> SdlAccelerometer::dueBy(Micros t) {
  if (nextRepeat_ < 0 || nextRepeat_ > t) return std::nullopt;
  const Micros at = nextRepeat_;
  const bool held = left_ != right_;
  // While exactly one arrow is held the repeats go on without end. Otherwise they stop a second
  // after the last change: a release at 0 ms gives repeats at 100, 200 and so on up to 1000 ms,
  // where 1100 exceeds the limit and -1 ends them.
  nextRepeat_ = held || at + kKeyRepeat <= changedAt_ + kKeyRepeatFor ? at + kKeyRepeat : -1;
  return std::pair{at, keyReading()};
}

KeyValueStore& FolderStoreOpener::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it != stores_.end()) return *it->second;
  std::unique_ptr<MemoryStore> store;
  try {
    auto file = std::make_unique<FileStore>(folder_ / std::string(name), warn_);
    inMemoryOnly_ = inMemoryOnly_ || file->inMemoryOnly();
    if (holding_) file->hold();
    // The raw pointer must be taken before the move below empties file; stores_ owns the object.
    files_.push_back(file.get());
    store = std::move(file);
  } catch (const KeptFileError& e) {
    // Nothing is moved or written over: the player's record lives in memory.
    warn_(std::string(e.what()) + "; this run keeps its record in memory only");
    store = std::make_unique<MemoryStore>();
    inMemoryOnly_ = true;
  }
  return *stores_.emplace(std::string(name), std::move(store)).first->second;
}

void FolderStoreOpener::holdFlushes() {
  holding_ = true;
  for (FileStore* f : files_) f->hold();
}

void FolderStoreOpener::releaseFlushes() {
  holding_ = false;
  for (FileStore* f : files_) f->release();
}

std::optional<std::filesystem::path> userDataFolder(std::string* why) {
  const std::optional<std::filesystem::path> folder = dataFolderFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!folder) {
    *why = "neither XDG_DATA_HOME nor HOME names a folder";
    return std::nullopt;
  }
  // Made as SDL made its pref path: each missing folder private to the user.
  std::filesystem::path made;
  // For "/a/b" this tries "/", "/a" and "/a/b" in turn. EEXIST also comes back for a plain file,
  // hence the folder check after the loop.
  for (const auto& part : *folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = "cannot make " + made.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  if (!std::filesystem::is_directory(*folder)) {
    *why = folder->string() + " is not a folder";
    return std::nullopt;
  }
  return folder;
}

void FolderPictureLoader::load(std::string_view path, std::function<void(const Picture&)> onComplete) {
  std::string name(path);
  // Joining an absolute path would replace folder_ altogether, so the leading slash is dropped
  // first.
  const std::filesystem::path file = folder_ / std::filesystem::path(name).relative_path();
  loads_.push_back({file, std::move(name), std::move(onComplete)});
}

void FolderPictureLoader::poll() {
  // The list is taken out first because a completion may call load, which would otherwise grow the
  // vector being walked. Such a load waits for the next poll.
  std::vector<Load> due = std::move(loads_);
  loads_.clear();
  for (Load& l : due) {
    auto image = png::readPng(l.file.string());
    if (!image || !l.onComplete) continue;  // a missing or broken picture completes nothing
    Picture p;
    p.width = image->width;
    p.height = image->height;
    p.source = l.name;
    p.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(image->rgba));
    l.onComplete(p);
  }
}

}  // namespace qwel::sdl
