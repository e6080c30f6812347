// What the board's benchmarks share: a process's CPU time, quantiles of
// latencies, one printed line of min / median / max over the runs, and a
// folder of their own.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace qwel::support {

// The CPU time a process has used, in seconds (user and system), and, with
// children, what its children that ended cost it.
inline double cpuSecondsOf(pid_t pid, bool children = false) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  if (text.empty()) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int k = 3; k < 14; ++k) fields >> skip;
  double user = 0, system = 0, childUser = 0, childSystem = 0;
  fields >> user >> system >> childUser >> childSystem;
  const double ticks = children ? user + system + childUser + childSystem : user + system;
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The value below which a share q of v lies (v need not be sorted).
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// A new folder of the benchmark's own under the system's temporary folder.
inline std::filesystem::path temporaryFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// "what  min X  median Y  max Z unit" over the runs' figures.
inline void printSpread(const std::string& what, std::vector<double> runs, const char* unit) {
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  std::printf("%-64s min %9.2f  median %9.2f  max %9.2f %s\n", what.c_str(), runs.front(), runs[runs.size() / 2],
              runs.back(), unit);
  std::fflush(stdout);
}

}  // namespace qwel::support
