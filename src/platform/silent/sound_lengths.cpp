#include "platform/silent/sound_lengths.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "runtime/file_bytes.hpp"

namespace qwel {

std::map<std::string, double, std::less<>> soundLengthsIn(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "lengths.json";
  const std::optional<std::string> text = readFileBytes(file.string());
  if (!text) throw std::runtime_error("cannot read the sounds' lengths " + file.string());
  std::map<std::string, double, std::less<>> lengths;
  try {
    const nlohmann::json doc = nlohmann::json::parse(*text);
    if (!doc.is_object()) throw std::runtime_error("not a table of lengths");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (!it->is_number() || it->get<double>() <= 0)
        throw std::runtime_error("the length of '" + it.key() + "' is not a positive number");
      lengths[it.key()] = it->get<double>();
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  return lengths;
}

}  // namespace qwel
