#pragma once

#include <sys/resource.h>

#include <QString>
#include <functional>

namespace tambrel::testing {

// How the child that runs a scenario differs from the test process.
struct ChildConditions {
  // Run as the unprivileged user "nobody" when the test runs as root, so that
  // permission bits count as they do for every user of the program.
  bool unprivileged = true;
  // The largest file the child may write; past it writes fail with EFBIG.
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// The user and group that unprivileged children run as.
inline constexpr unsigned kNobody = 65534;

// Runs body in a forked child (a copy of the whole program, interface and
// all) and answers the line it reports, or what went wrong with the child.
QString reportFromChild(const ChildConditions& conditions, const std::function<QString()>& body);

}  // namespace tambrel::testing
