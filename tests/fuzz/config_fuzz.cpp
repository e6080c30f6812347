// The configuration checker (cmake/QwelConfig.cmake), run as the build runs
// it on the input as config/qwel.json. It must either accept the file or
// stop with its own message naming the file, never crash CMake; and what it
// accepts must make a source whose literals hold: no control characters and
// no quote a value brought in.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"

extern char** environ;

namespace {

int runChecker(const std::string& config, const std::string& out, const std::string& log) {
  std::vector<std::string> args = {QWEL_FUZZ_CMAKE, "-DQWEL_CONFIG=" + config, "-DQWEL_CONFIG_OUT=" + out,
                                   "-P", QWEL_FUZZ_SOURCE_DIR "/cmake/CheckConfig.cmake"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  qwel::fuzz::check(spawned == 0, "cannot start cmake");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// The checker runs in another process, out of libFuzzer's sight; each kind
// of answer it gives (accepted, or which message about which entry) calls a
// function of its own here, so that libFuzzer keeps the inputs that reach a
// new one.
volatile std::size_t lastAnswerKind = 0;
template <std::size_t Kind>
[[gnu::noinline]] void answerKind() {
  lastAnswerKind = Kind;
}
template <std::size_t... Kinds>
constexpr auto answerKinds(std::index_sequence<Kinds...>) {
  return std::array<void (*)(), sizeof...(Kinds)>{&answerKind<Kinds>...};
}

void noteAnswerKind(int status, const std::string& message) {
  static constexpr auto kinds = answerKinds(std::make_index_sequence<64>{});
  // The message up to the value it quotes: "...: 'ads.ios.appId' must be 24 ...".
  std::size_t end = message.find(", not '");
  if (end == std::string::npos) end = std::min<std::size_t>(message.find('\n', message.find("config/qwel.json")), 160);
  const std::size_t hash = std::hash<std::string>{}(std::to_string(status) + message.substr(0, end));
  kinds[hash % kinds.size()]();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  static const qwel::fuzz::Scratch scratch;
  static const std::string templateText =
      qwel::fuzz::readAll(QWEL_FUZZ_SOURCE_DIR "/src/services/game_config_values.cpp.in");
  scratch.clear();
  const auto config = scratch.write("qwel.json", qwel::fuzz::textOf(data, size));
  const auto out = scratch.dir() / "values.cpp";
  const auto log = scratch.dir() / "log.txt";
  const int status = runChecker(config.string(), out.string(), log.string());
  check(WIFEXITED(status), "cmake was killed by a signal:\n" + qwel::fuzz::readAll(log));
  const int code = WEXITSTATUS(status);
  const std::string message = qwel::fuzz::readAll(log);
  noteAnswerKind(code, message);
  if (code != 0) {
    check(code == 1 && message.find("config/qwel.json") != std::string::npos,
          "the checker stopped without its own message:\n" + message);
    return 0;
  }
  const std::string source = qwel::fuzz::readAll(out);
  check(std::none_of(source.begin(), source.end(),
                     [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F; }),
        "an accepted value brought a control character into the source");
  check(std::count(source.begin(), source.end(), '"') == std::count(templateText.begin(), templateText.end(), '"'),
        "an accepted value brought a quote into the source");
  check(source.find('\\') == std::string::npos, "an accepted value brought a backslash into the source");
  return 0;
}
