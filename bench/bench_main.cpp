// qwel-bench: the desktop front end's figures, each beside a bare window's
// measured in the same run (a private Xvfb when there is no display).
//
//   qwel-bench [--runs N] [--seconds S] [--size WxH] [--sim-reference FILE]
//
// Every run starts, as real processes: qwel-bare-window (one textured quad in
// a GLES2 window) muted and with sound; the game (the desktop app, in this
// program run again as a child) through bench/bench_script.txt muted for S
// seconds, with synthetic input, and with sound for a short while; and
// qwel-sim's perfect bot. With sound means an OpenAL device is opened (OpenAL
// Soft's null output unless ALSOFT_DRIVERS says otherwise). The figures of N
// runs (5) are printed as min / median / max:
//   - process start to the first frame, and peak memory (max RSS), for the
//     game and the bare window, muted and with sound, and their ratios;
//   - the sim's potions per CPU second (and, with --sim-reference, another
//     qwel-sim's beside it);
//   - whole-process CPU time per frame (every thread: a software GPU's too);
//   - heap allocations per frame on the main thread: every malloc, in the
//     game's own work (update and draw) and in the whole frame (SDL, the GL
//     driver);
//   - draw calls per frame;
//   - the input stamping error: SDL's stamp of a press sent through the X
//     server with XTest, against the instant it was sent (median and 95th
//     percentile of a run's presses).
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "alloc_counter.hpp"
#include "app/desktop/desktop_app.hpp"
#include "support/child_process.hpp"
#include "support/fake_input.hpp"
#include "support/xvfb.hpp"


namespace {

using qwel::desktop::FrameReport;

std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The value at fraction q of the sorted values: at least that share of them
// are no greater (0.5 is the median, 0.95 the 95th percentile).
double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size()));
  return v[std::min(i, v.size() - 1)];
}
double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }
double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Collects everything from inside the run, and sends the synthetic input.
class Bench final : public qwel::desktop::Observer {
 public:
  Bench(std::uint64_t spawnedNs, std::string display, std::pair<int, int> window)
      : spawnedNs_(spawnedNs), display_(std::move(display)), window_(window) {}
  ~Bench() override {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
  }

  void frame(const FrameReport& r) override {
    const unsigned long long allocs = qwel::bench::allocationsOnThisThread();
    const double cpu = processCpuMs();
    if (frames_ == 0) {
      firstFrameNs_ = monotonicNs();
      ticksOrigin();
      sender_ = std::thread([this] { send(); });
    } else if (r.gameTime >= kWarmUp) {
      processCpu_.push_back(cpu - lastCpu_);
      drawCalls_.push_back(r.drawCalls);
      allocations_.push_back(static_cast<double>(allocs - lastAllocs_));
      gameAllocations_.push_back(static_cast<double>(gameAllocs_));
    }
    lastAllocs_ = allocs;
    lastCpu_ = cpu;
    gameAllocs_ = 0;
    ++frames_;
  }

  void gameCode(bool entering) override {
    const unsigned long long allocs = qwel::bench::allocationsOnThisThread();
    if (!entering && inGame_) gameAllocs_ += allocs - enteredAt_;
    inGame_ = entering;
    enteredAt_ = allocs;
  }

