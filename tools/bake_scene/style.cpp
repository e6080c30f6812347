/*
 * Reads CSS-like presentation data from SVG nodes: style declarations, properties with their
 * inheritance, colours and lengths. parseStyle is the base: ownProperty consults it before the
 * plain attribute, inheritedProperty repeats that up the ancestors, and inheritedProperties
 * gathers the results for a fixed list of names. The value parsers work on the strings found this
 * way and return nothing for input they do not understand, leaving the decision to the caller.
 */
#include "style.hpp"

#include "numbers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qwel::bake {

namespace {

// The result is a view into the caller's characters, so it is valid only as long as they are.
std::string_view trim(std::string_view s) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Inherited properties of SVG 1.1 / CSS that affect how art looks.
constexpr std::string_view kInherited[] = {
    "clip-rule", "color", "color-interpolation", "color-interpolation-filters", "color-rendering",
    "direction", "dominant-baseline", "fill", "fill-opacity", "fill-rule", "font", "font-family",
    "font-kerning", "font-size", "font-size-adjust", "font-stretch", "font-style", "font-variant",
    "font-weight", "image-rendering", "letter-spacing", "marker", "marker-end", "marker-mid",
    "marker-start", "paint-order", "shape-rendering", "stroke", "stroke-dasharray",
    "stroke-dashoffset", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity",
    "stroke-width", "text-anchor", "text-rendering", "word-spacing", "writing-mode",
};

struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};
// Values are 0xRRGGBB. Names must be lower case here, because parseColour lowers its input before
// comparing.
constexpr NamedColour kNamed[] = {
    {"black", 0x000000},   {"white", 0xffffff},     {"red", 0xff0000},      {"lime", 0x00ff00},
    {"green", 0x008000},   {"blue", 0x0000ff},      {"yellow", 0xffff00},   {"cyan", 0x00ffff},
    {"aqua", 0x00ffff},    {"magenta", 0xff00ff},   {"fuchsia", 0xff00ff},  {"silver", 0xc0c0c0},
    {"gray", 0x808080},    {"grey", 0x808080},      {"maroon", 0x800000},   {"olive", 0x808000},
    {"purple", 0x800080},  {"teal", 0x008080},      {"navy", 0x000080},     {"orange", 0xffa500},
    {"gold", 0xffd700},    {"pink", 0xffc0cb},      {"brown", 0xa52a2a},    {"darkgray", 0xa9a9a9},
    {"darkgrey", 0xa9a9a9}, {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"darkred", 0x8b0000},   {"darkgreen", 0x006400}, {"darkblue", 0x00008b},
};

// Takes the digits after '#'. Only three or six digits are accepted; any other length is read
// through and then refused, so a value that overflowed v is never returned.
std::optional<std::uint32_t> hexColour(std::string_view hex) {
    std::uint32_t v = 0;
    for (char ch : hex) {
        const int c = std::tolower(static_cast<unsigned char>(ch));
        if (!std::isxdigit(c)) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
    }
    if (hex.size() == 6) return v;
    if (hex.size() == 3) {
        // Short form repeats each digit: "f80" splits into 0xf, 0x8 and 0x0, and multiplying by
        // 0x11 gives 0xff, 0x88 and 0x00, so the result is 0xff8800.
        const std::uint32_t r = (v >> 8) & 0xf, g = (v >> 4) & 0xf, b = v & 0xf;
        return (r * 0x11) << 16 | (g * 0x11) << 8 | b * 0x11;
    }
    return std::nullopt;
}

// Takes the text between the parentheses and needs exactly three channels, each a number or a
// percentage.
std::optional<std::uint32_t> rgbFunction(std::string_view args) {
    std::uint32_t out = 0;
    std::size_t pos = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // Spaces and commas are skipped alike, so "255,128,0" and "255 128 0" give the same
        // colour.
        while (pos < args.size() && (std::isspace(static_cast<unsigned char>(args[pos])) || args[pos] == ','))
            ++pos;
        auto value = scanNumber(args, pos);
        if (!value) return std::nullopt;
        // 100% stands for 255, so one percent is 2.55: 20% becomes 51.
        if (pos < args.size() && args[pos] == '%') {
            *value *= 2.55;
            ++pos;
        }
        // Clamping comes before the conversion to unsigned, so -5 becomes 0 and 300 becomes 255
        // instead of spilling into other channels.
        const auto byte = static_cast<std::uint32_t>(std::lround(std::clamp(*value, 0.0, 255.0)));
        // Each channel pushes the earlier ones up a byte: 255, 128, 0 builds 0xff, then 0xff80,
        // then 0xff8000.
        out = out << 8 | byte;
    }
    // Anything after the third channel, such as a fourth value, makes the colour invalid.
    if (!trim(args.substr(pos)).empty()) return std::nullopt;
    return out;
}

}  // namespace

