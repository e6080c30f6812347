// qwel-bake-scene as the build runs it: exit status, messages, output files;
// and every tool's --help.
#include <stb_image.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../test_folder.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What one run of the tool left behind. run() fills it by position, so the order status, err, out
// has to match the order of the values there.
struct Outcome {
    int status;
    std::string err, out;
};

// A file that is missing or cannot be opened reads as an empty string, so a comparison against
// expected text fails instead of throwing.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BakeCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qwel::test_support::freshTestFolder("qwel-bake-cli");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The shell parses args, so callers put single quotes round each path. Both output streams go
    // to files in dir_, which SetUp() must have made first.
    Outcome run(const std::string& args) const {
        const auto errFile = dir_ / "stderr.txt", outFile = dir_ / "stdout.txt";
        // glib and fontconfig keep their caches to exit; leak checks belong to
        // the in-process tests.
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(QWEL_BAKE_SCENE_EXE) + "' " + args +
                                    " >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
        // system() returns a wait status, not an exit code: an exit with 2 has to be taken out
        // with WEXITSTATUS, and -1 stands for a command that did not exit normally.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(errFile), readAll(outFile)};
    }

    fs::path dir_;
};

TEST_F(BakeCli, WritesTheAtlasAndSceneIntoANewFolder) {
    // Neither level exists yet, so the tool has to create the parent folder too.
    const auto out = dir_ / "nested" / "assets";
    const auto r = run("'" QWEL_TOOLS_TEST_DATA "/fixture.svg' '" + out.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("warning")) << "the fixture's empty art is reported";

    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(stbi_info((out / "atlas.png").c_str(), &w, &h, &channels));
    EXPECT_EQ(channels, 4);
    const auto scene = nlohmann::json::parse(readAll(out / "scene.json"));
    EXPECT_EQ(scene["atlas"]["size"], nlohmann::json::array({w, h}));
    // A list of allowed names: a leftover temporary file fails here, while an absent .tex file
    // does not.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::AnyOf("atlas.png", "scene.json", "atlas-1x.tex", "atlas-2x.tex"));
}

TEST_F(BakeCli, FailsWithAMessageAndLeavesEarlierOutputAlone) {
    const auto broken = dir_ / "broken.svg";
    std::ofstream(broken) << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                          << "\n<g id=\"arm\" transform=\"skewY(3)\"/></svg>";
    // The output folder is dir_ itself, so this stands in the place of an earlier bake's scene.
    std::ofstream(dir_ / "scene.json") << "earlier";
    const auto r = run("'" + broken.string() + "' '" + dir_.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken.svg:2: 'arm': "));
    EXPECT_THAT(r.err, HasSubstr("skews"));
    EXPECT_EQ(readAll(dir_ / "scene.json"), "earlier");
    EXPECT_FALSE(fs::exists(dir_ / "atlas.png"));
    EXPECT_FALSE(fs::exists(dir_ / "atlas-2x.tex"));
}

TEST_F(BakeCli, ReportsUsageAndMissingInput) {
    // Status 2 marks wrong usage, with the text on stderr; status 1 marks input that fails. Help
    // that was asked for is a success and goes to stdout.
    auto usage = run("");
    EXPECT_EQ(usage.status, 2);
    EXPECT_THAT(usage.err, HasSubstr("usage: qwel-bake-scene INPUT.svg OUTDIR"));
    auto help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("usage: qwel-bake-scene INPUT.svg OUTDIR"));

    auto missing = run("'" + (dir_ / "nope.svg").string() + "' '" + dir_.string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("cannot read"));
    EXPECT_THAT(missing.err, HasSubstr("nope.svg"));
}

// Every tool says how it is used when asked, on standard output, and does
// nothing else: a soak or a bake started by --help would be a surprise.
TEST(Tools, EveryToolAnswersHelp) {
    std::string list = QWEL_TOOL_EXES;
    std::vector<std::string> tools;
    // Splits at '|' and drops empty pieces. For "a|b", at is 0, then 2, then 4, which is past the
    // size of 3 and ends the loop.
    for (std::size_t at = 0; at <= list.size();) {
        const auto end = std::min(list.find('|', at), list.size());
        if (end > at) tools.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    // Without a lower bound, an empty list would skip the loop below and pass.
    ASSERT_GE(tools.size(), 8u);
    // The process id keeps test processes that run at the same time from writing to one file.
    const auto out = fs::temp_directory_path() / ("qwel-help-" + std::to_string(::getpid()) + ".txt");
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool);
        const auto started = std::chrono::steady_clock::now();
        // timeout ends a tool that hangs, which then fails the status check, and the empty stdin
        // keeps one from waiting for input.
        const int raw = std::system(("ASAN_OPTIONS=detect_leaks=0 timeout 20 '" + tool + "' --help >'" + out.string() +
                                     "' 2>/dev/null </dev/null").c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "status " << raw;
        EXPECT_THAT(readAll(out), HasSubstr("usage: "));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "it did more than answer";
    }
    fs::remove(out);
}

}  // namespace
