// What reaches a terminal of a name from a stick: its control characters as '?', its letters as
// they are.
#include <gtest/gtest.h>

#include <string>

#include "app/Json.h"
#include "cli/Imprimible.h"

namespace {

TEST(ImprimibleTest, ControlCharactersBecomeQuestionMarksAndLettersStay) {
  const struct {
    const char* caso;
    std::string texto, visible;
  } casos[] = {
      {"a colour sequence", "\x1b[31mROJO", "?[31mROJO"},
      {"a window title sequence, ended by BEL", "\x1b]0;hola\x07", "?]0;hola?"},
      {"the one-byte CSI of C1, in UTF-8", "a\xC2\x9B" "2J", "a?2J"},
      {"DEL, a tab, a carriage return", "a\x7F" "b\tc\rd", "a?b?c?d"},
      {"a line break stays", "uno\ndos", "uno\ndos"},
      {"accents, a no-break space and other scripts stay", "Niño\xC2\xA0日本", "Niño\xC2\xA0日本"},
      {"a lone lead byte at the end", "x\xC2", "x\xC2"},
  };
  for (const auto& c : casos) EXPECT_EQ(Imprimible(c.texto), c.visible) << c.caso;
}

// JSON lines too reach terminals: what JSON could carry raw is escaped, and reads back whole.
TEST(ImprimibleTest, JsonEscapesEveryControlCharacter) {
  EXPECT_EQ(JsonTexto(u"\x1b[31m\u009B\u007F\u0085x"), "\"\\u001b[31m\\u009b\\u007f\\u0085x\"");
}

}  // namespace
