// The file-backed store: values survive, flushes replace the file whole, and an
// unreadable file is moved aside instead of being overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/filestore/file_store.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;

// Runs FileStore on a real file in a temporary directory. The directory's name holds the process
// id and the test's name, and SetUp empties it, so neither parallel runs nor leftovers get in the
// way. open() makes a new store on the same path, which stands for a restart of the program, and
// gathers the warnings of all stores in one list.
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
    // The inner scope destroys this store before the next one opens, so the value read later can
    // come only from the file.
    FileStore s = open();
    EXPECT_FALSE(s.read("record").has_value());
    s.write("record", 12);
    EXPECT_EQ(s.read("record"), 12.0);
    s.flush();
  }
  FileStore again = open();
  EXPECT_EQ(again.read("record"), 12.0);
  EXPECT_TRUE(warnings.empty());
  // No temporary is left beside the store.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{file});
}

TEST_F(FileStoreTest, UnflushedWritesAreNotPersisted) {
  {
    FileStore s = open();
    s.write("record", 3);
    s.flush();
    // Destroying the store must not save this value; the file keeps the 3.
    s.write("record", 4);
  }
  EXPECT_EQ(open().read("record"), 3.0);
}

TEST_F(FileStoreTest, UnreadableFilesAreMovedAsideNotOverwritten) {
  // A cut-off object, valid JSON that is no object, and plain garbage.
  const char* broken[] = {"{\"record\": 1", "[1, 2]", "\x01\x02garbage"};
  for (const char* text : broken) {
    // An earlier file set aside would push this one to ".unreadable-2", so each case starts with
    // an empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    warnings.clear();
    put(text);
    FileStore s = open();
    EXPECT_FALSE(s.read("record").has_value()) << text;
    ASSERT_EQ(warnings.size(), 1u) << text;
    EXPECT_NE(warnings[0].find("moved it to"), std::string::npos) << warnings[0];
    EXPECT_EQ(slurp(file.string() + ".unreadable"), text) << "the old content is kept whole";
    // The path is free after the move, so the same store can still save. A stored 0 reads back as
    // a value, not as nothing.
    s.write("record", 0);
    s.flush();
    EXPECT_EQ(open().read("record"), 0.0);
  }
}

TEST_F(FileStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirstSetAside) {
  put("first broken");
  // Opening alone sets the file aside; the store is dropped at once.
  open();
  put("second broken");
  open();
  EXPECT_EQ(slurp(file.string() + ".unreadable"), "first broken");
  EXPECT_EQ(slurp(file.string() + ".unreadable-2"), "second broken");
}

TEST_F(FileStoreTest, AKeyWithoutANumberReadsAsNothingAndTheOthersStay) {
  put(R"({"record": "seven", "other": 5})");
  FileStore s = open();
  EXPECT_FALSE(s.read("record").has_value());
  EXPECT_EQ(s.read("other"), 5.0);
  // The file as a whole is readable, so one unusable value is no reason to warn or to move it.
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace qwel