// Keeps declarations in source order, duplicates included, so that callers can apply the rule that
// the last one wins. Names are lowered and values keep their case.
Declarations parseStyle(std::string_view style) {
    Declarations out;
    while (!style.empty()) {
        const auto end = style.find(';');
        const std::string_view decl = style.substr(0, end);
        // The last declaration may lack a ';', in which case the rest becomes empty and the loop
        // ends.
        style = end == std::string_view::npos ? std::string_view{} : style.substr(end + 1);
        // Only the first colon separates, so a value may contain colons itself. Pieces without a
        // colon or without a name are dropped, but an empty value is kept.
        const auto colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        const auto name = trim(decl.substr(0, colon));
        const auto value = trim(decl.substr(colon + 1));
        if (!name.empty()) out.emplace_back(lower(name), std::string(value));
    }
    return out;
}

// Rebuilds the style from its parsed declarations, so spacing is normalised and malformed pieces
// vanish. The names must be given in lower case to match. An empty result means no declaration
// remained.
std::string styleWithout(std::string_view style, std::initializer_list<std::string_view> names) {
    std::string out;
    for (const auto& [name, value] : parseStyle(style)) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        if (!out.empty()) out += ';';
        out += name + ':' + value;
    }
    return out;
}

// A style declaration beats the attribute of the same name, as in CSS. An attribute that is
// present but empty yields an empty string, not nothing.
std::optional<std::string> ownProperty(pugi::xml_node node, std::string_view name) {
    std::optional<std::string> found;
    for (const auto& [key, value] : parseStyle(node.attribute("style").value()))
        if (key == name) found = value;  // the last declaration wins
    if (found) return found;
    // pugixml wants a null-terminated name, which a string_view does not promise, hence the copy.
    if (auto attr = node.attribute(std::string(name).c_str())) return std::string(trim(attr.value()));
    return std::nullopt;
}

// Starts at the node itself and climbs until a value is found; the type test ends the walk at the
// document node above the root. "inherit" counts as unset, so a node with fill="inherit" inside a
// group with fill="red" yields "red".
std::optional<std::string> inheritedProperty(pugi::xml_node node, std::string_view name) {
    for (; node && node.type() == pugi::node_element; node = node.parent()) {
        auto value = ownProperty(node, name);
        if (value && *value != "inherit") return value;
    }
    return std::nullopt;
}

// Properties set nowhere up the tree are omitted, so the defaults stay with the renderer. The
// result has the form RunDocument::inherit takes.
Declarations inheritedProperties(pugi::xml_node node) {
    Declarations out;
    auto collect = [&](std::string_view name) {
        if (auto value = inheritedProperty(node, name)) out.emplace_back(std::string(name), *value);
    };
    for (auto name : kInherited) collect(name);
    return out;
}

// Accepts hex, rgb() and the names in kNamed, ignoring case and outer spaces. Other text,
// including "none" and url() paints, yields nothing.
std::optional<std::uint32_t> parseColour(std::string_view text) {
    text = trim(text);
    if (text.size() > 1 && text.front() == '#') return hexColour(text.substr(1));
    const std::string name = lower(text);
    // The 5 counts "rgb(" plus the closing parenthesis: "rgb(1,2,3)" has 10 characters, so 5 are
    // taken from position 4, giving "1,2,3".
    if (name.starts_with("rgb(") && name.ends_with(")"))
        return rgbFunction(std::string_view(name).substr(4, name.size() - 5));
    for (const auto& colour : kNamed)
        if (colour.name == name) return colour.rgb;
    return std::nullopt;
}

// "12" and "12px" both give 12. Other units stay in the text and make parseNumber refuse it, so
// "1em" yields nothing.
std::optional<double> parseLength(std::string_view text) {
    text = trim(text);
    if (text.ends_with("px")) text.remove_suffix(2);
    return parseNumber(text);
}

}  // namespace qwel::bake
