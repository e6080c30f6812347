// qwel-bake-font: bakes the text fields' font at build time.
//
//   qwel-bake-font OUTDIR FONT.ttf:WEIGHT [FONT.ttf:WEIGHT ...]
//
// Writes OUTDIR/font.png (one channel: signed distance fields of every glyph
// of every face) and OUTDIR/font.json (metrics, kerning, where each glyph lies;
// packed into the art atlas by qwel-bake-scene --font, which writes the
// description the game reads). Each face covers printable ASCII and Latin-1.
#include <stb_rect_pack.h>
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kEmPx = 56;         // baked pixels per em
constexpr int kPadding = 8;       // distance field margin around each glyph, pixels
constexpr int kOnEdge = 128;      // the outline's value
// Tied to kPadding and kOnEdge: 8 pixels outside the outline the value is 128 - 8 * 16 = 0, just
// at the margin's rim. With a smaller margin the field would be cut off before it reaches 0.
constexpr float kPerPixel = 16;   // value change per pixel: +-8 pixels span the 0..255 range
constexpr int kGap = 1;           // texels between glyphs in the atlas

// 95 + 96 = 191 code points; the control characters 127 to 159 between the two ranges are left
// out.
std::vector<char32_t> codePoints() {
  std::vector<char32_t> cps;
  for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
  return cps;
}

// One glyph of one face, with face as an index into the fonts in argument order. The size and
// offsets include the padding. A glyph without an outline, such as the space, keeps a size of 0
// and an empty sdf but still has its advance. x and y are valid only after packing.
struct BakedGlyph {
  int face;
  char32_t cp;
  float advance;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<unsigned char> sdf;
  int x = 0, y = 0;
};

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr const char* kUsage =
    "usage: qwel-bake-font OUTDIR FONT.ttf:WEIGHT [FONT.ttf:WEIGHT ...]\n"
    "\n"
    "Bakes signed distance fields of printable ASCII and Latin-1 from each\n"
    "TrueType face into OUTDIR/font.png (one channel) and OUTDIR/font.json\n"
    "(metrics, kerning, where each glyph lies). qwel-bake-scene --font packs\n"
    "them into the art atlas.\n"
    "  --help  prints this help\n";

