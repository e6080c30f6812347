// Presentation properties of SVG nodes, read the way a renderer reads them: a
// declaration in the `style` attribute wins over the attribute of the same
// name, and inherited properties come from the nearest ancestor setting them.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qwel::bake {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "fill: red; stroke:none" -> {{"fill","red"},{"stroke","none"}}.
Declarations parseStyle(std::string_view style);

// The style attribute without the named properties ("" when nothing is left).
std::string styleWithout(std::string_view style, std::initializer_list<std::string_view> names);

// The node's own value of a property, ignoring ancestors.
std::optional<std::string> ownProperty(pugi::xml_node node, std::string_view name);

// The value in effect at node for an inherited property (fill, font-size...):
// its own value, else the nearest ancestor's. "inherit" defers to the parent.
std::optional<std::string> inheritedProperty(pugi::xml_node node, std::string_view name);

// Every inherited property in effect at node, for handing the context of a
// subtree to a copy of it placed elsewhere. `visibility` is left out: hiding
// is the runtime's business, never baked into the art.
Declarations inheritedProperties(pugi::xml_node node);

// 0xRRGGBB for "#rgb", "#rrggbb", "rgb(r, g, b)" (numbers or percentages) and
// the CSS colour keywords; nothing for anything else ("none", "url(#g)").
std::optional<std::uint32_t> parseColour(std::string_view text);

// A length in user units: a plain number or one with a "px" suffix.
std::optional<double> parseLength(std::string_view text);

}  // namespace qwel::bake
