// The GLES2 / WebGL renderer: one shader, one dynamic vertex buffer, the art
// atlas and the font atlas bound side by side, so a frame of the scene is one
// draw call (more only past 16384 quads). Art is premultiplied on upload and
// blended as premultiplied alpha.
//
// Needs a current GLES2 context for its whole life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/baked_font.hpp"
#include "platform/gl/draw_list.hpp"
#include "platform/gl/image.hpp"
#include "platform/gl/stage_fit.hpp"
#include "runtime/element.hpp"

namespace qwel::gl {

struct FrameStats {
  int drawCalls = 0;
  std::size_t quads = 0;
};

// Drawing of its own over the scene (the feedback layer): appended to the
// frame's draw list after the scene, so it costs no extra draw call.
class DrawOverlay {
 public:
  virtual ~DrawOverlay() = default;
  virtual void addTo(DrawList& list, const Affine& stageToScreen) const = 0;
};

class Renderer {
 public:
  // atlas: the art atlas, prepared (prepareTexture). font: may be null (no
  // text). Throws std::runtime_error when the shader does not build or the
  // atlas exceeds the GPU's texture size.
  Renderer(const TexturePixels& atlas, const BakedFont* font);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the drawable (widthPx x heightPx) and draws the scene through
  // fit, then the overlay's drawing, if any, over it.
  FrameStats draw(const Element& root, int widthPx, int heightPx, const StageFit& fit,
                  const DrawOverlay* overlay = nullptr);
  // The pixels of the frame just drawn (before the swap), rows top down, opaque.
  Image readPixels(int widthPx, int heightPx) const;
  // "OpenGL ES 3.2 Mesa ... | llvmpipe ..." for diagnostics.
  static std::string describeContext();
  // Hands everything submitted to the GPU without waiting for it.
  static void flush();

 private:
  void upload(const std::vector<Vertex>& vertices);

  unsigned program_ = 0, vbo_ = 0, ibo_ = 0, atlasTex_ = 0, fontTex_ = 0;
  int uViewport_ = -1;
  int atlasWidth_, atlasHeight_;
  const BakedFont* font_;
  std::size_t vboCapacity_ = 0;  // in vertices
  DrawList list_;
};

}  // namespace qwel::gl
