/*
 * Turns SVG number text into doubles without depending on the locale. scanNumber copies the
 * characters of one number into a buffer that from_chars accepts, and moves the caller's position
 * only on success, so a caller can step through a list. parseNumber trims the text, runs
 * scanNumber once and insists that nothing is left over.
 */
#include "numbers.hpp"

#include <cctype>
#include <charconv>
#include <string>

namespace qwel::bake {

namespace {
bool digit(std::string_view t, std::size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); }
}  // namespace

std::optional<double> scanNumber(std::string_view text, std::size_t& pos) {
    std::size_t i = pos;
    std::string digits;  // from_chars rejects a leading '+', so rebuild the number without it
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') digits += '-';
        ++i;
    }
    const std::size_t mantissa = i;
    while (digit(text, i)) digits += text[i++];
    // A dot counts only with a digit after it: "1." scans as 1 and leaves the dot unread.
    if (i < text.size() && text[i] == '.' && digit(text, i + 1)) {
        digits += text[i++];
        while (digit(text, i)) digits += text[i++];
    }
    if (i == mantissa) return std::nullopt;
    // The exponent is read ahead with j and kept only if it has a digit, so "2em" yields 2 and
    // stops before "em".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        if (digit(text, j)) {
            while (digit(text, j)) exponent += text[j++];
            digits += exponent;
            i = j;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value out of double's range, such as "1e999", also yields nothing, with pos unchanged.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    pos = i;
    return value;
}

std::optional<double> parseNumber(std::string_view text) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    std::size_t pos = 0;
    auto value = scanNumber(text, pos);
    // Trailing characters make the whole text invalid: "12 5" is rejected, not read as 12.
    if (!value || pos != text.size()) return std::nullopt;
    return value;
}

}  // namespace qwel::bake
