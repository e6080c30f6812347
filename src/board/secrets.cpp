#include "board/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace qwel::board {

namespace {

void fillRandom(unsigned char* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the OS gave no random bytes");
    }
    out += got;
    n -= static_cast<std::size_t>(got);
  }
}

std::string hexOf(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(2 * n, '0');
  for (std::size_t i = 0; i < n; ++i) {
    s[2 * i] = kDigits[bytes[i] >> 4];
    s[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return s;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  fillRandom(b.data(), bytes);
  return hexOf(b.data(), bytes);
}

std::uint32_t randomSeed() {
  for (;;) {
    std::uint32_t v = 0;
    fillRandom(reinterpret_cast<unsigned char*>(&v), sizeof v);
    if (v != 0) return v;
  }
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hexOf(digest, n);
}

bool equalInConstantTime(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isHex(const std::string& text, std::size_t n) {
  if (text.size() != n) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace qwel::board
