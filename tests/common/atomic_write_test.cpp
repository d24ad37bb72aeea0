// The atomic write on real files: each scenario runs in a child process as an
// ordinary user (the unprivileged user 65534 when the tests run as root), so
// that permission bits count, and reports what the write left behind.
#include "tambrel/common/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tambrel/testing/temporary_folder.hpp"
#include "tambrel/testing/unprivileged_child.hpp"

namespace tambrel {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kChildUmask = 027;

const std::string kOld = "old\n";
// Larger than any size limit a row sets, and than a stdio buffer.
const std::string kNew(100000, 'n');

void makeFile(const fs::path& file, const std::string& bytes, mode_t mode) {
  std::ofstream(file, std::ios::binary) << bytes;
  ::chmod(file.c_str(), mode);
}

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Everything under the folder, sorted: "name", "name/" for a folder, "name->target" for a link.
std::string entriesOf(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      name += "->" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      name += "/";
    }
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
  return text;
}

// The observed file as "new", "old" or its size, with its permission bits.
std::string stateOf(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return "absent";
  if (S_ISDIR(status.st_mode)) return "a folder";
  const std::string content = contentOf(file);
  const std::string what = content == kNew   ? "new"
                           : content == kOld ? "old"
                                             : std::to_string(content.size()) + " bytes";
  return what + " " + octal(status.st_mode);
}

// Runs body in a forked child as an ordinary user, with the umask 027 and
// writes past fileSizeLimit failing with EFBIG. Answers the child's report,
// or nothing when it could not become an ordinary user.
std::optional<std::string> reportFromChild(const fs::path& folder, rlim_t fileSizeLimit,
                                           const std::function<std::string()>& body) {
  if (::geteuid() == 0 &&
      ::chown(folder.c_str(), testing::kUnprivilegedUser, testing::kUnprivilegedUser) != 0) {
    return std::nullopt;
  }
  return testing::reportFromUnprivilegedChild({fileSizeLimit, kChildUmask}, body);
}

struct WriteCase {
  const char* name;
  // Makes what the folder holds before the write, as the child's user.
  std::function<void(const fs::path& folder)> arrange;
  const char* written;   // the path given to the writer, in the folder
  const char* observed;  // the file whose content and mode are reported
  rlim_t fileSizeLimit;
  // "written" or "failed: REASON"; the observed file's state; the folder's entries.
  const char* outcome;
  const char* state;
  const char* entries;
};

void PrintTo(const WriteCase& row, std::ostream* out) { *out << row.name; }

void nothing(const fs::path&) {}

// A folder that takes no new file: its owner may read and enter it only.
void lockFolder(const fs::path& folder) { ::chmod(folder.c_str(), 0555); }

