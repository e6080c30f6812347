// qwel-board-stack: the board scaled out on this machine, as `make
// board-stack` starts it: a PostgreSQL server whose data is kept in a folder,
// N qwel-board processes on it, and nginx in front on one address. Runs
// until SIGINT or SIGTERM, or until one of its processes ends (then says
// which, and exits 1).
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <iostream>

#include "app/args.hpp"
#include "support/board_stack.hpp"
#include "support/local_board.hpp"
#include "support/postgres_server.hpp"

namespace {

constexpr const char* kUsage = R"(usage: qwel-board-stack [OPTIONS] [-- BOARD OPTIONS]
N qwel-board processes on one PostgreSQL database, behind nginx.

  --data-dir DIR        where PostgreSQL's data, the logs and nginx's files live [board-stack]
  --processes N         qwel-board processes                                   [2]
  --threads N           each one's --threads                                   [4]
  --listen ADDR:PORT    nginx's address (an IPv4 address)                      [127.0.0.1:8080]
  --help                this text
Options after -- go to every qwel-board (for example --origin URL).
)";

int wholeIn(const std::string& option, const std::string& text, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    throw qwel::UsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high) + ", not '" + text + "'");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qwel;
  support::BoardStackConfig config;
  config.boardBinary = QWEL_BOARD_BINARY;
  config.port = 8080;
  std::filesystem::path dataDir = "board-stack";
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto dashes = std::find(args.begin(), args.end(), "--");
    if (dashes != args.end()) {
      config.boardArgs.assign(dashes + 1, args.end());
      args.erase(dashes, args.end());
    }
    ArgReader a(args);
    while (a.next()) {
      const std::string& n = a.name();
      if (n == "--help" || n == "-h") {
        a.flag();
        std::cout << kUsage;
        return 0;
      }
      if (n == "--data-dir") dataDir = a.value();
      else if (n == "--processes") config.processes = wholeIn(n, a.value(), 1, 64);
      else if (n == "--threads") config.threads = wholeIn(n, a.value(), 1, 256);
      else if (n == "--listen") {
        const std::string v = a.value();
        const auto colon = v.rfind(':');
        if (colon == std::string::npos || colon == 0) throw UsageError("--listen takes ADDRESS:PORT, not '" + v + "'");
        config.listenHost = v.substr(0, colon);
        config.port = wholeIn("--listen's port", v.substr(colon + 1), 0, 65535);
      } else {
        throw UsageError("unknown argument '" + n + "'");
      }
    }
  } catch (const UsageError& e) {
    std::cerr << "qwel-board-stack: " << e.what() << " (see qwel-board-stack --help)\n";
    return 2;
  }

  // SIGINT and SIGTERM are waited for below, not delivered.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  try {
    std::string why;
    const auto postgres = support::PostgresServer::start(why, dataDir / "postgres");
    if (!postgres) throw std::runtime_error("PostgreSQL did not start: " + why);
    config.conninfo = support::keptPostgresDatabase(postgres->conninfo(), "qwel");
    config.folder = dataDir / "run";
    support::BoardStack stack(config);
    std::cout << "qwel-board-stack: " << stack.url() << " (" << config.processes << " qwel-board processes of "
              << config.threads << " threads behind nginx, on PostgreSQL in " << (dataDir / "postgres").string()
              << "; logs in " << config.folder.string() << ")" << std::endl;
    const timespec second{1, 0};
    while (sigtimedwait(&stop, nullptr, &second) < 0) {
      if (!stack.running())
        throw std::runtime_error("a process of the stack ended; see the logs in " + config.folder.string());
    }
    std::cout << "qwel-board-stack: stopping" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qwel-board-stack: " << e.what() << '\n';
    return 1;
  }
}
