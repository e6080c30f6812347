// The phone platform a run plays as: what the ad client answers to the
// platform query, and which game service the local stand-ins offer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qwel {

enum class PlatformKind : std::uint8_t { Android, Ios };

// The name scripts, replays and command lines use ("android", "ios").
constexpr const char* nameOf(PlatformKind p) { return p == PlatformKind::Ios ? "ios" : "android"; }

// The platform a name stands for; nothing for any other name.
constexpr std::optional<PlatformKind> platformNamed(std::string_view name) {
  if (name == "ios") return PlatformKind::Ios;
  if (name == "android") return PlatformKind::Android;
  return std::nullopt;
}

}  // namespace qwel
