#include "platform/gl/renderer.hpp"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>


namespace qwel::gl {

namespace {

// Sixteen bits reach vertices 0 to 65535, which is 16384 quads of four corners; submit() splits a
// longer list.
constexpr std::size_t kMaxQuadsPerCall = 65536 / 4;  // 16-bit indices

// Positions arrive in pixels with y pointing down and leave in clip space with y pointing up: in
// an 800 x 600 viewport (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
const char* kVertexShader = R"(#version 100
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
attribute vec4 aParams;
uniform vec2 uViewport;
varying vec2 vUV;
varying vec4 vColor;
varying vec3 vParams;
void main() {
  vUV = aUV;
  vColor = aColor;
  vParams = aParams.xyz;
  gl_Position = vec4(aPos.x / uViewport.x * 2.0 - 1.0, 1.0 - aPos.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

// vParams: x selects how the one atlas sample is read (0 art, 1 the font's
// distance field), y the distance threshold, z the anti-aliasing half-width.
// The font lives in the atlas, so every fragment samples one texture once and
// one draw call serves art and text alike.
const char* kFragmentShader = R"(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uAtlas;
varying vec2 vUV;
varying vec4 vColor;
varying vec3 vParams;
void main() {
  vec4 texel = texture2D(uAtlas, vUV);
  float cover = smoothstep(vParams.y - vParams.z, vParams.y + vParams.z, texel.a);
  gl_FragColor = mix(texel, vec4(cover), vParams.x) * vColor;
}
)";

enum Attribute : GLuint { kPos = 0, kUV = 1, kColor = 2, kParams = 3 };

// Returns a shader object that the caller must delete. On failure it copies the log out, deletes
// the object itself and throws.
GLuint compile(GLenum type, const char* source) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("the renderer's shader does not compile: ") + log);
  }
  return s;
}

// WebGL's code for a lost context, which its getError reports once.
constexpr GLenum kContextLostWebGl = 0x9242;

std::string errorName(GLenum e) {
  switch (e) {
    case GL_INVALID_ENUM: return "invalid enum";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    case kContextLostWebGl: return "context lost";
    default: return "unknown";
  }
}

std::string hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", v);
  return text;
}

// Clears what earlier calls left in the GL's error flags, so that an error
// read after an upload is the upload's own. A GL keeps one flag per kind of
// error: a few reads clear them all.
void clearErrors() {
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
int powerOfTwoAtLeast(int v) {
  // Doubles from 1, so 600 gives 1024, 512 stays 512, and zero or less gives 1.
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

// Whether mipmaps work on textures whose sides are not powers of two: always
// in OpenGL ES 3, in ES 2 with OES_texture_npot.
bool mipmapsAnySize() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (version != nullptr && std::string_view(version).starts_with("OpenGL ES 3")) return true;
  return extensions != nullptr && std::string_view(extensions).find("GL_OES_texture_npot") != std::string_view::npos;
}

// The atlas texture: its filters set first, so the driver allocates the whole
// chain once; each level is decompressed a band of rows at a time into one
// small buffer, which stays in the cache while the band is uploaded from it.
// Without mipmaps of any size the levels go into the top-left corner of a
// power-of-two texture. When the GPU makes the smaller levels, only level 0
// is allocated and sampled for now (the chain would cost the first frame
// the driver's allocation and filtering of every level). Returns the
// texture's size at level 0.
std::pair<int, int> uploadAtlas(GLuint texture, const AtlasTexture& atlas) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  atlas.levels.size() > 1 && !atlas.gpuMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const int w = atlas.levels.front().width, h = atlas.levels.front().height;
  const bool padded = !(powerOfTwo(w) && powerOfTwo(h)) && !mipmapsAnySize();
  const int texW = padded ? powerOfTwoAtLeast(w) : w, texH = padded ? powerOfTwoAtLeast(h) : h;
  const std::size_t given = atlas.gpuMipmaps ? 1 : atlas.levels.size();
  std::vector<std::uint8_t> band;
  clearErrors();
  for (std::size_t i = 0; i < given; ++i) {
    const auto& l = atlas.levels[i];
    const auto level = static_cast<GLint>(i);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, padded ? std::max(1, texW >> i) : l.width,
                 padded ? std::max(1, texH >> i) : l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (atlas.uploadLevel) {
      atlas.uploadLevel(i);
    } else {
      forEachBand(atlas, i, band, [&](int firstRow, int rows, const std::uint8_t* pixels) {
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, firstRow, l.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      });
    }
    // A refused upload leaves the level empty: drawn, the art would be
    // black or missing without a word.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) throw AtlasUploadError(i, error);
  }
  // A padded chain must still reach 1 x 1 (the GPU's makes its own).
  for (std::size_t i = given; padded && !atlas.gpuMipmaps && ((texW >> i) > 0 || (texH >> i) > 0); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, std::max(1, texW >> i), std::max(1, texH >> i), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return {texW, texH};
}

}  // namespace

AtlasUploadError::AtlasUploadError(std::size_t level, unsigned error)
    : std::runtime_error("the GPU refused the art atlas's level " + std::to_string(level) + ": GL error " + hex(error) +
                         ", " + errorName(error)),
      level_(level),
      error_(error) {}

