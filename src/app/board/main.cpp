// qwel-board: the online board's server. Opens (and migrates) its database,
// then serves the HTTP API until SIGINT or SIGTERM.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "app/args.hpp"
#include "app/asset_folder.hpp"
#include "app/board/database.hpp"
#include "app/board/options.hpp"
#include "app/board/review.hpp"
#include "runtime/messages.hpp"
#include "app/shipped_assets.hpp"
#include "app/top_level.hpp"
#include "board/http_api.hpp"
#include "board/http_front.hpp"
#include "board/metrics_endpoint.hpp"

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
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "review") return runReview({args.begin() + 1, args.end()}, std::cout, std::cerr);
    BoardOptions o;
    try {
      o = parseBoardOptions(args, findAssetFolder(executablePath(argv[0])).string());
    } catch (const UsageError& e) {
      return fail(2, std::string(e.what()) + " (see qwel-board --help)");
    }
    if (o.help) {
      std::cout << boardUsage();
      return 0;
    }
    if (const auto damaged = damagedAsset(o.assets)) return fail(1, "the game's files are damaged: " + damaged->string());

    // SIGINT and SIGTERM are taken by the main thread, which then stops the
    // server; every other thread inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    OpenedDatabase db;
    try {
      db = openDatabase(o.dataDir, o.postgres);
    } catch (const std::exception& e) {
      return fail(1, std::string("cannot open the database: ") + e.what());
    }
    const std::string& where = db.where;

    BoardStore store(db.connect);
    ServiceConfig serviceConfig;
    serviceConfig.assets = o.assets;
    serviceConfig.maxReplayBytes = o.maxReplayBytes;
    serviceConfig.verify.maxCpu = std::chrono::milliseconds(o.maxVerifyCpuMs);
    serviceConfig.ticketSeconds = o.ticketDays * 24 * 3600;
    serviceConfig.clockSlackSeconds = o.clockSlackSeconds;
    serviceConfig.keptSessions = o.keptSessions;
    BoardService service(store, serviceConfig);
    HttpConfig httpConfig;
    httpConfig.origins = o.origins;
    httpConfig.addressPerMinute = o.addressRate;
    httpConfig.registrationsPerHour = o.registerRate;
    httpConfig.playerPerMinute = o.playerRate;
    httpConfig.ticketsPerPlayerHour = o.ticketRate;
    httpConfig.ticketsPerAddressHour = o.addressTicketRate;
    httpConfig.behindProxy = o.behindProxy;
    HttpApi api(service, httpConfig);

    // Every connection is a descriptor: take all the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
    }
    FrontMetrics metrics;
    FrontConfig front;
    front.host = o.listenHost;
    front.port = o.listenPort;
    front.workers = o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    front.queueLimit = static_cast<std::size_t>(front.workers) * 8;
    front.maxConnections = o.maxConnections;
    front.perAddressConnections = o.addressConnections;
    front.behindProxy = o.behindProxy;
    front.headDeadline = std::chrono::seconds(o.headSeconds);
    front.bodyDeadline = std::chrono::seconds(o.bodySeconds);
    front.idleSeconds = o.idleSeconds;
    std::unique_ptr<HttpFront> server;
    std::unique_ptr<MetricsEndpoint> metricsEndpoint;
    try {
      server = std::make_unique<HttpFront>(api, metrics, front);
      if (o.metricsListen)
        metricsEndpoint = std::make_unique<MetricsEndpoint>(metrics, o.metricsListen->first, o.metricsListen->second);
    } catch (const std::exception& e) {
      return fail(1, e.what());
    }
    const bool v6 = o.listenHost.find(':') != std::string::npos;
    std::cout << "qwel-board: listening on http://" << (v6 ? "[" + o.listenHost + "]" : o.listenHost) << ":"
              << server->port() << " (" << where << ")" << std::endl;
    if (metricsEndpoint) std::cout << "qwel-board: metrics on port " << metricsEndpoint->port() << std::endl;

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server->stop();
    return 0;
  });
}
