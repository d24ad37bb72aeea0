#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mml_fixture.hpp"
#include "tambrel/mml/command_table.hpp"

namespace tambrel::mml::testing {
namespace {

const std::string& referencePage() {
  static const std::string page = readFile(TAMBREL_REFERENCE_PAGE);
  return page;
}

TEST(ReferencePageTest, DescribesEveryCommandOfTheTable) {
  ASSERT_FALSE(referencePage().empty());
  for (const CommandInfo& info : commandTable()) {
    // The backtick stands only in front, so a longer code span that begins with the spelling
    // counts too: "o" is found in "`o n`".
    EXPECT_NE(referencePage().find(std::string("`").append(info.spelling)), std::string::npos)
        << "the page does not show '" << info.spelling << "'";
  }
}

// The page's examples of songs, the ones that show no error and need no
// sample file, compile cleanly, in a folder that holds each example whose
// first line names it as a file ("; drums.mml"), for the ones that include it.
TEST(ReferencePageTest, ExampleSnippetsCompileCleanly) {
  const std::string& page = referencePage();
  const TemporaryFolder folder;
  CompileOptions options;
  options.sourceDirectory = folder.path();
  std::size_t checked = 0;
  for (std::size_t open = page.find("```\n"); open != std::string::npos;) {
    const std::size_t start = open + 4;
    const std::size_t close = page.find("```\n", start);
    ASSERT_NE(close, std::string::npos);
    const std::string snippet = page.substr(start, close - start);
    open = page.find("```\n", close + 4);
    const bool song =
        snippet.find("mmlc") == std::string::npos && snippet.find("error:") == std::string::npos &&
        snippet.find(".nsf:") == std::string::npos && snippet.find("@DPCM") == std::string::npos;
    if (!song) continue;
    if (const std::string first = snippet.substr(0, snippet.find('\n'));
        first.starts_with("; ") && first.ends_with(".mml")) {
      writeFile(folder / first.substr(2), snippet);
    }
    const CompileResult result = compileText(snippet, "song.mml", options);
    EXPECT_TRUE(result.diagnostics.empty()) << snippet << result.formattedDiagnostics();
    ++checked;
  }
  EXPECT_GT(checked, 5u);
}

}  // namespace
}  // namespace tambrel::mml::testing