Renderer::Renderer(const AtlasTexture& atlas, const BakedFont* font) : font_(font) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int w = atlas.levels.at(0).width, h = atlas.levels.at(0).height;
  if (w > maxSize || h > maxSize)
    throw std::runtime_error("the art atlas (" + std::to_string(w) + " x " + std::to_string(h) +
                             ") exceeds this GPU's largest texture (" + std::to_string(maxSize) + ")");

  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glBindAttribLocation(program_, kPos, "aPos");
  glBindAttribLocation(program_, kUV, "aUV");
  glBindAttribLocation(program_, kColor, "aColor");
  glBindAttribLocation(program_, kParams, "aParams");
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("the renderer's shader does not link: ") + log);
  }
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
  uViewport_ = glGetUniformLocation(program_, "uViewport");

  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &atlasTex_);
  std::pair<int, int> texSize;
  try {
    texSize = uploadAtlas(atlasTex_, atlas);
  } catch (...) {
    // A renderer never made runs no destructor; the caller may make
    // another (the page's art decoded otherwise), so the GPU's memory goes now.
    glDeleteTextures(1, &atlasTex_);
    glDeleteProgram(program_);
    throw;
  }
  const auto [texW, texH] = texSize;
  mipmapsPending_ = atlas.gpuMipmaps && atlas.levels.size() > 1;
  atlasWidth_ = texW * atlas.unitsPerTexel;
  atlasHeight_ = texH * atlas.unitsPerTexel;

  // Every quad is two triangles over its four corners: 0 1 2, 0 2 3.
  std::vector<GLushort> indices(kMaxQuadsPerCall * 6);
  for (std::size_t q = 0; q < kMaxQuadsPerCall; ++q) {
    const auto base = static_cast<GLushort>(q * 4);
    const GLushort quad[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                              base, static_cast<GLushort>(base + 2), static_cast<GLushort>(base + 3)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  for (GLuint a : {kPos, kUV, kColor, kParams}) glEnableVertexAttribArray(a);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

Renderer::~Renderer() {
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteTextures(1, &atlasTex_);
  glDeleteProgram(program_);
}

void Renderer::makeMipmaps() {
  if (!mipmapsPending_) return;
  // Cleared at once, so later calls do nothing. The filter below changes only after the levels
  // exist, since it needs the whole chain.
  mipmapsPending_ = false;
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

std::string Renderer::describeContext() {
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_VERSION) + " | " + str(GL_RENDERER);
}

void Renderer::flush() { glFlush(); }

void Renderer::upload(const std::vector<Vertex>& vertices) {
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex));
  // Room for twice the need keeps a slowly growing scene from reallocating every frame: 600
  // vertices get space for 1200, while 100 get 1024. Both GL calls act on the bound array buffer,
  // so the caller must have bound vbo_.
  if (vertices.size() > vboCapacity_) {
    vboCapacity_ = std::max<std::size_t>(vertices.size() * 2, 1024);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_ * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
}

void Renderer::layout(const Element& root, const StageFit& fit, const Overlay* overlay) {
  list_.build(root, fit.stageToScreen(), DrawSource{atlasWidth_, atlasHeight_, font_});
  if (overlay != nullptr) overlay->drawOn(list_, fit.stageToScreen());
}

FrameStats Renderer::submit(int widthPx, int heightPx) {
  glViewport(0, 0, widthPx, heightPx);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  glUniform2f(uViewport_, static_cast<float>(widthPx), static_cast<float>(heightPx));
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);

  FrameStats stats;
  stats.quads = list_.quads();
  const std::vector<Vertex>& v = list_.vertices();
  // The clear has already happened, so an empty list still gives a black frame, reported as zero
  // quads and zero draw calls.
  if (v.empty()) return stats;
  upload(v);
  // ES 2 cannot add a base vertex to the indices, so each run moves the attribute pointers and
  // uses the index buffer from its start: 20000 quads are drawn as 16384 and then 3616.
  for (std::size_t first = 0; first < stats.quads; first += kMaxQuadsPerCall) {
    const std::size_t count = std::min(kMaxQuadsPerCall, stats.quads - first);
    const std::size_t offset = first * 4 * sizeof(Vertex);
    auto at = [&](std::size_t field) { return reinterpret_cast<const void*>(offset + field); };
    glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
    glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0; the parameters below are
    // read the same way.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, r)));
    glVertexAttribPointer(kParams, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, mode)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;
  }
  return stats;
}

png::Image Renderer::readPixels(int widthPx, int heightPx) const {
  png::Image image{widthPx, heightPx, std::vector<std::uint8_t>(static_cast<std::size_t>(widthPx) * heightPx * 4)};
  std::vector<std::uint8_t> rows(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows run bottom up; the shown frame is opaque.
  const std::size_t stride = static_cast<std::size_t>(widthPx) * 4;
  // Row y of the image is GL's row heightPx - 1 - y: of 600 rows, the top one is read from row
  // 599.
  for (int y = 0; y < heightPx; ++y)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(heightPx - 1 - y) * stride),
                stride, image.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace qwel::gl
