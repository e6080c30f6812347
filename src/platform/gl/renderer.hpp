// The GLES2 / WebGL renderer: one shader, one dynamic vertex buffer and one
// texture, the art atlas with the font's distance field inside it, so a frame
// of the scene is one draw call (more only past 16384 quads). The art comes
// premultiplied and is blended as premultiplied alpha.
//
// Needs a current GLES2 context for its whole life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gl/atlas_texture.hpp"
#include "platform/gl/baked_font.hpp"
#include "platform/gl/draw_list.hpp"
#include "platform/png/png_file.hpp"
#include "runtime/stage_fit.hpp"
#include "runtime/element.hpp"
#include "runtime/overlay.hpp"

namespace qwel::gl {

struct FrameStats {
  int drawCalls = 0;
  std::size_t quads = 0;
};

// A level of the atlas that the GL refused as it was uploaded (its error
// code): the texture does not hold the art.
class AtlasUploadError : public std::runtime_error {
 public:
  AtlasUploadError(std::size_t level, unsigned error);
  std::size_t level() const { return level_; }
  unsigned error() const { return error_; }

 private:
  std::size_t level_;
  unsigned error_;
};

class Renderer {
 public:
  // atlas: one size class of the art atlas, read but still compressed; it
  // may be dropped once the renderer is made. font: its glyphs in that atlas;
  // may be null (no text). Throws AtlasUploadError when the GL refuses a
  // level of the atlas, std::runtime_error when the shader does not build,
  // the atlas does not decompress or exceeds the GPU's texture size.
  Renderer(const AtlasTexture& atlas, const BakedFont* font);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A frame in two halves: laying the scene out as quads (the renderer's own
  // CPU work), then the overlay's drawing, if any, over it; then clearing the
  // drawable (widthPx x heightPx) and handing the quads to GL.
  void layout(const Element& root, const StageFit& fit, const Overlay* overlay = nullptr);
  FrameStats submit(int widthPx, int heightPx);
  // When the atlas's smaller levels are the GPU's (AtlasTexture::gpuMipmaps),
  // makes them now and samples through them from the next frame on; else
  // nothing. The first frame goes out without waiting for them: its atlas
  // class shows the art at one texel per pixel or more, where level 0 alone
  // looks the same.
  void makeMipmaps();
  bool mipmapsPending() const { return mipmapsPending_; }
  // The pixels of the frame just drawn (before the swap), rows top down, opaque.
  png::Image readPixels(int widthPx, int heightPx) const;
  // "OpenGL ES 3.2 Mesa ... | llvmpipe ..." for diagnostics.
  static std::string describeContext();
  // Hands everything submitted to the GPU without waiting for it.
  static void flush();

 private:
  void upload(const std::vector<Vertex>& vertices);

  unsigned program_ = 0, vbo_ = 0, ibo_ = 0, atlasTex_ = 0;
  int uViewport_ = -1;
  bool mipmapsPending_ = false;
  double atlasWidth_ = 1, atlasHeight_ = 1;  // the texture's extent in sprite uv units
  const BakedFont* font_;
  std::size_t vboCapacity_ = 0;  // in vertices
  DrawList list_;
};

}  // namespace qwel::gl
