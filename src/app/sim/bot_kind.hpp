// How a bot plays (see bot.hpp), and the names --bot takes for it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace qwel::sim {

enum class BotKind : std::uint8_t { Lose, Perfect, Human };

inline constexpr std::array<std::pair<BotKind, std::string_view>, 3> kBotNames{
    {{BotKind::Lose, "lose"}, {BotKind::Perfect, "perfect"}, {BotKind::Human, "human"}}};

constexpr std::string_view nameOf(BotKind k) {
  for (const auto& [kind, name] : kBotNames)
    if (kind == k) return name;
  return {};
}

// The bot a name stands for; nothing for any other name.
constexpr std::optional<BotKind> botNamed(std::string_view name) {
  for (const auto& [kind, known] : kBotNames)
    if (known == name) return kind;
  return std::nullopt;
}

}  // namespace qwel::sim
