#include "board/display_name.hpp"

#include <gtest/gtest.h>

namespace qwel::board {
namespace {

TEST(DisplayName, KeepsLettersAndDigitsOfAnyScriptTrimmed) {
  const std::vector<std::pair<std::string, std::string>> kept{
      {"Dottor Male", "Dottor Male"},
      {"  padded\t", "padded"},
      {"a", "a"},
      {"x_y-z.1", "x_y-z.1"},
      {"\xc3\xa9l\xc3\xa8ve", "\xc3\xa9l\xc3\xa8ve"},                            // élève
      {"\xe5\xb1\xb1\xe7\x94\xb0", "\xe5\xb1\xb1\xe7\x94\xb0"},                  // 山田
      {"\xd8\xb3\xd8\xa7\xd9\x85\xd9\x8a", "\xd8\xb3\xd8\xa7\xd9\x85\xd9\x8a"},  // Arabic letters
      {"\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\x82", "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\x82"},  // Devanagari with marks
      {"\xd9\xa3\xd9\xa4", "\xd9\xa3\xd9\xa4"},                                  // Arabic-Indic digits
      {std::string(20, 'q'), std::string(20, 'q')},
  };
  for (const auto& [given, expected] : kept) {
    std::string why;
    const auto name = acceptedName(given, why);
    ASSERT_TRUE(name) << given << ": " << why;
    EXPECT_EQ(*name, expected);
  }
}

TEST(DisplayName, RefusesWhatCannotBeShownPlainly) {
  const std::vector<std::pair<const char*, std::string>> refused{
      {"empty", ""},
      {"only blanks", "   "},
      {"21 characters", std::string(21, 'q')},
      {"a control character", "ab\x07" "c"},
      {"a line break inside", "ab\ncd"},
      {"a right-to-left override", "abc\xe2\x80\xae" "def"},
      {"a left-to-right isolate", "\xe2\x81\xa6" "abc"},
      {"a zero-width joiner", "a\xe2\x80\x8d" "b"},
      {"a zero-width space", "a\xe2\x80\x8b" "b"},
      {"a soft hyphen", "a\xc2\xad" "b"},
      {"an emoji", "hi\xf0\x9f\x98\x80"},
      {"punctuation", "a!b"},
      {"a combining mark first", "\xcc\x81" "abc"},
      {"invalid UTF-8", "ab\xff"},
  };
  for (const auto& [what, given] : refused) {
    std::string why;
    EXPECT_FALSE(acceptedName(given, why)) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

}  // namespace
}  // namespace qwel::board
