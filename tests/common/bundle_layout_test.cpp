// The built bundle holds each part where the layout header says, so that the
// code looking for a part and the rule putting it there cannot drift apart.
#include "tambrel/common/bundle_layout.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tambrel {
namespace {

struct BundlePart {
  const char* name;
  std::string_view path;
  bool runs;  // a program or script that the compile job or the user starts
};

void PrintTo(const BundlePart& row, std::ostream* out) { *out << row.name; }

const BundlePart kParts[] = {
    {"Program", bundle::kProgram, true},
    {"Mmlc", bundle::kMmlc, true},
    {"MakensfScript", bundle::kMakensfScript, true},
    {"SoundModule", bundle::kSoundModule, false},
    {"RenderModule", bundle::kRenderModule, false},
    {"Dmcconv", bundle::kDmcconv, true},
    {"DmcconvScript", bundle::kDmcconvScript, true},
};

class BundleLayoutTest : public ::testing::TestWithParam<BundlePart> {};

TEST_P(BundleLayoutTest, ThePartIsInTheBuiltBundleAtItsPath) {
  const BundlePart& part = GetParam();
  EXPECT_TRUE(part.path.starts_with("Contents/")) << part.path;
  const std::filesystem::path file = std::filesystem::path(TAMBREL_BUNDLE_DIR) / part.path;
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  if (part.runs) {
    EXPECT_EQ(::access(file.c_str(), X_OK), 0) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, BundleLayoutTest, ::testing::ValuesIn(kParts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel
