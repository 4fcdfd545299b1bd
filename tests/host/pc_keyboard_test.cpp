// The PC keyboard as today's keyboards drive it: typed text into PC characters (the window's
// and the page's key names into key strings are tested beside each of them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pc_keyboard.hpp"

namespace qolt {
namespace {

TEST(PcKeyboard, TypedTextGivesOnePcCharacterPerCharacter) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_for_text("q"), Keys{"q"});
  EXPECT_EQ(keys_for_text("8 "), (Keys{"8", " "}));
  EXPECT_EQ(keys_for_text("\xc3\xa9"), Keys{"\x82"});          // é
  EXPECT_EQ(keys_for_text("\xc3\x9c"), Keys{"\x9a"});          // Ü
  EXPECT_EQ(keys_for_text("\xc2\xbd"), Keys{"\xab"});          // ½
  EXPECT_EQ(keys_for_text("\xe2\x82\xac"), Keys{});            // € is not a PC character
  EXPECT_EQ(keys_for_text("a\xff" "b"), (Keys{"a", "b"}));     // a stray byte is skipped
  EXPECT_EQ(keys_for_text("a\xc3"), Keys{"a"});                // a character cut short
  EXPECT_EQ(cp437_of(U'\u2588'), 0xDB);
  EXPECT_EQ(cp437_of(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_of(U'\t'), 0);
}


}  // namespace
}  // namespace qolt
