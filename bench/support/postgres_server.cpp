#include "support/postgres_server.hpp"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace qwel::support {

namespace {

constexpr const char* kPort = "5432";

// As root: the command run as the postgres user, keeping the death signal
// (a change of user clears it otherwise).
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  const passwd* pw = getpwnam("postgres");
  const std::string uid = pw ? std::to_string(pw->pw_uid) : "postgres";
  const std::string gid = pw ? std::to_string(pw->pw_gid) : "postgres";
  std::vector<std::string> out{"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--pdeathsig=KILL"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

void handOverTo(const std::filesystem::path& dir) {
  if (geteuid() != 0) return;
  const passwd* pw = getpwnam("postgres");
  if (pw == nullptr) return;
  if (chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (chown(entry.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
}

}  // namespace

std::filesystem::path postgresBinaries() { return "/usr/lib/postgresql/15/bin"; }

std::unique_ptr<PostgresServer> PostgresServer::start(std::string& why, const std::filesystem::path& keepIn) {
  std::unique_ptr<PostgresServer> s(new PostgresServer());
  // Short: a unix socket's path has room for about a hundred bytes.
  std::string pattern = (std::filesystem::temp_directory_path() / "qwel-pg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    why = "cannot make a temporary folder";
    return nullptr;
  }
  s->dir_ = pattern;
  std::filesystem::create_directories(s->dir_ / "sock");
  handOverTo(s->dir_);
  std::error_code ec;
  s->data_ = keepIn.empty() ? s->dir_ / "data" : std::filesystem::absolute(keepIn, ec);

  if (!std::filesystem::exists(s->data_ / "PG_VERSION")) {
    if (!keepIn.empty()) {
      std::filesystem::create_directories(s->data_, ec);
      handOverTo(s->data_);
    }
    ChildLaunch init;
    init.argv = asServerUser({(postgresBinaries() / "initdb").string(), "-D", s->data_.string(), "-U", "qwel", "-A",
                              "trust", "-E", "UTF8", "--locale=C", "--no-sync"});
    init.stderrFile = (s->dir_ / "initdb.log").string();
    const std::string initLog = init.stderrFile;
    auto initdb = ChildProcess::start(init, why);
    if (!initdb) return nullptr;
    const std::optional<int> status = initdb->wait(std::chrono::seconds(120));
    if (!status || exitCodeOf(*status) != 0) {
      why = "initdb failed: " + [&] {
        std::ifstream in(initLog);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }();
      return nullptr;
    }
  }

  ChildLaunch run;
  run.argv = asServerUser({(postgresBinaries() / "postgres").string(), "-D", s->data_.string(), "-k",
                           (s->dir_ / "sock").string(), "-p", kPort, "-c", "listen_addresses=", "-c",
                           "max_connections=200"});
  run.stderrFile = (s->dir_ / "server.log").string();
  s->server_ = ChildProcess::start(run, why);
  if (!s->server_) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PQping(s->conninfo().c_str()) != PQPING_OK) {
    if (s->server_->wait(std::chrono::milliseconds(0)) || std::chrono::steady_clock::now() > deadline) {
      why = "the PostgreSQL server did not start: " + s->log();
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return s;
}

PostgresServer::~PostgresServer() {
  // A fast shutdown: SIGINT ends the sessions and stops at once.
  if (server_) server_->stop(SIGINT, std::chrono::seconds(20));
  server_.reset();
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::conninfo() const {
  return "host=" + (dir_ / "sock").string() + " port=" + kPort + " user=qwel dbname=postgres";
}

std::string PostgresServer::log() const {
  std::ifstream in(dir_ / "server.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qwel::support
