// The desktop's devices: the arrow-key accelerometer, the picture loader and
// the store folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/png/png_file.hpp"
#include "platform/sdl/devices.hpp"

namespace qwel::sdl {
namespace {

namespace fs = std::filesystem;

SDL_Event key(bool down, SDL_Keycode k, int repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = static_cast<Uint8>(repeat);
  return e;
}

TEST(AccelerometerTest, ArrowKeysTiltByOneGWhileHeldWithSteadyReadings) {
  SdlAccelerometer acc;
  if (acc.hasSensor()) GTEST_SKIP() << "this machine has an accelerometer; the keys are not used";
  const Micros ms = kMicrosPerMilli;
  EXPECT_EQ(acc.readingFor(key(true, SDLK_LEFT), 0)->x, -1);
  EXPECT_FALSE(acc.readingFor(key(true, SDLK_LEFT, 1), 30 * ms));  // key repeat is no change
  EXPECT_FALSE(acc.readingFor(key(true, SDLK_UP), 40 * ms));
  EXPECT_FALSE(acc.dueBy(99 * ms));
  // Held: a reading every 100 ms, each at its own instant.
  for (Micros at : {100 * ms, 200 * ms, 300 * ms}) {
    const auto r = acc.dueBy(350 * ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, at);
    EXPECT_EQ(r->second.x, -1);
  }
  EXPECT_FALSE(acc.dueBy(350 * ms));
  EXPECT_EQ(acc.readingFor(key(true, SDLK_RIGHT), 350 * ms)->x, 0);  // both held: level
  EXPECT_EQ(acc.readingFor(key(false, SDLK_LEFT), 400 * ms)->x, 1);
  EXPECT_EQ(acc.readingFor(key(false, SDLK_RIGHT), 500 * ms)->x, 0);
  // Let go: the level reading goes on for a second, then stops.
  int after = 0;
  while (auto r = acc.dueBy(10000 * ms)) {
    EXPECT_EQ(r->second.x, 0);
    EXPECT_LE(r->first, 1500 * ms);
    ++after;
  }
  EXPECT_EQ(after, 10);
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qwel-devices-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(FolderTest, PicturesCompleteOnlyInPollAndAMissingOneNever) {
  png::Image image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0)};
  image.rgba[0] = 200;
  ASSERT_TRUE(png::writePng((dir / "img.png").string(), image));
  FolderPictureLoader loader(dir);
  std::vector<Picture> done;
  loader.load("/img.png", [&](const Picture& p) { done.push_back(p); });
  loader.load("/missing.png", [&](const Picture& p) { done.push_back(p); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loader.pending() && std::chrono::steady_clock::now() < deadline) {
    EXPECT_TRUE(done.size() <= 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loader.poll();
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].source, "/img.png");
  EXPECT_EQ(done[0].width, 3);
  EXPECT_EQ(done[0].height, 2);
  EXPECT_EQ((*done[0].rgba)[0], 200);
}

TEST_F(FolderTest, EachStoreIsOneFileInTheFolderOpenedOnce) {
  std::vector<std::string> warnings;
  FolderStoreOpener stores(dir, [&](const std::string& w) { warnings.push_back(w); });
  KeyValueStore& s = stores.open("qwel.kvd");
  EXPECT_EQ(&stores.open("qwel.kvd"), &s);
  s.write("record", 7);
  s.flush();
  FileStore reread(dir / "qwel.kvd", [](const std::string&) {});
  EXPECT_EQ(reread.read("record"), 7);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace qwel::sdl
