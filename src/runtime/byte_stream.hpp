// Little-endian fields written to and read from a byte string: the compact
// baked forms of the page's descriptions. The reader checks every field
// against what is left, so a file cut short or a count larger than the file
// is refused before anything is allocated for it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/geometry.hpp"

namespace qwel {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes_.append(s);
  }
  void rect(const Rect& r) {
    for (const double v : {r.x, r.y, r.w, r.h}) f64(v);
  }
  void raw(std::string_view s) { bytes_.append(s); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Throws std::runtime_error naming the byte where the data went wrong.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t u8() {
    need(1, "a byte");
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::uint32_t u32() {
    need(4, "a whole number");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
    return v;
  }
  // A finite number: no description holds an infinity or a NaN.
  double f64() {
    need(8, "a number");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) fail("a number that is not finite");
    return v;
  }
  std::string text() {
    const std::uint32_t n = u32();
    need(n, "a text");
    std::string s(bytes_.substr(at_, n));
    at_ += n;
    return s;
  }
  Rect rect() {
    Rect out;
    out.x = f64();
    out.y = f64();
    out.w = f64();
    out.h = f64();
    return out;
  }
  // A count of records of at least `minBytes` each, checked against the bytes left.
  std::uint32_t count(std::size_t minBytes, const char* what) {
    const std::uint32_t n = u32();
    if (minBytes > 0 && n > (bytes_.size() - at_) / minBytes)
      fail(std::string("a count of ") + what + " (" + std::to_string(n) + ") larger than the file holds");
    return n;
  }
  // The fixed opening of the file.
  bool opensWith(std::string_view magic) {
    if (bytes_.substr(0, magic.size()) != magic) return false;
    at_ = magic.size();
    return true;
  }
  void end() {
    if (at_ != bytes_.size()) fail(std::to_string(bytes_.size() - at_) + " bytes after the end");
  }
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(why + " at byte " + std::to_string(at_));
  }

 private:
  void need(std::size_t n, const char* what) const {
    if (bytes_.size() - at_ < n) fail(std::string("cut short where ") + what + " was due");
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace qwel
