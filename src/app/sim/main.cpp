// qwel-sim: runs the game headless on a virtual clock from a script.
#include <iostream>

#include "app/asset_folder.hpp"
#include "app/host/script.hpp"
#include "runtime/messages.hpp"
#include "app/shipped_assets.hpp"
#include "app/sim/bot.hpp"
#include "app/sim/options.hpp"
#include "session/headless_session.hpp"
#include "app/top_level.hpp"

namespace {

int fail(int status, const std::string& message) {
  std::cout.flush();
  std::cerr << "qwel-sim: " << qwel::escapeControl(message) << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return qwel::runTopLevel("qwel-sim", 1, [&] {
    using namespace qwel;
    using namespace qwel::sim;
    std::ios::sync_with_stdio(false);
    Options options;
    try {
      options = parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                             qwel::findAssetFolder(qwel::executablePath(argv[0])).string());
    } catch (const UsageError& e) {
      return fail(2, std::string(e.what()) + " (see qwel-sim --help)");
    }
    if (options.help) {
      std::cout << usageText();
      return 0;
    }

    if (const auto damaged = damagedAsset(options.assets))
      return fail(1, "the game's files are damaged: " + damaged->string());

    const std::string scriptName = options.script == "-" ? "<stdin>" : options.script;
    Script script;
    try {
      script = parseScript(readScriptText(options.script), scriptName);
    } catch (const ScriptError& e) {
      return fail(2, e.what());
    }

    const Command* current = nullptr;
    auto where = [&] {
      if (current) return scriptName + ":" + std::to_string(current->line) + ": ";
      return options.bot ? "--bot " + std::string(nameOf(*options.bot)) + ": " : std::string();
    };
    try {
      HeadlessSession session(resolveConfig(options, script.settings), std::cout, std::cerr);
      // Every element a command names must exist before anything runs.
      for (const Command& c : script.commands) {
        current = &c;
        if (!c.name.empty() && c.kind != Command::Kind::PgScores) session.named(c.name);
      }
      current = nullptr;
      session.start();
      for (const Command& c : script.commands) {
        current = &c;
        session.run(c);
      }
      current = nullptr;
      if (options.bot) {
        const HeadlessConfig config = resolveConfig(options, script.settings);
        runBot(session, {*options.bot, options.games, options.potions, config.seed});
      }
    } catch (const Failure& e) {
      return fail(e.status, where() + e.what());
    } catch (const qwel::RandomExhausted& e) {
      return fail(3, where() + e.what());
    }
    std::cout.flush();
    if (!std::cout) return fail(1, "cannot write the output");
    return 0;
  });
}
