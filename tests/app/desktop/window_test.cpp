// The real qwel binary in a real window, on a private Xvfb: a scripted game
// seen in screenshots, the record it keeps, and sessions (scripted, with
// hand-like timing, and from input through the X server) saved as replays
// that qwel-sim plays to the same outcome.
//
// Skipped, saying why, only when Xvfb cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "platform/gl/glass_clip.hpp"
#include "runtime/stage_fit.hpp"
#include "platform/png/png_file.hpp"
#include "app/host/event_log.hpp"
#include "runtime/scene_loader.hpp"
#include "support/child_process.hpp"
#include "support/fake_input.hpp"
#include "support/xvfb.hpp"
#include "../../test_folder.hpp"
#include "platform/board/board_folder.hpp"

extern char** environ;

namespace qwel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kW = 540, kH = 810;  // the window; exactly 2:3, so the design area fills it

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& text, bool withCalls = false) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (withCalls || l.find(" call: ") == std::string::npos) out.push_back(l);
  return out;
}

// Every "state:" line's JSON, in order.
std::vector<json> statesOf(const std::string& text) {
  std::vector<json> out;
  for (const std::string& l : linesOf(text))
    if (const auto at = l.find(" state: "); at != std::string::npos) out.push_back(json::parse(l.substr(at + 8)));
  return out;
}

// Whether done() came true within limit, asked every 25 ms: the waits on
// the game are sized for a loaded machine running it under the sanitizers.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = support::PrivateXvfb::start(whyNoXvfb_).release(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (xvfb_ == nullptr) GTEST_SKIP() << "Xvfb cannot start, so there is no window to test: " << whyNoXvfb_;
    dir = test_support::freshTestFolder("qwel-window");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  // A program started with its output in files: standard output in
  // dir/NAME.out, standard error in dir/NAME.err. It ends with the test at
  // the latest, whatever the test's outcome, and with this process.
  struct Running {
    std::unique_ptr<support::ChildProcess> process;
    fs::path out, err;
    std::string why;  // when it could not start
  };
  Running start(const std::string& exe, std::vector<std::string> args, bool withDisplay = true, std::string name = {}) {
    static std::atomic<int> serial{0};
    if (name.empty()) name = std::to_string(serial++);
    Running r{nullptr, dir / (name + ".out"), dir / (name + ".err"), {}};
    support::ChildLaunch launch;
    launch.env.emplace();
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
      launch.env->push_back(v);
    }
    if (withDisplay) launch.env->push_back("DISPLAY=" + xvfb_->display());
#ifdef QWEL_CHILD_PRELOAD
    if (exe == QWEL_BINARY) launch.env->push_back("LD_PRELOAD=" QWEL_CHILD_PRELOAD);
#endif
    args.insert(args.begin(), exe);
    launch.argv = std::move(args);
    launch.stdoutFile = r.out.string();
    launch.stderrFile = r.err.string();
    r.process = support::ChildProcess::start(launch, r.why);
    return r;
  }
  // Waits for a started program's end; past the limit it is killed.
  Outcome finish(Running& r, std::chrono::seconds limit = std::chrono::minutes(2)) {
    Outcome o;
    if (!r.process) {
      o.err = r.why;
      return o;
    }
    std::optional<int> status = r.process->wait(limit);
    if (!status) status = r.process->stop(SIGKILL, std::chrono::milliseconds(-1));
    o.status = support::exitCodeOf(*status);
    o.out = slurp(r.out);
    o.err = slurp(r.err);
    return o;
  }
  // Runs a program to its end (at most two minutes), its output in files.
  Outcome run(const std::string& exe, std::vector<std::string> args, bool withDisplay = true, std::string name = {}) {
    Running r = start(exe, std::move(args), withDisplay, std::move(name));
    return finish(r);
  }
  static std::vector<std::string> windowArgs(std::vector<std::string> args) {
    args.insert(args.end(), {"--size", std::to_string(kW) + "x" + std::to_string(kH), "--mute"});
    return args;
  }
  Outcome qwel(std::vector<std::string> args, std::string name = {}) {
    return run(QWEL_BINARY, windowArgs(std::move(args)), true, std::move(name));
  }
  Outcome sim(std::vector<std::string> args) { return run(QWEL_SIM_BINARY, std::move(args), false); }
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  std::optional<double> storedRecord(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    const json doc = json::parse(slurp(file));
    return doc.contains("record") ? std::optional<double>(doc["record"].get<double>()) : std::nullopt;
  }

  // The same session in the window and in qwel-sim: the window's replay,
  // with a dump at its end, played by qwel-sim, prints the window's lines and
  // leaves the same record.
  void expectReplayMatches(const Outcome& window, const fs::path& replay, const fs::path& windowStore) {
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_TRUE(fs::exists(replay)) << window.err;
    const fs::path withDump = write("replay+dump.txt", slurp(replay) + "dump\n");
    const fs::path simStore = dir / "sim.kvd";
    const Outcome replayed = sim({"--store", simStore.string(), withDump.string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    std::vector<std::string> simLines = linesOf(replayed.out);
    ASSERT_FALSE(simLines.empty());
    const std::string simFinal = simLines.back();  // the appended dump
    simLines.pop_back();
    std::vector<std::string> windowLines = linesOf(window.out);
    std::string windowFinal;
    if (!windowLines.empty() && windowLines.back().find(" state: ") != std::string::npos) {
      windowFinal = windowLines.back();
      windowLines.pop_back();
    }
    EXPECT_EQ(windowLines, simLines);
    if (!windowFinal.empty()) {
      EXPECT_EQ(windowFinal, simFinal);
    }
    EXPECT_EQ(storedRecord(windowStore), storedRecord(simStore));
  }

  fs::path dir;
  static support::PrivateXvfb* xvfb_;
  static std::string whyNoXvfb_;
};

support::PrivateXvfb* WindowTest::xvfb_ = nullptr;
std::string WindowTest::whyNoXvfb_;

// What the window tests start cannot outlive a test process that crashes
// or is killed, nor hold its output open: a starter of a private Xvfb and of
// a long child, its standard output a pipe as under CTest, is SIGKILLed.
// The pipe then reaches its end and both pids are gone.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const auto state = text.find(") ");  // after the command's name
  return state != std::string::npos && (text[state + 2] == 'Z' || text[state + 2] == 'X');
}

