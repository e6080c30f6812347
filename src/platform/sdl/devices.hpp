// The desktop's small seams: the display (the drawable's size), the
// accelerometer (an SDL sensor, else the arrow keys), the store in the
// user's data folder, and the picture loader reading the asset folder.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/filestore/file_store.hpp"
#include "runtime/time.hpp"
#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/store.hpp"

union SDL_Event;
struct _SDL_Sensor;

namespace qwel::sdl {

class Window;

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(const Window& window) : window_(window) {}
  ScreenSize screenSize() const override;
  void setRenderQuality(RenderQuality) override {}  // the renderer always filters smoothly
  void setStageAlignment(StageAlignment a) override { alignment_ = a; }
  StageAlignment alignment() const { return alignment_; }

 private:
  const Window& window_;
  StageAlignment alignment_ = StageAlignment::Bottom;
};

// Readings come from the machine's accelerometer when SDL finds one, else
// from the arrow keys: Left tilts by -1 g, Right by +1 g, while held. The key
// readings come on each change and then every 100 ms for a second, so that a
// reading dropped while the lamp swings is followed by another.
class SdlAccelerometer final : public Accelerometer {
 public:
  SdlAccelerometer();
  ~SdlAccelerometer() override;
  SdlAccelerometer(const SdlAccelerometer&) = delete;
  SdlAccelerometer& operator=(const SdlAccelerometer&) = delete;

  void start(std::function<void(const AccelerometerReading&)> onReading) override { listener_ = std::move(onReading); }
  bool hasSensor() const { return sensor_ != nullptr; }

  // A reading this event makes (a sensor update, an arrow key going down or
  // up), if any; `at` is the event's game time.
  std::optional<AccelerometerReading> readingFor(const SDL_Event& e, Micros at);
  // The next steady key reading due at or before t, if any.
  std::optional<std::pair<Micros, AccelerometerReading>> dueBy(Micros t);
  // Hands a reading to the game (dropped until the game listens).
  void deliver(const AccelerometerReading& r) {
    if (listener_) listener_(r);
  }

 private:
  AccelerometerReading keyReading() const { return {static_cast<double>(right_ - left_), 0, 0}; }
  std::function<void(const AccelerometerReading&)> listener_;
  _SDL_Sensor* sensor_ = nullptr;
  Micros lastSensorReading_ = -1;
  int left_ = 0, right_ = 0;
  Micros changedAt_ = 0;
  Micros nextRepeat_ = -1;  // none
};

// Stores live in one folder, one file per name ("qwel.kvd").
class FolderStoreOpener final : public StoreOpener {
 public:
  FolderStoreOpener(std::filesystem::path folder, FileStore::Warn warn)
      : folder_(std::move(folder)), warn_(std::move(warn)) {}
  // A name whose file cannot be used (not a file, or another running copy's)
  // gives a store kept in memory, and warn says why.
  KeyValueStore& open(std::string_view name) override;
  // Whether a store opened so far keeps what is written in memory only.
  bool inMemoryOnly() const { return inMemoryOnly_; }
  // Holds the flushes of every store, opened so far or later, until
  // releaseFlushes (FileStore::hold).
  void holdFlushes();
  void releaseFlushes();

 private:
  std::filesystem::path folder_;
  FileStore::Warn warn_;
  std::map<std::string, std::unique_ptr<MemoryStore>, std::less<>> stores_;
  std::vector<FileStore*> files_;  // the stores among them kept in files
  bool inMemoryOnly_ = false;
  bool holding_ = false;
};

// The user's data folder for the game (dataFolderFrom), created if missing;
// nothing when there is none, and *why says why.
std::optional<std::filesystem::path> userDataFolder(std::string* why);

// Loads pictures from the asset folder ("/img.png" is assets/img.png). A load
// is decoded and completed at the next poll(), on the runtime's one thread; a
// file that is missing or not an image completes nothing.
class FolderPictureLoader final : public PictureLoader {
 public:
  explicit FolderPictureLoader(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void load(std::string_view path, std::function<void(const Picture&)> onComplete) override;
  // Decodes the pictures asked for since the last call and runs their
  // completions; once a frame, so a load never completes inside its request.
  void poll();
  bool pending() const { return !loads_.empty(); }

 private:
  struct Load {
    std::filesystem::path file;
    std::string name;
    std::function<void(const Picture&)> onComplete;
  };
  std::filesystem::path folder_;
  std::vector<Load> loads_;
};

}  // namespace qwel::sdl
