// The renderer's atlas upload on a real GLES2 context (a window on a
// private Xvfb): a level the GL refuses is reported with its error, never
// drawn from an empty texture, and an error left by earlier GL calls is not
// taken for the atlas's.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gl/renderer.hpp"
#include "../sdl/suite_window.hpp"

namespace qwel::gl {
namespace {

class RendererUploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = sdl::suiteWindow({64, 64}); }
  void SetUp() override {
    if (window_ == nullptr) GTEST_SKIP() << "no Xvfb to open a window on";
  }

  // A two-level atlas of 4 x 4 and 2 x 2 texels whose levels are put in by
  // uploadLevel, the page's way; refused names the level whose upload goes
  // past the texture's edge, which the GL refuses with GL_INVALID_VALUE.
  static AtlasTexture atlas(int refused) {
    AtlasTexture t;
    t.levels = {{4, 4, 0, 0}, {2, 2, 0, 0}};
    t.uploadLevel = [refused](std::size_t level) {
      const int side = 4 >> level;
      const std::vector<std::uint8_t> white(static_cast<std::size_t>(side * side) * 4, 255);
      const int row = static_cast<int>(level) == refused ? side : 0;
      glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, row, side, side, GL_RGBA, GL_UNSIGNED_BYTE,
                      white.data());
    };
    return t;
  }

  static sdl::Window* window_;
};
sdl::Window* RendererUploadTest::window_ = nullptr;

TEST_F(RendererUploadTest, ALevelTheGlRefusesIsNamedWithItsError) {
  for (const int level : {0, 1}) {
    SCOPED_TRACE("refused level " + std::to_string(level));
    try {
      Renderer renderer(atlas(level), nullptr);
      ADD_FAILURE() << "the renderer was made from a refused atlas";
    } catch (const AtlasUploadError& e) {
      EXPECT_EQ(e.level(), static_cast<std::size_t>(level));
      EXPECT_EQ(e.error(), static_cast<unsigned>(GL_INVALID_VALUE));
      EXPECT_EQ(std::string(e.what()), "the GPU refused the art atlas's level " + std::to_string(level) +
                                           ": GL error 0x0501, invalid value");
    }
  }
}

TEST_F(RendererUploadTest, AnErrorLeftByEarlierCallsIsNotTheAtlas) {
  glEnable(0xFFFF);  // no such capability: GL_INVALID_ENUM, still unread
  EXPECT_NO_THROW(Renderer(atlas(-1), nullptr));
}

}  // namespace
}  // namespace qwel::gl
