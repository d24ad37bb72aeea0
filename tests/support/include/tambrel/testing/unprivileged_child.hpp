#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace tambrel::testing {

// The user and group that scenarios run as when the tests run as root, so
// that permission bits count as they do for every user.
inline constexpr uid_t kUnprivilegedUser = 65534;

// How the child that runs a scenario is set up beyond its user.
struct ChildSetUp {
  rlim_t fileSizeLimit = RLIM_INFINITY;  // past it writes fail with EFBIG
  mode_t umask = 022;
};

// Runs body in a forked child, as kUnprivilegedUser when the test runs as
// root, and answers the line it returned (a throw becomes a line saying so),
// or a line saying how the child failed; none when it could not become that
// user. The test process keeps its own user and limits.
std::optional<std::string> reportFromUnprivilegedChild(const ChildSetUp& setUp,
                                                       const std::function<std::string()>& body);

}  // namespace tambrel::testing