// Returns the exit status for help (0), wrong usage (2) and success (0); other failures are thrown
// and become 1 in main().
int run(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::vector<std::vector<unsigned char>> files;
  std::vector<stbtt_fontinfo> infos;
  std::vector<int> weights;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    // The last colon splits, so a path may hold colons itself: "a:b.ttf:700" gives "a:b.ttf" and
    // 700.
    const auto colon = arg.rfind(':');
    if (colon == std::string::npos) {
      std::cerr << "qwel-bake-font: '" << arg << "' must be FONT.ttf:WEIGHT\n";
      return 2;
    }
    files.push_back(readFile(arg.substr(0, colon)));
    // A weight that does not start with a number makes stoi throw, which ends in status 1, not 2.
    weights.push_back(std::stoi(arg.substr(colon + 1)));
  }
  // Each fontinfo points into its file's bytes instead of copying them, so files must stay alive
  // and unchanged as long as infos is used.
  infos.resize(files.size());
  for (std::size_t f = 0; f < files.size(); ++f)
    if (!stbtt_InitFont(&infos[f], files[f].data(), stbtt_GetFontOffsetForIndex(files[f].data(), 0)))
      throw std::runtime_error(std::string("not a TrueType font: ") + argv[2 + f]);

  const std::vector<char32_t> cps = codePoints();
  std::vector<BakedGlyph> glyphs;
  for (std::size_t f = 0; f < infos.size(); ++f) {
    // Font units to pixels: in a face with 1000 units per em the scale is 0.056, and an advance of
    // 500 units becomes 28 pixels.
    const float scale = stbtt_ScaleForMappingEmToPixels(&infos[f], kEmPx);
    for (char32_t cp : cps) {
      const int cpi = static_cast<int>(cp);
      // Index 0 is the face's missing-glyph shape; skipping it keeps that shape from being baked
      // for a character the face lacks.
      if (stbtt_FindGlyphIndex(&infos[f], cpi) == 0) continue;
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&infos[f], cpi, &advance, &lsb);
      BakedGlyph g{static_cast<int>(f), cp, static_cast<float>(advance) * scale};
      unsigned char* sdf = stbtt_GetCodepointSDF(&infos[f], scale, cpi, kPadding, kOnEdge, kPerPixel, &g.w, &g.h,
                                                 &g.xoff, &g.yoff);
      // Null means there is no outline to draw. The glyph is still kept below, since text needs
      // its advance.
      if (sdf != nullptr) {
        g.sdf.assign(sdf, sdf + g.w * g.h);
        stbtt_FreeSDF(sdf, nullptr);
      }
      glyphs.push_back(std::move(g));
    }
  }

  // Pack into the smallest power-of-two atlas that holds every glyph.
  std::vector<stbrp_rect> rects(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    rects[i] = stbrp_rect{static_cast<int>(i), glyphs[i].w + kGap, glyphs[i].h + kGap, 0, 0, 0};
  // Grows in turn, 256 x 256, 512 x 256, 512 x 512 and so on, and gives up once 4096 x 4096 has
  // failed.
  int width = 256, height = 256;
  for (;;) {
    stbrp_context ctx;
    // With at least as many nodes as the target is wide, stb_rect_pack need not round widths up.
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
    stbrp_init_target(&ctx, width - kGap, height - kGap, nodes.data(), static_cast<int>(nodes.size()));
    if (stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) break;
    if (width <= height) width *= 2; else height *= 2;
    if (width > 4096) throw std::runtime_error("the glyphs do not fit a 4096 x 4096 atlas");
  }
  std::vector<unsigned char> atlas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (const stbrp_rect& r : rects) {
    BakedGlyph& g = glyphs[static_cast<std::size_t>(r.id)];
    // The gap lies left of and above each glyph, and the target was one gap smaller than the
    // atlas, so the right and bottom edges stay clear as well.
    g.x = r.x + kGap;
    g.y = r.y + kGap;
    for (int row = 0; row < g.h; ++row)
      std::copy_n(g.sdf.begin() + row * g.w, g.w,
                  atlas.begin() + (static_cast<std::ptrdiff_t>(g.y + row) * width + g.x));
  }

  nlohmann::json faces = nlohmann::json::array();
  for (std::size_t f = 0; f < infos.size(); ++f) {
    const float scale = stbtt_ScaleForMappingEmToPixels(&infos[f], kEmPx);
    nlohmann::json list = nlohmann::json::array(), kerning = nlohmann::json::array();
    for (const BakedGlyph& g : glyphs) {
      if (g.face != static_cast<int>(f)) continue;
      list.push_back({{"cp", g.cp}, {"advance", std::round(g.advance * 1000) / 1000},
                      {"box", {g.xoff, g.yoff, g.w, g.h}}, {"uv", {g.x, g.y, g.w, g.h}}});
      // Tries every ordered pair within the face, as kerning for "AV" and "VA" can differ. Only
      // nonzero values are written, so a pair not listed has none.
      for (const BakedGlyph& h : glyphs) {
        if (h.face != static_cast<int>(f)) continue;
        const int k = stbtt_GetCodepointKernAdvance(&infos[f], static_cast<int>(g.cp), static_cast<int>(h.cp));
        if (k != 0) kerning.push_back({g.cp, h.cp, std::round(static_cast<float>(k) * scale * 1000) / 1000});
      }
    }
    faces.push_back({{"weight", weights[f]}, {"em", kEmPx}, {"glyphs", list}, {"kerning", kerning}});
  }
  // Sizes and positions are in atlas pixels, while the two distance values are fractions of a full
  // byte: 128 / 255 is about 0.502 and 16 / 255 about 0.063.
  const nlohmann::json doc = {{"format", "qwel-font/1"},
                              {"image", "font.png"},
                              {"size", {width, height}},
                              {"onEdge", kOnEdge / 255.0},
                              {"distancePerPixel", kPerPixel / 255.0},
                              {"faces", faces}};

  // Written under temporary names and renamed into place, so that a failed
  // bake leaves the previous files whole.
  std::filesystem::create_directories(out);
  // The temporary files lie in the output folder itself, so the renames stay within one file
  // system. Neither rename starts before both files are written.
  const std::string png = (out / "font.png.tmp").string(), json = (out / "font.json.tmp").string();
  if (!stbi_write_png(png.c_str(), width, height, 1, atlas.data(), width))
    throw std::runtime_error("cannot write " + png);
  {
    std::ofstream j(json, std::ios::binary);
    j << doc.dump() << '\n';
    if (!j) throw std::runtime_error("cannot write " + json);
  }
  std::filesystem::rename(png, out / "font.png");
  std::filesystem::rename(json, out / "font.json");
  return 0;
}

}  // namespace

// Turns whatever standard exception run() throws, from the file system or from number parsing too,
// into one line on stderr and status 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "qwel-bake-font: " << e.what() << '\n';
    return 1;
  }
}
