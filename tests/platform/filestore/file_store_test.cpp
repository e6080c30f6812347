// The file-backed store: values survive, flushes replace the file whole, an
// unreadable file is moved aside instead of being overwritten, a path that is
// no file is refused, and one writer at a time holds the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/filestore/data_folder.hpp"
#include "platform/filestore/file_store.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qwel-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "qwel.kvd";
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const std::string& text) { std::ofstream(file) << text; }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  FileStore open() {
    return FileStore(file, [this](const std::string& w) { warnings.push_back(w); });
  }
  fs::path dir, file;
  std::vector<std::string> warnings;
};

TEST_F(FileStoreTest, AMissingFileIsAnEmptyStoreAndAFlushedValueSurvives) {
  {
    FileStore s = open();
    EXPECT_FALSE(s.read("record").has_value());
    s.write("record", 12);
    EXPECT_EQ(s.read("record"), 12.0);
    s.flush();
  }
  FileStore again = open();
  EXPECT_EQ(again.read("record"), 12.0);
  EXPECT_TRUE(warnings.empty());
  // No temporary is left beside the store, only its lock.
  std::set<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.insert(entry.path());
  EXPECT_EQ(files, (std::set<fs::path>{file, file.string() + ".lock"}));
}

TEST_F(FileStoreTest, UnflushedWritesAreNotPersisted) {
  {
    FileStore s = open();
    s.write("record", 3);
    s.flush();
    s.write("record", 4);
  }
  EXPECT_EQ(open().read("record"), 3.0);
}

TEST_F(FileStoreTest, UnreadableFilesAreMovedAsideNotOverwritten) {
  const char* broken[] = {"{\"record\": 1",         "[1, 2]",           "\x01\x02garbage",
                          "{\"record\": \"40\"}", "{\"record\": null}", "{\"record\": 3, \"other\": \"seven\"}"};
  for (const char* text : broken) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    warnings.clear();
    put(text);
    FileStore s = open();
    EXPECT_FALSE(s.read("record").has_value()) << text;
    ASSERT_EQ(warnings.size(), 1u) << text;
    EXPECT_NE(warnings[0].find("moved it to"), std::string::npos) << warnings[0];
    EXPECT_EQ(slurp(file.string() + ".unreadable"), text) << "the old content is kept whole";
    s.write("record", 0);
    s.flush();
    EXPECT_EQ(open().read("record"), 0.0);
  }
}

TEST_F(FileStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirstSetAside) {
  put("first broken");
  open();
  put("second broken");
  open();
  EXPECT_EQ(slurp(file.string() + ".unreadable"), "first broken");
  EXPECT_EQ(slurp(file.string() + ".unreadable-2"), "second broken");
}

TEST_F(FileStoreTest, APathThatIsNoFileIsRefusedAndLeftWhereItIs) {
  // Each kind of thing the path may name; none of them is moved or written.
  const fs::path target = dir / "elsewhere";
  auto folder = [&] { fs::create_directories(file / "keep"); };
  auto fifo = [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); };
  auto linkToFolder = [&] {
    fs::create_directories(target);
    fs::create_symlink(target, file);
  };
  auto linkToFifo = [&] {
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    fs::create_symlink(target, file);
  };
  auto dangling = [&] { fs::create_symlink(dir / "nothing", file); };
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a folder", folder},           {"a FIFO", fifo}, {"a symbolic link to a folder", linkToFolder},
      {"a symbolic link to a FIFO", linkToFifo}, {"a symbolic link to nothing", dangling},
  };
  for (const auto& [says, make] : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    make();
    const auto before = fs::symlink_status(file).type();
    try {
      open();
      ADD_FAILURE() << says << ": opened";
    } catch (const KeptFileError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::string("is ") + says), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::symlink_status(file).type(), before) << says;
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".unreadable"))) << says;
  }
  // A device node as well, where one can be made (as root).
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_THROW(open(), KeptFileError);
    EXPECT_TRUE(fs::is_character_file(file));
  }
}

