// qwel-board: the online board's server. Opens (and migrates) its database,
// then serves the HTTP API until SIGINT or SIGTERM.
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "app/args.hpp"
#include "app/asset_folder.hpp"
#include "app/board/options.hpp"
#include "runtime/messages.hpp"
#include "app/shipped_assets.hpp"
#include "app/top_level.hpp"
#include "board/http_api.hpp"
#include "board/postgres_connection.hpp"
#include "board/sqlite_connection.hpp"

namespace {

int fail(int status, const std::string& message) {
  std::cout.flush();
  std::cerr << "qwel-board: " << qwel::escapeControl(message) << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return qwel::runTopLevel("qwel-board", 1, [&] {
    using namespace qwel;
    using namespace qwel::board;
    BoardOptions o;
    try {
      o = parseBoardOptions(std::vector<std::string>(argv + 1, argv + argc),
                            findAssetFolder(executablePath(argv[0])).string());
    } catch (const UsageError& e) {
      return fail(2, std::string(e.what()) + " (see qwel-board --help)");
    }
    if (o.help) {
      std::cout << boardUsage();
      return 0;
    }
    if (const auto damaged = damagedAsset(o.assets)) return fail(1, "the game's files are damaged: " + damaged->string());

    // SIGINT and SIGTERM are taken by one thread that stops the server; every
    // other thread inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string where;
    ConnectionPool::Factory connect;
    try {
      if (o.postgres) {
        migratePostgres(*o.postgres);
        connect = [conninfo = *o.postgres] { return openPostgres(conninfo); };
        where = "PostgreSQL at " + describeConninfo(*o.postgres);
      } else {
        std::filesystem::create_directories(o.dataDir);
        const std::filesystem::path file = std::filesystem::path(o.dataDir) / "board.sqlite";
        migrateSqlite(file);
        connect = [file] { return openSqlite(file); };
        where = "SQLite in " + file.string();
      }
    } catch (const std::exception& e) {
      return fail(1, std::string("cannot open the database: ") + e.what());
    }

    BoardStore store(connect);
    ServiceConfig serviceConfig;
    serviceConfig.assets = o.assets;
    serviceConfig.maxReplayBytes = o.maxReplayBytes;
    serviceConfig.verify.maxCpu = std::chrono::milliseconds(o.maxVerifyCpuMs);
    serviceConfig.ticketSeconds = o.ticketDays * 24 * 3600;
    BoardService service(store, serviceConfig);
    HttpConfig httpConfig;
    httpConfig.origins = o.origins;
    httpConfig.addressPerMinute = o.addressRate;
    httpConfig.registrationsPerHour = o.registerRate;
    httpConfig.playerPerMinute = o.playerRate;
    httpConfig.behindProxy = o.behindProxy;
    HttpApi api(service, httpConfig);

    httplib::Server server;
    const int threads = o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    api.mount(server);
    const int port = o.listenPort == 0 ? server.bind_to_any_port(o.listenHost) : o.listenPort;
    if (port <= 0 || (o.listenPort != 0 && !server.bind_to_port(o.listenHost, o.listenPort)))
      return fail(1, "cannot listen on " + o.listenHost + ":" + std::to_string(o.listenPort));
    const bool v6 = o.listenHost.find(':') != std::string::npos;
    std::cout << "qwel-board: listening on http://" << (v6 ? "[" + o.listenHost + "]" : o.listenHost) << ":" << port
              << " (" << where << ")" << std::endl;

    std::thread stopper([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      server.stop();
    });
    const bool served = server.listen_after_bind();
    // Wakes the stopper if the server ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
  });
}