  void pointer(std::uint32_t stampMs, std::uint64_t dispatched) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back({stampMs, dispatched});
  }

  // One line per figure of this run, "name value", for the parent.
  void report(std::ostream& o) {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    std::vector<double> stampErr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::size_t n = std::min(sent_.size(), received_.size());
      for (std::size_t i = 0; i < n; ++i) {
        const double sent = static_cast<double>(sent_[i]);
        const double stamp = static_cast<double>(origin_) + received_[i].stampMs * freq / 1000.0;
        stampErr.push_back(std::abs(stamp - sent) / freq * 1000.0);
      }
      o << "events-sent " << sent_.size() << "\nevents-received " << received_.size() << "\n";
    }
    o << "frames " << processCpu_.size() << "\n";
    o << "start-ms " << static_cast<double>(firstFrameNs_ - spawnedNs_) / 1e6 << "\n";
    o << "cpu-per-frame-ms " << median(processCpu_) << "\n";
    o << "game-allocs-per-frame " << mean(gameAllocations_) << "\n";
    o << "game-allocs-max " << maximum(gameAllocations_) << "\n";
    o << "allocs-per-frame " << mean(allocations_) << "\n";
    o << "draw-calls-max " << maximum(drawCalls_) << "\n";
    o << "stamp-error-ms " << median(stampErr) << "\n";
    o << "stamp-error-p95-ms " << percentile(stampErr, 0.95) << "\n";
  }

 private:
  static constexpr qwel::Micros kWarmUp = 2 * qwel::kMicrosPerSecond;

  // SDL's tick 0 in performance-counter units: the counter at the instant a
  // tick begins, less that many ticks.
  void ticksOrigin() {
    const Uint64 t0 = SDL_GetTicks64();
    Uint64 t1 = t0;
    while ((t1 = SDL_GetTicks64()) == t0) {
    }
    const Uint64 c = SDL_GetPerformanceCounter();
    origin_ = c - t1 * SDL_GetPerformanceFrequency() / 1000;
  }

  // Presses and releases in the middle of the window at uneven instants,
  // through the X server; the game is scripted, so they pour nothing.
  void send() {
    qwel::support::FakeInput input(display_);
    if (!input.ok()) return;
    SDL_DisplayMode mode;
    int screenW = 1280, screenH = 1024;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
      screenW = mode.w;
      screenH = mode.h;
    }
    input.moveTo(screenW / 2, screenH / 2);
    input.sync();
    (void)window_;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap(13, 61);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool down = false;
    while (!stop_ && sent_.size() < kEvents) {
      std::this_thread::sleep_for(std::chrono::microseconds(gap(rng) * 1000 + gap(rng) * 10));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(SDL_GetPerformanceCounter());
      }
      down = !down;
      input.button(down);
    }
    if (down) input.button(false);
  }

  static constexpr std::size_t kEvents = 300;
  std::uint64_t spawnedNs_;
  std::string display_;
  std::pair<int, int> window_;
  std::uint64_t firstFrameNs_ = 0;
  std::size_t frames_ = 0;
  unsigned long long lastAllocs_ = 0, gameAllocs_ = 0, enteredAt_ = 0;
  bool inGame_ = false;
  double lastCpu_ = 0;
  std::vector<double> processCpu_, drawCalls_, allocations_, gameAllocations_;
  Uint64 origin_ = 0;
  std::thread sender_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Uint64> sent_;
  struct Received {
    std::uint32_t stampMs;
    std::uint64_t dispatched;
  };
  std::vector<Received> received_;
};

int child(std::uint64_t spawnedNs, const std::string& size, double seconds, bool mute) {
  const char* display = std::getenv("DISPLAY");
  const auto at = size.find('x');
  Bench bench(spawnedNs, display != nullptr ? display : "", {std::stoi(size.substr(0, at)), std::stoi(size.substr(at + 1))});
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("qwel-bench-" + std::to_string(getpid()));
  std::vector<std::string> args = {"--size", size, "--script", QWEL_BENCH_SCRIPT, "--data-dir", data.string(),
                                   "--quit-after", std::to_string(seconds * 1000)};
  if (mute) args.push_back("--mute");
  qwel::desktop::Options o = qwel::desktop::parseOptions(args, QWEL_ASSET_DIR);
  std::ostringstream out;
  const int status = qwel::desktop::runDesktop(o, out, std::cerr, &bench);
  std::filesystem::remove_all(data);
  if (status != 0) return status;
  bench.report(std::cout);
  return 0;
}

// A finished child: its standard output and what it cost.
struct Ran {
  bool ok = false;
  std::string out;
  double peakMiB = 0;
  double cpuSeconds = 0;
};

// The child dies with the benchmark (see child_process.hpp); its standard
// error is the benchmark's.
Ran spawnAndWait(std::vector<std::string> args) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("qwel-bench-out-" + std::to_string(getpid()) + ".txt");
  qwel::support::ChildLaunch launch;
  launch.argv = args;
  launch.stdoutFile = out.string();
  launch.stderrFile = "";
  Ran r;
  std::string why;
  const auto child = qwel::support::ChildProcess::start(launch, why);
  if (!child) {
    std::cerr << "qwel-bench: " << why << "\n";
    return r;
  }
  rusage ru{};
  const int status = *child->wait(std::chrono::milliseconds(-1), &ru);
  std::ifstream in(out);
  std::ostringstream text;
  text << in.rdbuf();
  std::filesystem::remove(out);
  r.ok = qwel::support::exitCodeOf(status) == 0;
  r.out = text.str();
  r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  if (!r.ok) std::cerr << "qwel-bench: " << args[0] << " failed (status " << status << ")\n";
  return r;
}