TEST_F(FileStoreTest, ALinkToAFileIsWrittenThrough) {
  const fs::path target = dir / "real.kvd";
  std::ofstream(target) << "{\"record\": 4}";
  fs::create_symlink(target, file);
  {
    FileStore s = open();
    EXPECT_EQ(s.read("record"), 4.0);
    s.write("record", 9);
    s.flush();
  }
  EXPECT_TRUE(fs::is_symlink(file)) << "the link stays a link";
  EXPECT_EQ(slurp(target), "{\"record\":9}\n");
  // An unreadable target is set aside in its own folder, the link left alone.
  std::ofstream(target) << "broken";
  open();
  EXPECT_EQ(slurp(target.string() + ".unreadable"), "broken");
  EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(FileStoreTest, KilledWritersTemporariesGoAtOpenAndNoLeftoverNameFailsASave) {
  put("{\"record\": 2}");
  std::ofstream(file.string() + ".tmp-1-0") << "{\"record\": 3}";
  std::ofstream(file.string() + ".tmp-99999-7") << "";
  std::ofstream(dir / "other.tmp-1-0") << "";  // not the store's own
  FileStore s = open();
  EXPECT_FALSE(fs::exists(file.string() + ".tmp-1-0"));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp-99999-7"));
  EXPECT_TRUE(fs::exists(dir / "other.tmp-1-0"));
  EXPECT_EQ(s.read("record"), 2.0);
  // Names this process would try next, left by an earlier process of the same id.
  for (int n = 0; n < 500; ++n) std::ofstream(file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  s.write("record", 5);
  s.flush();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(open().read("record"), 5.0);
}

TEST_F(FileStoreTest, ASecondOpenerKeepsItsWritesInMemoryAndSaysSoOnce) {
  put("{\"record\": 100}");
  FileStore first = open();
  FileStore second = open();
  EXPECT_FALSE(first.inMemoryOnly());
  EXPECT_TRUE(second.inMemoryOnly());
  EXPECT_EQ(second.read("record"), 100.0) << "it shows the record it found";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("another running copy"), std::string::npos) << warnings[0];
  second.write("record", 2);
  second.flush();
  second.flush();
  EXPECT_EQ(warnings.size(), 1u) << "said once";
  EXPECT_EQ(slurp(file), "{\"record\": 100}") << "the lower record is not written";
  first.write("record", 101);
  first.flush();
  EXPECT_EQ(slurp(file), "{\"record\":101}\n");
}

// The file is written by hand, in place: every key and number must come back
// as written, and whole numbers stay whole in the text.
TEST_F(FileStoreTest, TheFileIsCompactJsonThatReadsBackAsWritten) {
  struct Case {
    std::vector<std::pair<std::string, double>> values;
    const char* text;  // the file exactly; nullptr where only the read-back is checked
  };
  const Case cases[] = {
      {{{"record", 12}}, "{\"record\":12}\n"},
      {{{"sound", 0}, {"record", -3}, {"a", 0}}, "{\"a\":0,\"record\":-3,\"sound\":0}\n"},
      {{{"say \"hi\"\\ now", 1}, {std::string("tab\tnl\n\x01\x1f", 10), 2}},
       "{\"say \\\"hi\\\"\\\\ now\":1,\"tab\\tnl\\n\\u0001\\u001f\\u0000\":2}\n"},
      {{{"ünïcode", 4}}, "{\"ünïcode\":4}\n"},
      {{{"fraction", 0.1}, {"tiny", 1e-300}, {"huge", 1e300}, {"past whole", 9.5e15}, {"negative", -2.75}}, nullptr},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      FileStore s = open();
      for (const auto& [key, value] : c.values) s.write(key, value);
      s.flush();
    }
    if (c.text != nullptr) {
      EXPECT_EQ(slurp(file), c.text);
    }
    FileStore again = open();
    EXPECT_EQ(again.values().size(), c.values.size()) << slurp(file);
    for (const auto& [key, value] : c.values) EXPECT_EQ(again.read(key), value) << key << " in " << slurp(file);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }
}

// A store read from a file holds more than the game writes; every flush
// writes it all, a long key rewritten in place included.
TEST_F(FileStoreTest, KeysReadFromTheFileAreKeptByEveryFlush) {
  put("{\"a key far longer than a short string\": 7, \"record\": 3}");
  {
    FileStore s = open();
    s.write("a key far longer than a short string", 8);
    s.write("record", 4);
    s.flush();
    s.write("record", 5);
    s.flush();
  }
  EXPECT_EQ(slurp(file), "{\"a key far longer than a short string\":8,\"record\":5}\n");
}

TEST_F(FileStoreTest, AHeldFlushIsWrittenOnceAtReleaseOrWhenTheStoreCloses) {
  {
    FileStore s = open();
    s.hold();
    s.write("record", 0);
    s.flush();
    EXPECT_FALSE(fs::exists(file)) << "held";
    s.write("record", 1);
    s.release();
    EXPECT_EQ(slurp(file), "{\"record\":1}\n") << "the values of the release";
    s.write("record", 2);
    s.flush();
    EXPECT_EQ(slurp(file), "{\"record\":2}\n") << "released, a flush writes at once";
    s.hold();
    s.write("record", 3);
    s.flush();
  }
  EXPECT_EQ(slurp(file), "{\"record\":3}\n") << "closed while held";
  {
    FileStore s = open();
    s.hold();
    s.write("record", 4);  // never flushed: never written
  }
  EXPECT_EQ(slurp(file), "{\"record\":3}\n");
}

TEST(DataFolder, FollowsXdgDataHomeWhenItIsAnAbsoluteFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"/data", "/home/p", fs::path("/data/qwel/qwel")},
      {nullptr, "/home/p", fs::path("/home/p/.local/share/qwel/qwel")},
      {"", "/home/p", fs::path("/home/p/.local/share/qwel/qwel")},  // empty is unset
      {"relative", "/home/p", fs::path("/home/p/.local/share/qwel/qwel")},
      {"", "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dataFolderFrom(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace qwel
