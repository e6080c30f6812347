// qwel: the game in a desktop window.
#include <iostream>

#include "app/desktop/desktop_app.hpp"
#include "app/messages.hpp"

#ifndef QWEL_ASSET_DIR
#define QWEL_ASSET_DIR "assets"
#endif

int main(int argc, char** argv) {
  using namespace qwel::desktop;
  Options options;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), QWEL_ASSET_DIR);
  } catch (const UsageError& e) {
    std::cerr << "qwel: " << qwel::escapeControl(e.what()) << " (see qwel --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  return runDesktop(options, std::cout, std::cerr);
}