std::string commandOf(pid_t pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return name;
}

TEST(ChildProcessTest, AKilledStarterLeavesNoXServerNorChildAndItsOutputEnds) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  support::ChildLaunch launch;
  launch.argv = {QWEL_XVFB_HOLDER};
  launch.stdoutFd = pipeFds[1];
  launch.stderrFile = "";
  std::string why;
  std::unique_ptr<support::ChildProcess> holder = support::ChildProcess::start(launch, why);
  close(pipeFds[1]);
  ASSERT_TRUE(holder) << why;
  // Reads what the pipe gives until a line ends (or, with untilEnd, the end) within the limit.
  std::string said;
  auto readPipe = [&](bool untilEnd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (untilEnd || std::count(said.begin(), said.end(), '\n') < 2) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{pipeFds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[256];
      const ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) return n == 0;
      said.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  };
  const bool spoke = readPipe(false);
  if (said.rfind("none ", 0) == 0) {
    close(pipeFds[0]);
    GTEST_SKIP() << said;
  }
  ASSERT_TRUE(spoke) << said;
  pid_t xvfb = 0, child = 0;
  std::istringstream in(said);
  std::string word;
  in >> word >> xvfb >> word >> child;
  ASSERT_GT(xvfb, 0) << said;
  ASSERT_GT(child, 0) << said;
  EXPECT_EQ(commandOf(xvfb), "Xvfb");
  EXPECT_EQ(commandOf(child), "sleep");

  EXPECT_EQ(support::exitCodeOf(holder->stop(SIGKILL, std::chrono::milliseconds(-1))), 128 + SIGKILL);
  EXPECT_TRUE(readPipe(true)) << "something the killed starter left holds its output";
  close(pipeFds[0]);
  for (const pid_t pid : {xvfb, child}) {
    EXPECT_TRUE(waitUntil([&] { return gone(pid); })) << commandOf(pid) << " (" << pid << ") outlived its starter";
    if (!gone(pid)) kill(pid, SIGKILL);
  }
}

// Screen pixels of a stage point in the test's window.
struct Pixels {
  png::Image image;
  StageFit fit = StageFit::forScreen(kW, kH);
  std::array<int, 3> at(Point stage) const {
    const Point p = fit.toScreen(stage);
    const auto i = (static_cast<std::size_t>(std::lround(p.y)) * static_cast<std::size_t>(image.width) +
                    static_cast<std::size_t>(std::lround(p.x))) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }
};

Pixels shot(const fs::path& file) {
  std::string why;
  auto image = png::readPng(file.string(), &why);
  EXPECT_TRUE(image) << file << ": " << why;
  Pixels p;
  if (image) p.image = std::move(*image);
  EXPECT_EQ(p.image.width, kW);
  EXPECT_EQ(p.image.height, kH);
  return p;
}

bool near(const std::array<int, 3>& got, Color want, int tolerance) {
  return std::abs(got[0] - redOf(want)) <= tolerance && std::abs(got[1] - greenOf(want)) <= tolerance &&
         std::abs(got[2] - blueOf(want)) <= tolerance;
}

// The frame against the art itself: over a grid of the sprite's raster,
// wherever the art is even (so that filtering cannot change it), the frame
// must show the atlas's colour at the place the sprite's world transform and
// the stage's fitting put it: as it is where the art is opaque, or, given the
// frame from before the art was there, composited over that.
struct ArtCheck {
  int even = 0;      // grid points where the art is even (and, with no frame before, opaque)
  int matching = 0;  // of those, where the frame shows the art
};

// What lies under an element's art at one of its local points, given what the
// frame held there before it: for art drawn over more art of its own.
using Backdrop = std::function<std::array<int, 3>(Point local, std::array<int, 3> before)>;

ArtCheck compareArt(const Pixels& frame, const png::Image& atlas, const Affine& world, const Sprite& s,
                    const Pixels* before = nullptr, const std::function<bool(Point)>& covered = {},
                    const Backdrop& backdrop = {}) {
  ArtCheck c;
  auto texel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width) + x) * 4;
    return std::array<int, 4>{atlas.rgba[i], atlas.rgba[i + 1], atlas.rgba[i + 2], atlas.rgba[i + 3]};
  };
  for (double ly = s.rect.y + 3; ly < s.rect.y + s.rect.h - 3; ly += 2)
    for (double lx = s.rect.x + 3; lx < s.rect.x + s.rect.w - 3; lx += 2) {
      if (covered && covered({lx, ly})) continue;
      const int u = static_cast<int>(s.uv.x + (lx - s.rect.x) * s.uv.w / s.rect.w);
      const int v = static_cast<int>(s.uv.y + (ly - s.rect.y) * s.uv.h / s.rect.h);
      const auto centre = texel(u, v);
      bool even = before != nullptr ? centre[3] > 20 : centre[3] == 255;
      for (int dy = -4; dy <= 4 && even; ++dy)
        for (int dx = -4; dx <= 4 && even; ++dx) {
          const auto t = texel(u + dx, v + dy);
          for (int k = 0; k < 4; ++k) even = even && std::abs(t[k] - centre[k]) <= 4;
        }
      if (!even) continue;
      ++c.even;
      const Point p = world.apply({lx, ly});
      auto under = before != nullptr ? before->at(p) : std::array<int, 3>{0, 0, 0};
      if (backdrop) under = backdrop({lx, ly}, under);
      const double a = centre[3] / 255.0;
      auto over = [&](int k) { return static_cast<int>(std::lround(centre[k] * a + under[k] * (1 - a))); };
      c.matching += near(frame.at(p), rgb(over(0), over(1), over(2)), before != nullptr ? 6 : 14) ? 1 : 0;
    }
  return c;
}

