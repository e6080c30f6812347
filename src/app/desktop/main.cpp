// qwel: the game in a desktop window.
#include <iostream>

#include "app/asset_folder.hpp"
#include "app/desktop/desktop_app.hpp"
#include "runtime/messages.hpp"
#include "app/top_level.hpp"

int main(int argc, char** argv) {
  return qwel::runTopLevel("qwel", 1, [&] {
    using namespace qwel::desktop;
    Options options;
    try {
      options = parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                             qwel::findAssetFolder(qwel::executablePath(argv[0])).string());
    } catch (const UsageError& e) {
      std::cerr << "qwel: " << qwel::escapeControl(e.what()) << " (see qwel --help)\n";
      return 2;
    }
    if (options.help) {
      std::cout << usageText();
      return 0;
    }
    return runDesktop(options, std::cout, std::cerr);
  });
}
