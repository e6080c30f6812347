// qwel-bench: the desktop front end's figures for this scene, from a real
// window (a private Xvfb when there is no display).
//
//   qwel-bench [--seconds S] [--size WxH]
//
// It runs the real game (the desktop app, in process) through
// bench/bench_script.txt and reports: the time from process start to the
// first frame; CPU time per frame, update and render apart; draw calls per
// frame; heap allocations per frame in steady state (operator new on the main
// thread); the input stamping error (mouse presses and releases sent through
// the X server with XTest at known instants, against SDL's stamp and the
// instant the game dispatched them); and peak memory.
//
// The process runs itself again as the measured child, so that "process
// start" is a real process start.
#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include <vector>

#include "alloc_counter.hpp"
#include "app/desktop/desktop_app.hpp"
#include "support/fake_input.hpp"
#include "support/xvfb.hpp"

extern char** environ;

namespace {

using qwel::desktop::FrameReport;

std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

struct Stats {
  double mean = 0, p50 = 0, p95 = 0, max = 0;
  std::size_t n = 0;
};

Stats statsOf(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
  s.p50 = at(0.5);
  s.p95 = at(0.95);
  s.max = v.back();
  return s;
}

std::string row(const char* what, const Stats& s, const char* unit) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%-44s mean %8.3f  p50 %8.3f  p95 %8.3f  max %8.3f %s  (n=%zu)", what, s.mean, s.p50,
                s.p95, s.max, unit, s.n);
  return buf;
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
    if (frames_ == 0) {
      firstFrameNs_ = monotonicNs();
      ticksOrigin();
      sender_ = std::thread([this] { send(); });
    } else if (r.gameTime >= kWarmUp) {
      update_.push_back(r.updateCpuUs / 1000);
      render_.push_back(r.renderCpuUs / 1000);
      renderProcess_.push_back(r.renderProcessCpuUs / 1000);
      swapBlocked_.push_back(r.swapBlockedUs / 1000);
      drawCalls_.push_back(r.drawCalls);
      quads_.push_back(static_cast<double>(r.quads));
      allocations_.push_back(static_cast<double>(allocs - lastAllocs_));
    }
    lastAllocs_ = allocs;
    ++frames_;
  }

  void pointer(std::uint32_t stampMs, std::uint64_t dispatched) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back({stampMs, dispatched});
  }

  void report(std::ostream& o) {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    std::vector<double> stampErr, dispatchDelay;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::size_t n = std::min(sent_.size(), received_.size());
      for (std::size_t i = 0; i < n; ++i) {
        const double sent = static_cast<double>(sent_[i]);
        const double stamp = static_cast<double>(origin_) + received_[i].stampMs * freq / 1000.0;
        stampErr.push_back((stamp - sent) / freq * 1000.0);
        dispatchDelay.push_back((static_cast<double>(received_[i].dispatched) - sent) / freq * 1000.0);
      }
      o << "input events: " << sent_.size() << " sent, " << received_.size() << " received\n";
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    o << "frames: " << frames_ << " (steady state: " << update_.size() << ", after " << kWarmUp / 1000 << " ms)\n";
    o << "time from process start to the first frame: " << static_cast<double>(firstFrameNs_ - spawnedNs_) / 1e6 << " ms\n";
    o << row("CPU per frame, update (main thread)", statsOf(update_), "ms") << "\n";
    o << row("CPU per frame, render (main thread)", statsOf(render_), "ms") << "\n";
    o << row("CPU per frame, draw to swap (whole process)", statsOf(renderProcess_), "ms") << "\n";
    o << row("main thread held by the swap", statsOf(swapBlocked_), "ms") << "\n";
    o << row("draw calls per frame", statsOf(drawCalls_), "") << "\n";
    o << row("quads per frame", statsOf(quads_), "") << "\n";
    o << row("heap allocations per frame (main thread)", statsOf(allocations_), "") << "\n";
    o << row("input stamp - send (SDL's ms stamp)", statsOf(stampErr), "ms") << "\n";
    o << row("input dispatch - send", statsOf(dispatchDelay), "ms") << "\n";
    o << "peak memory (max RSS): " << static_cast<double>(ru.ru_maxrss) / 1024.0 << " MiB\n";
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
  unsigned long long lastAllocs_ = 0;
  std::vector<double> update_, render_, renderProcess_, swapBlocked_, drawCalls_, quads_, allocations_;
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

int child(std::uint64_t spawnedNs, const std::string& size, double seconds) {
  const char* display = std::getenv("DISPLAY");
  const auto at = size.find('x');
  Bench bench(spawnedNs, display != nullptr ? display : "", {std::stoi(size.substr(0, at)), std::stoi(size.substr(at + 1))});
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("qwel-bench-" + std::to_string(getpid()));
  qwel::desktop::Options o = qwel::desktop::parseOptions(
      {"--mute", "--size", size, "--script", QWEL_BENCH_SCRIPT, "--data-dir", data.string(), "--quit-after",
       std::to_string(seconds * 1000)},
      QWEL_ASSET_DIR);
  std::ostringstream out;
  const int status = qwel::desktop::runDesktop(o, out, std::cerr, &bench);
  std::filesystem::remove_all(data);
  if (status != 0) return status;
  bench.report(std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  double seconds = 20;
  std::string size = "540x810";
  std::optional<std::uint64_t> spawnedNs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--child-spawned-at" && i + 1 < args.size()) {
      spawnedNs = std::stoull(args[++i]);
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      seconds = std::stod(args[++i]);
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      size = args[++i];
    } else {
      std::cerr << "usage: qwel-bench [--seconds S] [--size WxH]\n";
      return 2;
    }
  }
  if (spawnedNs) return child(*spawnedNs, size, seconds);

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
  std::cout << "scene: " << QWEL_ASSET_DIR << ", window " << size << ", " << seconds << " s of "
            << QWEL_BENCH_SCRIPT << "\n";
  std::cout.flush();
  const std::string self = "/proc/self/exe";
  std::string exe = std::filesystem::read_symlink(self).string();
  const std::string spawned = std::to_string(monotonicNs());
  std::vector<std::string> childArgs = {exe, "--child-spawned-at", spawned, "--size", size, "--seconds",
                                        std::to_string(seconds)};
  std::vector<char*> cargv;
  for (std::string& a : childArgs) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, cargv.data(), environ) != 0) {
    std::cerr << "qwel-bench: cannot start the measured run\n";
    return 1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
