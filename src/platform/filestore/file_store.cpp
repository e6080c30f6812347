#include "platform/filestore/file_store.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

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
}

void FileStore::load() {
  bool keepAway = false;
  readOrSetAside(
      path_, [this](const std::string& text) { values_ = parseValues(text); }, warn_, kWhat, &keepAway);
  if (keepAway) path_.clear();
}

void FileStore::flush() {
  if (path_.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  // Whole numbers are written without a fraction part ({"record": 12}).
  for (const auto& [key, value] : values_) {
    if (std::trunc(value) == value && std::abs(value) < 9e15)
      doc[key] = static_cast<long long>(value);
    else
      doc[key] = value;
  }
  if (const auto error = writeFileAtomically(path_, doc.dump() + "\n"))
    warn_("could not save the store file " + path_.string() + ": " + *error);
}

}  // namespace qwel