const WriteCase kWriteCases[] = {
    {"ANewFileTakesTheModeTheUmaskLeaves", nothing, "song.nsf", "song.nsf", RLIM_INFINITY,
     "written", "new 0640", "song.nsf"},
    {"AnOldFileKeepsItsPermissionBits",
     [](const fs::path& folder) { makeFile(folder / "song.nsf", kOld, 0604); }, "song.nsf",
     "song.nsf", RLIM_INFINITY, "written", "new 0604", "song.nsf"},
    {"SetUserIdAndSetGroupIdSurviveTheWrite",
     [](const fs::path& folder) { makeFile(folder / "song.nsf", kOld, 06750); }, "song.nsf",
     "song.nsf", RLIM_INFINITY, "written", "new 6750", "song.nsf"},
    {"ASymbolicLinkIsWrittenThroughToItsTarget",
     [](const fs::path& folder) {
       makeFile(folder / "target.nsf", kOld, 0644);
       fs::create_symlink("target.nsf", folder / "song.nsf");
     },
     "song.nsf", "target.nsf", RLIM_INFINITY, "written", "new 0644",
     "song.nsf->target.nsf target.nsf"},
    {"LinksToLinksInOtherFoldersAreFollowedToTheEnd",
     [](const fs::path& folder) {
       fs::create_directory(folder / "out");
       makeFile(folder / "out/real.nsf", kOld, 0600);
       fs::create_symlink("real.nsf", folder / "out/link.nsf");
       fs::create_symlink("out/link.nsf", folder / "song.nsf");
     },
     "song.nsf", "out/real.nsf", RLIM_INFINITY, "written", "new 0600",
     "out/ out/link.nsf->real.nsf out/real.nsf song.nsf->out/link.nsf"},
    {"ALinkToAMissingFileMakesThatFile",
     [](const fs::path& folder) { fs::create_symlink("gone.nsf", folder / "song.nsf"); },
     "song.nsf", "gone.nsf", RLIM_INFINITY, "written", "new 0640", "gone.nsf song.nsf->gone.nsf"},
    {"AFileTheUserMayNotWriteIsRefused",
     [](const fs::path& folder) { makeFile(folder / "song.nsf", kOld, 0444); }, "song.nsf",
     "song.nsf", RLIM_INFINITY, "failed: Permission denied", "old 0444", "song.nsf"},
    {"AFolderIsRefused", [](const fs::path& folder) { fs::create_directory(folder / "song.nsf"); },
     "song.nsf", "song.nsf", RLIM_INFINITY, "failed: Is a directory", "a folder", "song.nsf/"},
    {"AMissingFolderIsTheSystemsReason", nothing, "none/song.nsf", "none/song.nsf", RLIM_INFINITY,
     "failed: No such file or directory", "absent", ""},
    {"AFolderThatTakesNoNewFileHasTheFileWrittenInPlace",
     [](const fs::path& folder) {
       fs::create_directory(folder / "locked");
       makeFile(folder / "locked/song.nsf", kOld, 0646);
       lockFolder(folder / "locked");
     },
     "locked/song.nsf", "locked/song.nsf", RLIM_INFINITY, "written", "new 0646",
     "locked/ locked/song.nsf"},
    {"AFolderThatTakesNoNewFileRefusesANewOne",
     [](const fs::path& folder) {
       fs::create_directory(folder / "locked");
       lockFolder(folder / "locked");
     },
     "locked/song.nsf", "locked/song.nsf", RLIM_INFINITY, "failed: Permission denied", "absent",
     "locked/"},
    {"AWriteFailingPartWayLeavesTheOldFileAndNoTemporary",
     [](const fs::path& folder) { makeFile(folder / "song.nsf", kOld, 0644); }, "song.nsf",
     "song.nsf", 4096, "failed: File too large", "old 0644", "song.nsf"},
    {"AWriteInPlaceFailingPartWayPutsTheOldContentBack",
     [](const fs::path& folder) {
       fs::create_directory(folder / "locked");
       makeFile(folder / "locked/song.nsf", kOld, 0646);
       lockFolder(folder / "locked");
     },
     "locked/song.nsf", "locked/song.nsf", 4096, "failed: File too large", "old 0646",
     "locked/ locked/song.nsf"},
};

class AtomicWriteTest : public ::testing::TestWithParam<std::tuple<WriteCase, Durability>> {};

TEST_P(AtomicWriteTest, LeavesTheOldContentOrTheNewAndNothingElse) {
  const auto& [row, durability] = GetParam();
  const testing::TemporaryFolder folder("tambrel-atomic-write-");
  const std::optional<std::string> report =
      reportFromChild(folder.path(), row.fileSizeLimit, [&, &row = row, durability = durability] {
        row.arrange(folder.path());
        const Result<void> written = writeFileAtomically(
            (folder / row.written).string(), std::as_bytes(std::span(kNew)), durability);
        return (written ? std::string("written") : "failed: " + written.error().reason) + "; " +
               stateOf(folder / row.observed) + "; " + entriesOf(folder.path());
      });
  if (!report) GTEST_SKIP() << "no unprivileged user to run the scenario as";
  EXPECT_EQ(*report, std::string(row.outcome) + "; " + row.state + "; " + row.entries);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AtomicWriteTest,
                         ::testing::Combine(::testing::ValuesIn(kWriteCases),
                                            ::testing::Values(Durability::Synced,
                                                              Durability::Unsynced)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Durability::Synced ? "_Synced"
                                                                                 : "_Unsynced");
                         });

}  // namespace
}  // namespace tambrel
