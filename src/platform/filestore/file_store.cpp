#include "platform/filestore/file_store.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/filestore/atomic_file.hpp"

namespace qwel {

namespace fs = std::filesystem;

FileStore::FileStore(fs::path path, Warn warn) : path_(std::move(path)), warn_(std::move(warn)) { loadOrSetAside(); }

void FileStore::loadOrSetAside() {
  bool keepAway = false;
  readOrSetAside(
      path_,
      [this](const std::string& text) {
        const nlohmann::json doc = nlohmann::json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("it is not a JSON object");
        // A key whose value is not a number holds no value; the others are kept.
        for (const auto& [key, value] : doc.items())
          if (value.is_number() && std::isfinite(value.get<double>())) values_[key] = value.get<double>();
      },
      warn_, "store file", &keepAway);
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
