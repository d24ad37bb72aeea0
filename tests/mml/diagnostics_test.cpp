/*
 * Runs mmlc on each golden snippet and compares its standard error, exit status and whether it
 * wrote an NSF. The cases are gathered from the golden folder when the tests are registered, so a
 * new pair of files becomes a test without a change here. The .err text decides the rest: with ':
 * error: ' in it, status 1 and no NSF are expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mml_fixture.hpp"

namespace tambrel::mml::testing {
namespace {

// Each golden case is NAME.mml, a snippet, and NAME.err, exactly what mmlc
// prints on standard error for it.
std::vector<std::string> goldenCases() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TAMBREL_GOLDEN_DIR)) {
    if (entry.path().extension() == ".mml") names.push_back(entry.path().stem().string());
  }
  // directory_iterator gives no fixed order; sorting keeps the tests' order the same on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenDiagnosticsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenDiagnosticsTest, StandardErrorIsExactlyTheGoldenFile) {
  const std::filesystem::path golden = TAMBREL_GOLDEN_DIR;
  const std::string song = GetParam() + ".mml";
  const std::string expected = readFile(golden / (GetParam() + ".err"));
  TemporaryFolder folder;
  std::filesystem::copy_file(golden / song, folder / song);

  const CommandOutput run = runMmlcIn(folder, song);

  EXPECT_EQ(run.err, expected);
  const bool anyError = expected.find(": error: ") != std::string::npos;
  EXPECT_EQ(run.status, anyError ? 1 : 0);
  EXPECT_EQ(std::filesystem::exists(folder / (GetParam() + ".nsf")), !anyError);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenDiagnosticsTest, ::testing::ValuesIn(goldenCases()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tambrel::mml::testing
