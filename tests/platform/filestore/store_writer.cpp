// qwel-store-writer DIR: writes ever higher records into DIR/qwel.kvd through
// FileStore, as the game does (write, flush), and after each flush prints the
// record it saved. It starts from the record it finds. The kill test ends it
// with SIGKILL at random instants.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/filestore/file_store.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: qwel-store-writer DIR\n\n"
                "Writes ever higher records into DIR/qwel.kvd, printing each one once it is\n"
                "flushed, until killed (the store kill test's writer).\n"
                "  --help  prints this help\n");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: qwel-store-writer DIR\n");
    return 2;
  }
  qwel::FileStore store(std::string(argv[1]) + "/qwel.kvd",
                        [](const std::string& w) { std::fprintf(stderr, "qwel-store-writer: %s\n", w.c_str()); });
  double record = store.read("record").value_or(0);
  for (;;) {
    record += 1;
    store.write("record", record);
    store.flush();
    // Acknowledged only once flushed: the file must hold at least this now.
    const std::string line = std::to_string(static_cast<long long>(record)) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 1;
  }
}
