#include "platform/sim/sound_lengths.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qwel::sim {

std::map<std::string, double, std::less<>> soundLengthsIn(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "lengths.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the sounds' lengths " + file.string());
  std::map<std::string, double, std::less<>> lengths;
  try {
    const nlohmann::json doc = nlohmann::json::parse(in);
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

}  // namespace qwel::sim
