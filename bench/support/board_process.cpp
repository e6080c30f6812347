#include "support/board_process.hpp"

#include <chrono>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace qwel::support {

BoardProcess::BoardProcess(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& out,
                           const std::vector<std::string>& wrapper) {
  ChildLaunch launch;
  launch.argv = wrapper;
  launch.argv.insert(launch.argv.end(), {binary, "--listen", "127.0.0.1:0"});
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stdoutFile = out.string();
  launch.stderrFile = out.string() + ".err";
  std::string why;
  child_ = ChildProcess::start(launch, why);
  if (!child_) throw std::runtime_error(why);
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::ifstream in(out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, listening)) port_ = std::stoi(m[1]);
    if (port_ != 0) return;
    if (child_->wait(std::chrono::milliseconds(20)) || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the board did not start; see " + launch.stderrFile);
  }
}

}  // namespace qwel::support
