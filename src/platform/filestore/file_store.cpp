#include "platform/filestore/file_store.hpp"

#include <charconv>
#include <cmath>
#include <utility>
#include <nlohmann/json.hpp>

#include "runtime/decimal_text.hpp"
#include "runtime/json_numbers.hpp"

namespace qwel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWhat = "store file";

std::map<std::string, double, std::less<>> parseValues(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text);
  if (!doc.is_object()) throw std::runtime_error("it is not a JSON object");
  std::map<std::string, double, std::less<>> values;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_number() || !std::isfinite(value.get<double>()))
      throw std::runtime_error("\"" + key + "\" holds " + jsonValueForMessage(value) + ", not a number");
    values[key] = value.get<double>();
  }
  return values;
}

// The most characters one entry can take: the key with every byte escaped
// as \u00XX, its quotes, the colon, the number and a comma.
std::size_t encodedEntryBound(std::string_view key) { return 6 * key.size() + 4 + 32; }

void encodeKey(std::string_view key, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : key) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          const char escaped[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
          out.append(escaped, sizeof escaped);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// One line of compact JSON, keys in order: {"record":12}. Whole numbers (all
// the game saves) are written without a fraction part and without
// allocating; the rest in the shortest form that reads back as the number.
void encodeValues(const std::map<std::string, double, std::less<>>& values, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!first) out += ',';
    first = false;
    encodeKey(key, out);
    out += ':';
    if (std::trunc(value) == value && std::abs(value) < 9e15) {
      char number[32];
      const char* end = std::to_chars(number, number + sizeof number, static_cast<long long>(value)).ptr;
      out.append(number, static_cast<std::size_t>(end - number));
    } else {
      out += shortestDecimal(value);  // never a value the game saves: it may allocate
    }
  }
  out += "}\n";
}

}  // namespace

FileStore::FileStore(fs::path path, Warn warn) : path_(resolveKeptFile(path, kWhat)), warn_(std::move(warn)) {
  lock_ = FileLock(path_);
  if (lock_.heldElsewhere()) {
    // Another running copy owns the file: show its values, write nothing.
    try {
      if (const auto text = readKeptFile(path_, kWhat)) values_ = parseValues(*text);
    } catch (const std::exception&) {
      values_.clear();  // its owner will set it aside
    }
    warn_("another running copy of the game has the " + std::string(kWhat) + " " + path_.string() +
          " open; this run keeps its record in memory only");
    path_.clear();
    return;
  }
  if (lock_.held()) removeStaleTemporaries(path_);
  load();
  if (!path_.empty()) writer_.emplace(path_);
  makeRoom();
}

void FileStore::load() {
  bool keepAway = false;
  readOrSetAside(
      path_, [this](const std::string& text) { values_ = parseValues(text); }, warn_, kWhat, &keepAway);
  if (keepAway) path_.clear();
}

void FileStore::write(std::string_view key, double value) {
  const bool added = values_.find(key) == values_.end();
  MemoryStore::write(key, value);
  if (added) makeRoom();
}

void FileStore::makeRoom() {
  if (!writer_) return;
  std::size_t bound = 3;  // the braces and the line's end
  for (const auto& [key, value] : values_) bound += encodedEntryBound(key);
  encoded_.reserve(bound);
}

FileStore::~FileStore() { release(); }

void FileStore::release() {
  held_ = false;
  if (std::exchange(pending_, false)) flush();
}

void FileStore::flush() {
  if (!writer_) return;
  if (held_) {
    pending_ = true;
    return;
  }
  encoded_.clear();
  encodeValues(values_, encoded_);
  if (const auto error = writer_->write(encoded_))
    warn_("could not save the store file " + path_.string() + ": " + *error);
}

}  // namespace qwel
