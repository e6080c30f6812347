#include "support/board_stack.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qwel::support {

namespace {

// Whether something accepts connections on host:port.
bool accepting(const std::string& host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1 &&
                  connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string nginxBinary() { return std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx"; }

}  // namespace

int freePort(const std::string& host) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t size = sizeof a;
  const bool ok = fd >= 0 && inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1 &&
                  bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  if (fd >= 0) close(fd);
  if (!ok) throw std::runtime_error("no free port on " + host);
  return ntohs(a.sin_port);
}

std::string proxyConfig(const std::filesystem::path& folder, const std::string& host, int port,
                        const std::vector<int>& boardPorts, std::size_t maxBodyBytes, int perAddressConnections) {
  const std::string f = folder.string();
  std::ostringstream c;
  c << "# Written by the board stack; made again at each start.\n"
    << "master_process off;\n"
    << "pid " << f << "/nginx.pid;\n"
    << "events { worker_connections 8192; }\n"
    << "http {\n"
    << "  access_log off;\n"
    << "  client_body_temp_path " << f << "/body;\n"
    << "  proxy_temp_path " << f << "/proxy;\n"
    << "  fastcgi_temp_path " << f << "/fastcgi;\n"
    << "  uwsgi_temp_path " << f << "/uwsgi;\n"
    << "  scgi_temp_path " << f << "/scgi;\n"
    // A replay is taken whole in memory, never written to a temporary file.
    << "  client_max_body_size " << maxBodyBytes << ";\n"
    << "  client_body_buffer_size " << maxBodyBytes << ";\n"
    // A ticket's posts go to one board, which keeps its session's
    // verification for the next post; any other request to any board.
    << "  map $uri $qwel_route {\n"
    << "    \"~^/v1/tickets/(?<ticket>[0-9a-f]+)/replay$\" $ticket;\n"
    << "    default $request_id;\n"
    << "  }\n"
    << "  upstream qwel_board {\n"
    << "    hash $qwel_route consistent;\n";
  for (const int p : boardPorts) c << "    server 127.0.0.1:" << p << ";\n";
  c << "    keepalive 64;\n"
    << "  }\n";
  if (perAddressConnections > 0) c << "  limit_conn_zone $binary_remote_addr zone=per_address:10m;\n";
  c << "  server {\n"
    << "    listen " << host << ":" << port << ";\n"
    << "    client_header_timeout 10s;\n"
    << "    client_body_timeout 30s;\n"
    << "    keepalive_timeout 5s;\n";
  if (perAddressConnections > 0) c << "    limit_conn per_address " << perAddressConnections << ";\n";
  // What the proxy answers itself is answered as the board answers: in JSON,
  // and a board that cannot be reached as one that is unavailable.
  c << "    error_page 413 /qwel-too-large;\n"
    << "    error_page 502 504 =503 /qwel-unavailable;\n"
    << "    location = /qwel-too-large {\n"
    << "      internal;\n"
    << "      default_type application/json;\n"
    << "      return 413 '{\"error\": \"too_large\", \"message\": \"the body is over the limit\"}';\n"
    << "    }\n"
    << "    location = /qwel-unavailable {\n"
    << "      internal;\n"
    << "      default_type application/json;\n"
    << "      add_header Retry-After 1 always;\n"
    << "      return 503 '{\"error\": \"unavailable\", \"message\": \"the board is unavailable; try again later\"}';\n"
    << "    }\n"
    << "    location /v1/ {\n"
    << "      proxy_pass http://qwel_board;\n"
    << "      proxy_http_version 1.1;\n"
    << "      proxy_set_header Connection \"\";\n"
    << "      proxy_set_header X-Real-IP $remote_addr;\n"
    << "      proxy_read_timeout 30s;\n"
    << "    }\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

BoardStack::BoardStack(const BoardStackConfig& config) : host_(config.listenHost) {
  std::filesystem::create_directories(config.folder);
  std::vector<int> ports;
  for (int k = 0; k < config.processes; ++k) {
    std::vector<std::string> args{"--postgres", config.conninfo, "--behind-proxy", "--threads",
                                  std::to_string(config.threads)};
    args.insert(args.end(), config.boardArgs.begin(), config.boardArgs.end());
    std::vector<std::string> wrapper;
    if (!config.cores.empty())
      wrapper = {"taskset", "-c", std::to_string(config.cores[static_cast<std::size_t>(k) % config.cores.size()])};
    boards_.push_back(std::make_unique<BoardProcess>(config.boardBinary, args,
                                                     config.folder / ("board-" + std::to_string(k) + ".log"), wrapper));
    ports.push_back(boards_.back()->port());
  }
  startProxy(config, ports);
}

void BoardStack::startProxy(const BoardStackConfig& config, const std::vector<int>& boardPorts) {
  const std::filesystem::path folder = config.folder / "nginx";
  std::filesystem::create_directories(folder);
  // A free port may be taken by the time nginx binds it: then another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = config.port != 0 ? config.port : freePort(host_);
    {
      std::ofstream out(folder / "nginx.conf");
      out << proxyConfig(folder, host_, port_, boardPorts, config.maxBodyBytes, config.perAddressConnections);
    }
    ChildLaunch launch;
    launch.argv = {nginxBinary(), "-p", folder.string(), "-e", (folder / "error.log").string(), "-c",
                   (folder / "nginx.conf").string(), "-g", "daemon off;"};
    launch.stdoutFile = (folder / "nginx.out").string();
    launch.stderrFile = (folder / "nginx.err").string();
    std::string why;
    proxy_ = ChildProcess::start(launch, why);
    if (!proxy_) throw std::runtime_error("cannot start nginx: " + why);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!accepting(host_, port_)) {
      if (proxy_->wait(std::chrono::milliseconds(20))) break;
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("nginx did not start; see " + (folder / "error.log").string());
    }
    if (!proxy_->wait(std::chrono::milliseconds(0))) return;
    const std::string log = textOf(folder / "error.log") + textOf(folder / "nginx.err");
    if (config.port != 0 || log.find("Address already in use") == std::string::npos)
      throw std::runtime_error("nginx did not start: " + log);
  }
  throw std::runtime_error("nginx found no free port");
}

BoardStack::~BoardStack() {
  // The proxy first, so that nothing reaches a board that is stopping.
  if (proxy_) proxy_->stop(SIGQUIT, std::chrono::seconds(10));
  for (auto& b : boards_) b->process().signal(SIGTERM);
  for (auto& b : boards_) b->process().stop(SIGTERM, std::chrono::seconds(10));
}

std::string BoardStack::url() const { return "http://" + host_ + ":" + std::to_string(port_) + "/"; }

std::vector<pid_t> BoardStack::boardPids() {
  std::vector<pid_t> pids;
  for (auto& b : boards_) pids.push_back(b->process().pid());
  return pids;
}

std::vector<int> BoardStack::boardPorts() const {
  std::vector<int> ports;
  for (const auto& b : boards_) ports.push_back(b->port());
  return ports;
}

bool BoardStack::running() {
  if (proxy_->wait(std::chrono::milliseconds(0))) return false;
  for (auto& b : boards_)
    if (b->process().wait(std::chrono::milliseconds(0))) return false;
  return true;
}

}  // namespace qwel::support