// The value of "name value" in a child's output; NaN when it is missing.
double figure(const std::string& out, const std::string& name) {
  std::istringstream in(out);
  for (std::string key; in >> key;) {
    double v = 0;
    if (!(in >> v)) break;
    if (key == name) return v;
  }
  return std::nan("");
}

class Table {
 public:
  void add(const std::string& name, double v) {
    if (!std::isnan(v)) rows_[name].push_back(v);
  }
  void print(std::ostream& o, const std::string& name, const char* unit) {
    std::vector<double> v = rows_[name];
    char buf[256];
    if (v.empty()) {
      std::snprintf(buf, sizeof buf, "%-52s (no runs)\n", name.c_str());
    } else {
      std::sort(v.begin(), v.end());
      std::snprintf(buf, sizeof buf, "%-52s %10.3f %10.3f %10.3f  %s\n", name.c_str(), v.front(), v[v.size() / 2],
                    v.back(), unit);
    }
    o << buf;
  }

 private:
  std::map<std::string, std::vector<double>> rows_;
};

constexpr const char* kUsage =
    "usage: qwel-bench [--runs N] [--seconds S] [--size WxH] [--sim-reference FILE]\n"
    "\n"
    "Measures the desktop game beside a bare SDL2 + GLES2 window in the same\n"
    "run, N times (5): start to first frame and peak memory, muted and with\n"
    "sound, with their ratios; the sim's potions per CPU second; whole-process\n"
    "CPU, every malloc and the draw calls per frame over S seconds (8) of\n"
    "bench/bench_script.txt; the input stamping error. Prints min, median and\n"
    "max of each figure.\n"
    "  --runs N      runs of every figure (at least 1)\n"
    "  --seconds S   game time of each muted game run\n"
    "  --size WxH    the window (540x810)\n"
    "  --sim-reference FILE\n"
    "                another qwel-sim (an earlier build's) measured beside this\n"
    "                one in every run, with the same bot and potions\n"
    "  --help        prints this help\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  double seconds = 8;
  int runs = 5;
  std::string size = "540x810";
  std::optional<std::string> simReference;
  std::optional<std::uint64_t> spawnedNs;
  bool mute = true;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--help") {
        std::cout << kUsage;
        return 0;
      } else if (args[i] == "--child-spawned-at" && i + 1 < args.size()) {
        spawnedNs = std::stoull(args[++i]);
      } else if (args[i] == "--child-sound") {
        mute = false;
      } else if (args[i] == "--seconds" && i + 1 < args.size()) {
        seconds = std::stod(args[++i]);
      } else if (args[i] == "--runs" && i + 1 < args.size()) {
        runs = std::max(1, std::stoi(args[++i]));
      } else if (args[i] == "--size" && i + 1 < args.size()) {
        size = args[++i];
      } else if (args[i] == "--sim-reference" && i + 1 < args.size()) {
        simReference = args[++i];
      } else {
        std::cerr << "qwel-bench: unknown argument '" << args[i] << "'\n" << kUsage;
        return 2;
      }
    }
  } catch (const std::exception&) {
    std::cerr << "qwel-bench: a bad number\n" << kUsage;
    return 2;
  }
  if (spawnedNs) return child(*spawnedNs, size, seconds, mute);

  std::unique_ptr<qwel::support::PrivateXvfb> xvfb;
  if (std::getenv("DISPLAY") == nullptr) {
    std::string why;
    xvfb = qwel::support::PrivateXvfb::start(why);
    if (!xvfb) {
      std::cerr << "qwel-bench: no display, and " << why << '\n';
      return 1;
    }
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    std::cout << "display: a private Xvfb (" << xvfb->display() << ")\n";
  } else {
    std::cout << "display: " << std::getenv("DISPLAY") << "\n";
  }
  if (std::getenv("ALSOFT_DRIVERS") == nullptr) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::cout << "sound: OpenAL Soft's null output (ALSOFT_DRIVERS picks another)\n";
  } else {
    std::cout << "sound: ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << "\n";
  }
  std::cout << "scene: " << QWEL_ASSET_DIR << ", window " << size << ", " << runs << " runs, " << seconds
            << " s of " << QWEL_BENCH_SCRIPT << " muted in each\n";
  std::cout.flush();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  Table t;
  for (int run = 0; run < runs; ++run) {
    std::cerr << "run " << run + 1 << " of " << runs << "\n";
    for (const bool sound : {false, true}) {
      const std::string mode = sound ? "sound on" : "muted";
      std::vector<std::string> bareArgs = {QWEL_BARE_WINDOW, "--size", size, "--frames", "30"};
      if (sound) bareArgs.push_back("--sound");
      const std::uint64_t bareSpawned = monotonicNs();
      const Ran bare = spawnAndWait(bareArgs);
      const double bareStart = (figure(bare.out, "first-frame") - static_cast<double>(bareSpawned)) / 1e6;

      std::vector<std::string> gameArgs = {self, "--child-spawned-at", std::to_string(monotonicNs()), "--size", size,
                                           "--seconds", std::to_string(sound ? 2.5 : seconds)};
      if (sound) gameArgs.push_back("--child-sound");
      gameArgs[2] = std::to_string(monotonicNs());
      const Ran game = spawnAndWait(gameArgs);
      if (!bare.ok || !game.ok) continue;
      const double gameStart = figure(game.out, "start-ms");
      t.add("start to first frame, bare window, " + mode, bareStart);
      t.add("start to first frame, game, " + mode, gameStart);
      t.add("start to first frame, game / bare, " + mode, gameStart / bareStart);
      t.add("peak memory, bare window, " + mode, bare.peakMiB);
      t.add("peak memory, game, " + mode, game.peakMiB);
      t.add("peak memory, game / bare, " + mode, game.peakMiB / bare.peakMiB);
      t.add("peak memory, game - bare, " + mode, game.peakMiB - bare.peakMiB);
      if (sound) continue;
      t.add("CPU per frame, whole process", figure(game.out, "cpu-per-frame-ms"));
      t.add("allocations per frame, the game's own work (mean)", figure(game.out, "game-allocs-per-frame"));
      t.add("allocations per frame, the game's own work (max)", figure(game.out, "game-allocs-max"));
      t.add("allocations per frame, whole main thread (mean)", figure(game.out, "allocs-per-frame"));
      t.add("draw calls per frame (max)", figure(game.out, "draw-calls-max"));
      t.add("input stamp error |SDL stamp - send| (median)", figure(game.out, "stamp-error-ms"));
      t.add("input stamp error |SDL stamp - send| (p95)", figure(game.out, "stamp-error-p95-ms"));
    }
    constexpr double kPotions = 200000;
    const Ran sim = spawnAndWait({QWEL_SIM_BINARY, "--bot", "perfect", "--potions", "200000", "--quiet"});
    if (sim.ok && sim.cpuSeconds > 0) t.add("sim potions per CPU second (perfect bot)", kPotions / sim.cpuSeconds);
    if (simReference) {
      const Ran ref = spawnAndWait({*simReference, "--bot", "perfect", "--potions", "200000", "--quiet"});
      if (ref.ok && ref.cpuSeconds > 0) {
        t.add("sim potions per CPU second, the reference", kPotions / ref.cpuSeconds);
        if (sim.ok && sim.cpuSeconds > 0) t.add("sim potions per CPU second, this / the reference", ref.cpuSeconds / sim.cpuSeconds);
      }
    }
  }

  std::cout << "\n" << std::string(52, ' ') << "        min     median        max\n";
  for (const char* mode : {"muted", "sound on"}) {
    const std::string m = mode;
    t.print(std::cout, "start to first frame, bare window, " + m, "ms");
    t.print(std::cout, "start to first frame, game, " + m, "ms");
    t.print(std::cout, "start to first frame, game / bare, " + m, "x");
    t.print(std::cout, "peak memory, bare window, " + m, "MiB");
    t.print(std::cout, "peak memory, game, " + m, "MiB");
    t.print(std::cout, "peak memory, game / bare, " + m, "x");
    t.print(std::cout, "peak memory, game - bare, " + m, "MiB");
  }
  t.print(std::cout, "sim potions per CPU second (perfect bot)", "");
  if (simReference) {
    t.print(std::cout, "sim potions per CPU second, the reference", "");
    t.print(std::cout, "sim potions per CPU second, this / the reference", "x");
  }
  t.print(std::cout, "CPU per frame, whole process", "ms");
  t.print(std::cout, "allocations per frame, the game's own work (mean)", "");
  t.print(std::cout, "allocations per frame, the game's own work (max)", "");
  t.print(std::cout, "allocations per frame, whole main thread (mean)", "");
  t.print(std::cout, "draw calls per frame (max)", "");
  t.print(std::cout, "input stamp error |SDL stamp - send| (median)", "ms");
  t.print(std::cout, "input stamp error |SDL stamp - send| (p95)", "ms");
  return 0;
}