// An element's world transform from a state line (top-level elements: the
// stage is their parent), with the design's horizontal scale.
Affine worldOf(const json& e, const Element& design) {
  return Affine::compose(e["x"].get<double>(), e["y"].get<double>(), e["rotation"].get<double>(), design.scaleX(),
                         e["scaleY"].get<double>());
}

TEST_F(WindowTest, AScriptedGameShowsTheGlassTheLiquidAndTheNewGameButtonAndKeepsTheRecord) {
  const fs::path script = write("game.txt",
                                "seed 5\n"
                                "win 1\nwait 600\ndump\n"  // the glass between potions, off the screen
                                "wait 601\ndump\n"          // the next glass just in place
                                "press\nwait 1000\ndump\n"  // pouring it
                                "wait 2000\nrelease\nwait 1500\ndump\n");  // far past the band: game over
  // qwel-sim says what must be on screen at each dump.
  const Outcome expected = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const std::vector<json> states = statesOf(expected.out);
  ASSERT_EQ(states.size(), 4u);
  ASSERT_EQ(states[0]["state"], "arriving");
  ASSERT_EQ(states[1]["state"], "ready");
  ASSERT_EQ(states[2]["state"], "pouring");
  ASSERT_EQ(states[3]["state"], "gameover") << "the script should lose the game";

  std::vector<std::string> args = {"--script", script.string(), "--data-dir", dir.string()};
  for (std::size_t i = 0; i < states.size(); ++i)
    args.insert(args.end(), {"--screenshot", (dir / ("shot" + std::to_string(i) + ".png")).string() + "@" +
                                                 formatNumber(states[i]["t"].get<double>())});
  args.insert(args.end(), {"--quit-after", formatNumber(states[3]["t"].get<double>() + 100)});
  const Outcome window = qwel(args);
  ASSERT_EQ(window.status, 0) << window.err;
  EXPECT_EQ(linesOf(window.out), linesOf(expected.out));  // console and state lines, in the window too

  const LoadedScene scene = loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json");
  std::string why;
  const std::optional<png::Image> atlas = png::readPng(QWEL_TEST_ASSET_DIR "/" + scene.atlasImage, &why);
  ASSERT_TRUE(atlas) << why;

  // The glass, waiting: its art composited where the scene and the state
  // put it over what was there while it was away. Its children's art (the
  // surface block at its bottom, the visible band, the shine) and the hands at
  // its brim are left out; the glass's local y is the height above its bottom.
  const json& ready = states[1]["elements"];
  const Element& pozione = *scene.root->findPath("pozione");
  const Affine glassWorld = worldOf(ready["pozione"], pozione);
  const double bandY = ready["pozione.livello1"]["y"].get<double>();
  const double bandTop = bandY + ready["pozione.livello1"]["height"].get<double>();
  const Pixels away = shot(dir / "shot0.png"), waiting = shot(dir / "shot1.png");
  auto covered = [&](Point p) {
    return p.y < 170 || p.y > 430 || (p.y > bandY - 8 && p.y < bandTop + 8) || (p.x > 40 && p.x < 72);
  };
  // Inside the glass its front lies over its own dark inside (pozione's first
  // art), drawn only within the inside of the glass the pose shows.
  const int pose = ready["pozione"]["pose"].get<int>();
  const gl::GlassProfile insideOfGlass = gl::glassProfile(pose);
  const Sprite& back = pozione.sprites().front();
  const Backdrop glassInside = [&](Point local, std::array<int, 3> under) {
    for (std::size_t i = 0; i + 1 < insideOfGlass.size(); ++i) {
      const auto [ya, wa] = insideOfGlass[i];
      const auto [yb, wb] = insideOfGlass[i + 1];
      if (local.y < ya || local.y > yb) continue;
      if (std::abs(local.x) > wa + (wb - wa) * (local.y - ya) / (yb - ya)) break;
      const int u = static_cast<int>(back.uv.x + (local.x - back.rect.x) * back.uv.w / back.rect.w);
      const int v = static_cast<int>(back.uv.y + (local.y - back.rect.y) * back.uv.h / back.rect.h);
      const std::size_t t = (static_cast<std::size_t>(v) * static_cast<std::size_t>(atlas->width) + u) * 4;
      const double a = atlas->rgba[t + 3] / 255.0;
      for (int k = 0; k < 3; ++k) under[k] = static_cast<int>(std::lround(atlas->rgba[t + k] * a + under[k] * (1 - a)));
      break;
    }
    return under;
  };
  for (const Sprite& s : pozione.sprites()) {
    if (s.pose != pose) continue;
    const ArtCheck glass = compareArt(waiting, *atlas, glassWorld, s, &away, covered, glassInside);
    EXPECT_GT(glass.even, 100) << "too little even glass art to see";
    EXPECT_GE(glass.matching, glass.even * 9 / 10) << "the glass is not where the scene puts it";
    // Beside the glass nothing changed.
    int same = 0, beside = 0;
    for (double y = 180; y < 430; y += 5)
      for (const double x : {s.rect.x - 14, s.rect.x + s.rect.w + 14}) {
        const Point p = glassWorld.apply({x, y});
        const auto was = away.at(p);
        same += near(waiting.at(p), rgb(was[0], was[1], was[2]), 6) ? 1 : 0;
        ++beside;
      }
    EXPECT_GE(same, beside * 9 / 10);
  }
  // Its band: the band's own transform inside the glass.
  const Element& band = *scene.root->findPath("pozione.livello1");
  const Affine bandWorld =
      Affine::compose(0, bandY, 0, 1, ready["pozione.livello1"]["height"].get<double>() / band.naturalBounds().h)
          .then(glassWorld);
  const ArtCheck bandCheck = compareArt(waiting, *atlas, bandWorld, band.sprites().front());
  EXPECT_GT(bandCheck.even, 5);
  EXPECT_GE(bandCheck.matching, bandCheck.even * 9 / 10) << "the band is not where the state puts it";
  const double gx = ready["pozione"]["x"].get<double>(), gy = ready["pozione"]["y"].get<double>();

  // The liquid, while pouring: exactly its tint (white art times the tint)
  // up the column inside the glass, and nowhere beside it.
  const json& pour = states[2]["elements"];
  ASSERT_TRUE(pour["pozione.liquido"]["tint"].is_number());
  const auto liquid = pour["pozione.liquido"]["tint"].get<Color>();
  const double level = pour["pozione.liquido"]["height"].get<double>();
  ASSERT_GT(level, 60);
  const Pixels pouring = shot(dir / "shot2.png");
  int rows = 0, inside = 0, beside = 0;
  for (double h = 8; h < level - 8; h += 4, ++rows) {
    inside += near(pouring.at({gx - 40, gy - h}), liquid, 4) ? 1 : 0;
    beside += near(pouring.at({gx - 160, gy - h}), liquid, 4) || near(pouring.at({gx + 160, gy - h}), liquid, 4) ? 1 : 0;
  }
  EXPECT_GE(inside, rows * 3 / 4) << "the liquid's colour " << std::hex << liquid << " is missing";
  EXPECT_LE(beside, rows / 10);

  // Game over: the new-game button's art stands on the table, where the
  // state puts it.
  const json& over = states[3]["elements"]["cmdNuovo"];
  EXPECT_EQ(over["y"], states[3]["elements"]["tavolo"]["y"]);
  const Element& button = *scene.root->findPath("cmdNuovo");
  const Pixels end = shot(dir / "shot3.png");
  for (const Sprite& s : button.sprites()) {
    const ArtCheck c = compareArt(end, *atlas, worldOf(over, button), s);
    EXPECT_GT(c.even, 50);
    EXPECT_GE(c.matching, c.even * 9 / 10) << "the new-game button is not on the table";
  }

  // The record won by the first potion is on disk.
  EXPECT_EQ(storedRecord(dir / "qwel.kvd"), 1.0);
  EXPECT_EQ(states[3]["record"], 1.0);
}

