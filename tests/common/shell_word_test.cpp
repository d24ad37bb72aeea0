// Quoted words given to a real /bin/sh come back as exactly one argument
// holding the text unchanged, whatever characters it has.
#include "tambrel/common/shell_word.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tambrel {
namespace {

// What /bin/sh makes of the command line "set -- WORDS": its arguments, each
// followed by a bar, so that an empty one and line feeds inside still show.
std::string argumentsAsTheShellSeesThem(const std::string& words) {
  const std::string command = "set -- " + words + "; for a; do printf '%s|' \"$a\"; done";
  std::FILE* shell = ::popen(command.c_str(), "r");
  if (shell == nullptr) return "no shell";
  std::string output;
  char buffer[256];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
    output.append(buffer, count);
  }
  const int status = ::pclose(shell);
  return status == 0 ? output : "the shell failed: " + output;
}

struct WordCase {
  const char* name;
  std::string text;
};

void PrintTo(const WordCase& row, std::ostream* out) { *out << row.name; }

const WordCase kWordCases[] = {
    {"Empty", ""},
    {"Plain", "song.mml"},
    {"Spaces", "my songs/a b.mml"},
    {"ASingleQuote", "it's"},
    {"OnlyQuotes", "'''"},
    {"QuoteAtEachEnd", "'x'"},
    {"Variables", "$HOME ${PATH} $1 $@"},
    {"CommandSubstitution", "`id` $(id)"},
    {"Backslashes", "a\\b\\\\ \\'"},
    {"DoubleQuotes", "\"quoted\""},
    {"LineFeedsAndTabs", "a\nb\tc\n"},
    {"Globs", "* ? [a-z]"},
    {"Operators", "a; b && c | d > e < f & g"},
    {"Comment", "#not a comment"},
    {"LeadingDash", "-n"},
    {"Tilde", "~root"},
    {"NonAscii", "曲 é \xff"},
};

class ShellWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ShellWordTest, TheShellSeesOneArgumentHoldingTheText) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(argumentsAsTheShellSeesThem(shellWord(text)), text + "|");
}

TEST_P(ShellWordTest, TwoWordsStayTwoArguments) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(argumentsAsTheShellSeesThem(shellWord(text) + " " + shellWord(text)),
            text + "|" + text + "|");
}

INSTANTIATE_TEST_SUITE_P(Texts, ShellWordTest, ::testing::ValuesIn(kWordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellWordForm, IsTheTextInSingleQuotesWithEachQuoteClosedEscapedAndReopened) {
  EXPECT_EQ(shellWord("/it's/a'.mml"), "'/it'\\''s/a'\\''.mml'");
  EXPECT_EQ(shellWord(""), "''");
}

}  // namespace
}  // namespace tambrel