// Mean absolute difference of two frames' colour channels, in 1/255.
double meanDifference(const png::Image& a, const png::Image& b) {
  EXPECT_EQ(a.rgba.size(), b.rgba.size());
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) sum += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
  return sum / (static_cast<double>(a.rgba.size()) * 3 / 4);
}

// The atlas comes in size classes: the window loads the smallest that covers
// it at one texel per pixel. At 540 x 810 that is the small one, and its frame
// is the frame the full-resolution chain gives, within 2/255 on average; at
// 1080 x 1620 it is the full one, as sharp as ever, where the small one would
// look visibly softer.
TEST_F(WindowTest, EachWindowGetsAnAtlasClassAsSharpAsTheFullResolutionOne) {
  // The glass full of liquid and the score in text: art and glyphs alike.
  const fs::path script = write("pour.txt", "seed 4\nwin 2\npress\nwait 900\ndump\n");
  auto frame = [&](const std::string& size, const std::string& name, std::vector<std::string> extra) {
    const fs::path file = dir / (name + ".png");
    std::vector<std::string> args = {"--script", script.string(), "--size", size, "--mute",
                                     "--screenshot", file.string() + "@6000", "--quit-after", "6100"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome o = run(QWEL_BINARY, args, true, name);
    EXPECT_EQ(o.status, 0) << o.err;
    std::string why;
    auto image = png::readPng(file.string(), &why);
    EXPECT_TRUE(image) << why;
    return image.value_or(png::Image{});
  };
  const png::Image small = frame("540x810", "small", {});
  const png::Image smallFromFull = frame("540x810", "small-from-full", {"--atlas-scale", "2"});
  EXPECT_LE(meanDifference(small, smallFromFull), 2.0);

  const png::Image large = frame("1080x1620", "large", {});
  const png::Image largeFromFull = frame("1080x1620", "large-from-full", {"--atlas-scale", "2"});
  const png::Image largeFromSmall = frame("1080x1620", "large-from-small", {"--atlas-scale", "1"});
  EXPECT_EQ(meanDifference(large, largeFromFull), 0.0);
  // The check has teeth: the small class magnified is visibly softer than
  // the full one, many times further from it than at the size it is for.
  const double softer = meanDifference(largeFromSmall, largeFromFull);
  EXPECT_GT(softer, 0.5);
  EXPECT_GT(softer, 4 * meanDifference(small, smallFromFull));
}

TEST_F(WindowTest, AScriptedSessionReplaysInQwelSimToTheSameOutcome) {
  const std::string text = "seed 21\nwin 2\nmiss\nwait 1500\nagain\nwin 1\nwait 777.125\ndump\n";
  const fs::path script = write("session.txt", text);
  const Outcome expected = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const double end = statesOf(expected.out).back()["t"].get<double>();
  const fs::path replay = dir / "replay.txt";
  const Outcome window = qwel({"--script", script.string(), "--data-dir", dir.string(), "--save-replay",
                           replay.string(), "--quit-after", formatNumber(end)});
  expectReplayMatches(window, replay, dir / "qwel.kvd");
}

TEST_F(WindowTest, AHandTimedSessionReplaysInQwelSimToTheSameOutcome) {
  // Raw presses and releases at odd, fractional instants, as a hand gives them.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> hold(40, 900), gap(60, 1700);
  std::ostringstream s;
  s << "seed 8\nwait 1333.371\n";
  double t = 1333.371;
  for (int i = 0; i < 14; ++i) {
    const double h = std::round(hold(rng) * 1000) / 1000, g = std::round(gap(rng) * 1000) / 1000;
    s << "press\nwait " << formatNumber(h) << "\nrelease\nwait " << formatNumber(g) << "\n";
    t += h + g;
  }
  s << "dump\n";
  const fs::path script = write("hand.txt", s.str());
  const Outcome expected = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const double end = statesOf(expected.out).back()["t"].get<double>();
  EXPECT_NEAR(end, t, 1e-6);
  const fs::path replay = dir / "replay.txt";
  const Outcome window = qwel({"--script", script.string(), "--data-dir", dir.string(), "--save-replay",
                           replay.string(), "--quit-after", formatNumber(end)});
  expectReplayMatches(window, replay, dir / "qwel.kvd");
}

TEST_F(WindowTest, LiveInputThroughTheXServerReplaysInQwelSimToTheSameOutcome) {
  support::FakeInput input(xvfb_->display());
  if (!input.ok()) GTEST_SKIP() << "the X server has no XTest extension";
  const fs::path replay = dir / "replay.txt";
  Running game = start(QWEL_BINARY,
                       windowArgs({"--seed", "13", "--data-dir", dir.string(), "--save-replay", replay.string(),
                                   "--quit-after", "14000"}),
                       true, "live");
  ASSERT_TRUE(game.process) << game.why;
  // With no window manager the window sits centred on the 1280 x 1024 screen.
  const StageFit fit = StageFit::forScreen(kW, kH);
  auto moveTo = [&](Point stage) {
    const Point p = fit.toScreen(stage);
    input.moveTo((1280 - kW) / 2 + static_cast<int>(std::lround(p.x)), (1024 - kH) / 2 + static_cast<int>(std::lround(p.y)));
  };
  auto hold = [&](int ms) {
    input.button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    input.button(false);
  };
  auto waitFor = [&](const std::string& line) {
    return waitUntil([&] { return slurp(game.out).find(line) != std::string::npos; });
  };

  // Pour once far past the band: the game is lost.
  moveTo({320, 480});  // the free point, over no button
  ASSERT_TRUE(waitFor(" console: nuovo")) << slurp(game.err);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  hold(2600);
  ASSERT_TRUE(waitFor(" console: perso")) << slurp(game.out);
  // Click the new-game button once it stands on the table.
  const LoadedScene scene = loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json");
  const Element& button = *scene.root->findPath("cmdNuovo");
  const Point centre = button.naturalBounds().centre();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  moveTo({button.x() + centre.x, scene.root->findPath("tavolo")->y() + centre.y});
  hold(90);
  // Then pour by hand, unevenly, on the next glass.
  moveTo({320, 480});
  std::this_thread::sleep_for(std::chrono::milliseconds(1400));
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> pour(60, 600), gap(150, 700);
  for (int i = 0; i < 5; ++i) {
    hold(pour(rng));
    std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
  }
  const Outcome window = finish(game);
  ASSERT_EQ(window.status, 0) << window.err;
  const std::string saved = slurp(replay);
  EXPECT_NE(saved.find("\npress cmdNuovo\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nrelease cmdNuovo\n"), std::string::npos) << saved;
  EXPECT_NE(window.out.find(" console: nuovo", window.out.find(" console: perso")), std::string::npos)
      << "no new game:\n" << window.out;
  expectReplayMatches(window, replay, dir / "qwel.kvd");
}

TEST_F(WindowTest, WithSoundOnAnAudioDeviceTheGameRunsTheSame) {
  // OpenAL Soft's null output plays in real time to nowhere: the music, the
  // fill sound and the voices run on a device, and only the sound positions
  // (the game's _pausa) are the device's own.
  setenv("ALSOFT_DRIVERS", "null", 1);
  const fs::path script = write("sound.txt", "seed 2\nwin 2\nmiss\nwait 1500\nagain\nwin 1\n");
  const Outcome window = run(QWEL_BINARY, {"--size", "540x810", "--script", script.string(), "--quit-after", "16000"});
  unsetenv("ALSOFT_DRIVERS");
  ASSERT_EQ(window.status, 0) << window.err;
  EXPECT_EQ(window.err.find("runs silently"), std::string::npos) << window.err;
  const Outcome expected = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  EXPECT_EQ(linesOf(window.out), linesOf(expected.out));
}

TEST_F(WindowTest, AScreenshotHoldsItsOwnInstantOnABusyMachineWithAnInputJustAfterIt) {
  // The shot at 1450 ms falls mid-pour, 1 ms before the release: a loop that
  // comes late to the release must still draw the level of 1450 ms.
  const fs::path script = write("pour.txt", "seed 3\nwait 1200\npress\nwait 251\nrelease\nwait 500\n");
  auto shots = [&](const std::string& tag) {
    return std::vector<std::string>{"--screenshot", (dir / (tag + "-1450.png")).string() + "@1450", "--screenshot",
                                    (dir / (tag + "-1451.png")).string() + "@1451", "--script", script.string(),
                                    "--quit-after", "2000"};
  };
  const Outcome idle = qwel(shots("idle"));
  ASSERT_EQ(idle.status, 0) << idle.err;
  // Every core busy, twice over, while the loaded run plays.
  std::atomic<bool> stop{false};
  std::vector<std::thread> burners;
  for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
    burners.emplace_back([&] {
      volatile std::uint64_t x = 0;
      while (!stop) x = x + 1;
    });
  const Outcome loaded = qwel(shots("busy"));
  stop = true;
  for (std::thread& t : burners) t.join();
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  const Pixels a = shot(dir / "idle-1450.png"), b = shot(dir / "busy-1450.png");
  EXPECT_EQ(a.image.rgba, b.image.rgba) << "the loaded run's shot is not of 1450 ms";
  // The shot a millisecond later shows a higher level: the check can tell the instants apart.
  EXPECT_NE(a.image.rgba, shot(dir / "idle-1451.png").image.rgba);
  EXPECT_EQ(shot(dir / "busy-1451.png").image.rgba, shot(dir / "idle-1451.png").image.rgba);
}

TEST_F(WindowTest, WithoutADisplayItSaysSoAndFails) {
  const Outcome r = run(QWEL_BINARY, {"--mute", "--quit-after", "100"}, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

// What the first frame reads is checked before it; the atlas this window
// loads once it is known; the rest (the other atlas, the pictures) right
// after the first frame, before anything reads them.
TEST_F(WindowTest, DamagedAssetsStopTheGameBeforeAnyDecoderReadsThem) {
  for (const char* file : {"sounds/musica.ogg", "atlas-1x.tex", "atlas-2x.tex", "img.png"}) {
    SCOPED_TRACE(file);
    const fs::path assets = dir / "assets";
    fs::remove_all(assets);
    fs::copy(QWEL_TEST_ASSET_DIR, assets, fs::copy_options::recursive);
    const fs::path damaged = assets / file;
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    const Outcome r =
        run(QWEL_BINARY, {"--mute", "--size", "540x810", "--assets", assets.string(), "--quit-after", "3000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the game's files are damaged: " + damaged.string()), std::string::npos) << r.err;
  }
}

TEST_F(WindowTest, ABadArgumentIsNamedWithStatusTwo) {
  const Outcome r = run(QWEL_BINARY, {"--size", "big"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--size takes WxH"), std::string::npos) << r.err;
  // A script time past the range is a bad line, as in qwel-sim, before any window opens.
  const fs::path script = write("far.txt", "wait 1e17\n");
  const Outcome far = run(QWEL_BINARY, {"--script", script.string()});
  EXPECT_EQ(far.status, 2);
  EXPECT_NE(far.err.find("far.txt:1: a wait is a number of milliseconds from 0 to 86400000"), std::string::npos)
      << far.err;
}

// The local stand-ins for the platform services, as a desktop player meets
// them: the leaderboard over the game over, the ad card after the fifth lost
// game, and a share that reaches the clipboard and the data folder.

// Whether any pixel of a stage row (x from x0 to x1 at height y) is dark text.
bool darkTextIn(const Pixels& p, double x0, double x1, double y) {
  for (double x = x0; x <= x1; x += 1)
    for (double dy = -14; dy <= 0; dy += 2)
      if (near(p.at({x, y + dy}), 0x1c1530, 40)) return true;
  return false;
}

TEST_F(WindowTest, TheLocalLeaderboardShowsTheSubmittedScoresOverTheGameOver) {
  const fs::path script = write("board.txt",
                                "seed 3\nwait 1000\nwin 3\nmiss\nwait 1200\npress _gc\nrelease _gc\nwait 800\ndump\n"
                                // the leaderboard, then the achievements asked for before it
                                "wait 300\nclick localScreen.close\nwait 300\nclick localScreen.close\nwait 300\ndump\n");
  // The services do not change when anything happens, so qwel-sim tells the
  // instants of the dumps.
  const Outcome timing = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(timing.status, 0) << timing.err;
  const std::vector<json> at = statesOf(timing.out);
  ASSERT_EQ(at.size(), 2u);
  const std::string boardAt = formatNumber(at[0]["t"].get<double>());
  const std::string closedAt = formatNumber(at[1]["t"].get<double>());
  const Outcome window = qwel({"--script", script.string(), "--local-services", "--data-dir", dir.string(),
                               "--screenshot", (dir / "board.png").string() + "@" + boardAt,
                               "--screenshot", (dir / "closed.png").string() + "@" + closedAt, "--quit-after",
                               formatNumber(at[1]["t"].get<double>() + 100)});
  ASSERT_EQ(window.status, 0) << window.err;
  const json book = json::parse(slurp(dir / "local-services.json"));
  ASSERT_EQ(book["scores"].size(), 3u) << "each new record of the signed-in player was submitted";
  EXPECT_FALSE(fs::exists(dir / "qwel.kvd") && slurp(dir / "qwel.kvd").find("scores") != std::string::npos);
  const Pixels board = shot(dir / "board.png");
  EXPECT_TRUE(near(board.at({320, 650}), 0xf6ebd4, 30)) << "the card";
  for (double y : {300.0, 344.0, 388.0}) EXPECT_TRUE(darkTextIn(board, 100, 480, y)) << "a row of scores at y " << y;
  EXPECT_FALSE(darkTextIn(board, 100, 480, 432)) << "three scores, three rows";
  const Pixels closed = shot(dir / "closed.png");
  EXPECT_FALSE(near(closed.at({320, 650}), 0xf6ebd4, 30)) << "the close button took the card away";
}

TEST_F(WindowTest, TheAdCardComesAfterTheFifthLostGameAndOnlyItsCloseButtonTakesItAway) {
  std::string text = "seed 4\n";
  for (int i = 0; i < 4; ++i) text += "miss\nagain\n";
  text += "miss\nwait 500\nclick cmdNuovo\nwait 500\nclick adCard.close\nwait 300\nagain\nwait 200\n";
  const fs::path script = write("ads.txt", text);
  // The fifth game ends 1.2 s after each of the four new games: at 6 s.
  const Outcome window = qwel({"--script", script.string(), "--local-services", "--screenshot",
                               (dir / "card.png").string() + "@6900", "--screenshot", (dir / "after.png").string() + "@7600",
                               "--quit-after", "9000"});
  ASSERT_EQ(window.status, 0) << window.err;
  EXPECT_NE(window.out.find("console: chartboost!"), std::string::npos);
  // Looked at beside the glass, whose dark inside is near the card's colour.
  const Pixels card = shot(dir / "card.png");
  EXPECT_TRUE(near(card.at({100, 600}), 0x26204a, 25)) << "the stand-in card, with the click on PLAY AGAIN ignored";
  const Pixels after = shot(dir / "after.png");
  EXPECT_FALSE(near(after.at({100, 600}), 0x26204a, 25));
  EXPECT_NE(window.out.rfind("console: nuovo"), window.out.find("console: nuovo")) << "play goes on";
}

TEST_F(WindowTest, AShareCopiesTheMessageToTheClipboardAndSavesThePicture) {
  const fs::path script = write("share.txt", "seed 2\nwin 2\nmiss\nwait 1000\nclick cmdShare\nwait 2000\ndump\n");
  const Outcome timing = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(timing.status, 0) << timing.err;
  // The clipboard lives as long as the window that owns it: the window stays
  // until the clipboard has been read and the script has played to its dump,
  // then it is asked to quit (SIGTERM, as a desktop closes it).
  const std::string latest = formatNumber(statesOf(timing.out).at(0)["t"].get<double>() + 90000);
  const fs::path picture = dir / "qwel-share.png", replay = dir / "replay.txt";
  Running game = start(QWEL_BINARY,
                       windowArgs({"--script", script.string(), "--local-services", "--data-dir", dir.string(),
                                   "--save-replay", replay.string(), "--quit-after", latest}),
                       true, "share");
  ASSERT_TRUE(game.process) << game.why;
  EXPECT_TRUE(waitUntil([&] { return fs::exists(picture); })) << slurp(game.err);
  // The window takes the clipboard in its own time: read until it answers.
  Outcome clip;
  waitUntil([&] {
    Running xclip = start("/usr/bin/xclip", {"-o", "-selection", "clipboard"}, true, "clip");
    clip = finish(xclip, std::chrono::seconds(10));
    return clip.status == 0 && !clip.out.empty();
  });
  EXPECT_TRUE(waitUntil([&] { return slurp(game.out).find(" state: ") != std::string::npos; })) << slurp(game.err);
  game.process->signal(SIGTERM);
  const Outcome window = finish(game);
  ASSERT_EQ(window.status, 0) << window.err;
  ASSERT_TRUE(fs::exists(picture));
  const Pixels saved{*png::readPng(picture.string(), nullptr)};
  EXPECT_EQ(saved.image.width, 512);
  EXPECT_EQ(saved.image.height, 512);
  EXPECT_EQ(clip.status, 0) << clip.err;
  EXPECT_EQ(clip.out.rfind("QWEL: OMG! I mixed 2 potions in the #QWEL, #Brewfiend game on Android https://", 0), 0u)
      << clip.out;
  EXPECT_NE(window.out.find("console: Generic share completed."), std::string::npos);
  // The replay holds the picture's load and the dialog's notice: qwel-sim
  // shares the loaded picture, not the blank one, and hears the notice.
  const std::string replayText = slurp(replay);
  EXPECT_NE(replayText.find("\npicture loaded\n"), std::string::npos) << replayText;
  EXPECT_NE(replayText.find("\nshare done\n"), std::string::npos) << replayText;
  const Outcome replayed = sim({replay.string()});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find(" call: share.share \"QWEL\" \"OMG! I mixed 2 potions"), std::string::npos) << replayed.out;
  EXPECT_NE(replayed.out.find(" false /img.png "), std::string::npos) << replayed.out;
  std::vector<std::string> windowLines = linesOf(window.out);
  ASSERT_FALSE(windowLines.empty());
  EXPECT_NE(windowLines.back().find(" state: "), std::string::npos) << "the script's dump comes last";
  windowLines.pop_back();
  EXPECT_EQ(linesOf(replayed.out), windowLines);
}

// The online board as a desktop player meets it: a real qwel-board on
// loopback, over a SQLite file in the test's folder, stopped and started
// again on the same port for an outage.
TEST_F(WindowTest, AGameAgainstTheBoardShowsOnItsOnlineBoardAndAReplayQueuedWhileTheBoardIsDownLandsWhenItIsBack) {
  struct BoardServer {
    Running process;
    int port = 0;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
  };
  auto serve = [&](int port, const std::string& name) {
    BoardServer b;
    b.process = start(QWEL_BOARD_BINARY, {"--data-dir", (dir / "server").string(), "--listen",
                                          "127.0.0.1:" + std::to_string(port), "--assets", QWEL_TEST_ASSET_DIR},
                      false, name);
    const std::string says = "listening on http://127.0.0.1:";
    EXPECT_TRUE(waitUntil([&] { return slurp(b.process.out).find(says) != std::string::npos; })) << slurp(b.process.err);
    const std::string out = slurp(b.process.out);
    if (const auto at = out.find(says); at != std::string::npos) b.port = std::stoi(out.substr(at + says.size()));
    return b;
  };
  auto stop = [&](BoardServer& b) {
    b.process.process->signal(SIGTERM);
    EXPECT_EQ(finish(b.process).status, 0);
  };
  BoardServer board = serve(0, "board");
  ASSERT_GT(board.port, 0);
  httplib::Client http("127.0.0.1", board.port);
  // A rival on the board first, with 7 potions proven by a replay of its own.
  const auto rival = http.Post("/v1/players", "{}", "application/json");
  ASSERT_TRUE(rival && rival->status == 201);
  const std::string rivalToken = json::parse(rival->body)["token"];
  const httplib::Headers rivalAuth{{"Authorization", "Bearer " + rivalToken}};
  ASSERT_TRUE(http.Put("/v1/players/me/name", rivalAuth, R"({"name": "Ada"})", "application/json"));
  const auto rivalTicket = http.Post("/v1/tickets", rivalAuth, R"({"platform": "android"})", "application/json");
  ASSERT_TRUE(rivalTicket && rivalTicket->status == 201);
  const json t = json::parse(rivalTicket->body);
  const auto posted = http.Post("/v1/tickets/" + t["ticket"].get<std::string>() + "/replay", rivalAuth,
                                "seed " + std::to_string(t["seed"].get<std::uint64_t>()) +
                                    "\nplatform android\nwait 1000\nwin 7\nmiss\nwait 1500\n",
                                "text/plain");
  ASSERT_TRUE(posted && posted->status == 200) << (posted ? posted->body : "no answer");

  // A first short run makes the player and keeps a spare ticket for the
  // next: the games below play on a seed known before they start, so that
  // qwel-sim tells their instants.
  const Outcome first = qwel({"--board", board.url(), "--data-dir", dir.string(), "--quit-after", "1500"});
  ASSERT_EQ(first.status, 0) << first.err;
  const fs::path boardDir = dir / "board" / board::folderNameFor(board.url());
  auto endOf = [&](const fs::path& script) {
    const fs::path spare = boardDir / "spare-ticket-android.json";
    EXPECT_TRUE(fs::exists(spare));
    const std::string seed = fs::exists(spare) ? std::to_string(json::parse(slurp(spare))["seed"].get<std::uint64_t>()) : "1";
    const Outcome timing = sim({"--screen", "540x810", "--seed", seed, script.string()});
    EXPECT_EQ(timing.status, 0) << timing.err;
    const std::vector<json> states = statesOf(timing.out);
    return states.empty() ? 0.0 : states.back()["t"].get<double>();
  };

  // No seed of its own: the board's ticket gives it. Three potions, then the leaderboard button.
  const fs::path script = write("board.txt",
                                "wait 1000\nwin 3\nmiss\nwait 1200\npress _gc\nrelease _gc\nwait 1500\ndump\n");
  const double cardAt = endOf(script);
  const Outcome played = qwel({"--script", script.string(), "--local-services", "--board", board.url(), "--data-dir",
                               dir.string(), "--screenshot", (dir / "board.png").string() + "@" + formatNumber(cardAt),
                               "--quit-after", formatNumber(cardAt + 100)});
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.err.find("not ranked"), std::string::npos) << played.err;
  const json player = json::parse(slurp(boardDir / "player.json"));
  const httplib::Headers auth{{"Authorization", "Bearer " + player["token"].get<std::string>()}};
  auto me = [&] {
    const auto r = http.Get("/v1/players/me", auth);
    return r && r->status == 200 ? json::parse(r->body) : json();
  };
  // The board proved the game the window played: 3 potions, second to the rival.
  EXPECT_EQ(me()["best"], 3);
  EXPECT_EQ(me()["rank"], 2);
  // The online board over the game over: the rival's row and the player's, and no third.
  const Pixels card = shot(dir / "board.png");
  EXPECT_TRUE(near(card.at({320, 650}), 0xf6ebd4, 30)) << "the card";
  for (double y : {300.0, 344.0}) EXPECT_TRUE(darkTextIn(card, 100, 480, y)) << "a row at y " << y;
  EXPECT_FALSE(darkTextIn(card, 100, 480, 388.0)) << "two players, two rows";

  // The board down: the session plays on the spare ticket kept from the last
  // run, and its replay waits in the data folder.
  ASSERT_TRUE(fs::exists(boardDir / "spare-ticket-android.json"));
  stop(board);
  const fs::path better = write("better.txt", "wait 1000\nwin 4\nmiss\nwait 1500\ndump\n");
  const double over = endOf(better);
  const Outcome offline = qwel({"--script", better.string(), "--local-services", "--board", board.url(), "--data-dir",
                                dir.string(), "--quit-after", formatNumber(over + 100)});
  ASSERT_EQ(offline.status, 0) << offline.err;
  EXPECT_EQ(offline.err.find("not ranked"), std::string::npos) << offline.err;
  std::vector<fs::path> queued;
  for (const auto& e : fs::directory_iterator(boardDir / "queue")) queued.push_back(e.path());
  ASSERT_EQ(queued.size(), 1u);
  const std::string waiting = json::parse(slurp(queued[0]))["replay"].get<std::string>();
  EXPECT_EQ(waiting.rfind("# A session of qwel", 0), 0u) << waiting;
  EXPECT_NE(waiting.find("\nrelease\n"), std::string::npos) << waiting;

  // Back up: the next start sends it, and the queue is empty.
  BoardServer back = serve(board.port, "board-again");
  ASSERT_EQ(back.port, board.port);
  const Outcome later = qwel({"--board", board.url(), "--data-dir", dir.string(), "--quit-after", "2500"});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(fs::is_empty(boardDir / "queue")) << later.err;
  EXPECT_TRUE(fs::is_empty(boardDir / "refused")) << later.err;
  EXPECT_EQ(me()["best"], 4) << "the game played while the board was down\n" << later.err;
  stop(back);
}

TEST_F(WindowTest, WithTraceTheWindowPrintsTheCallsQwelSimPrints) {
  // Service answers come from the script, as in qwel-sim: the sign-in, a
  // score list, the picture's load before the share, the share's notice.
  const fs::path script = write("trace.txt",
                                "seed 6\nwait 300\npg signin\npg scores lb 3,1\npicture loaded\nwin 2\nmiss\n"
                                "wait 1000\nclick cmdShare\nwait 50\nshare done\nwait 200\ndump\n");
  const Outcome expected = sim({"--screen", "540x810", script.string()});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const double end = statesOf(expected.out).back()["t"].get<double>();
  const Outcome window = qwel({"--script", script.string(), "--trace", "--quit-after", formatNumber(end)});
  ASSERT_EQ(window.status, 0) << window.err;
  std::vector<std::string> calls;
  for (const std::string& l : linesOf(expected.out, true))
    if (l.find(" call: ") != std::string::npos) calls.push_back(l);
  ASSERT_GT(calls.size(), 10u);
  EXPECT_NE(expected.out.find(" false /img.png "), std::string::npos) << expected.out;
  EXPECT_EQ(linesOf(window.out, true), linesOf(expected.out, true));
}

}  // namespace
}  // namespace qwel
