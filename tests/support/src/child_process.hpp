#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tambrel::testing {

// Starts a program (looked up in PATH) with `environment` added to this
// process's, its output to the given descriptors. The child is killed when
// this process dies, so that a crashed test leaves nothing running.
pid_t spawnTiedToParent(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, int outFd, int errFd);

// Asks the child to end, kills it after a few seconds, and reaps it.
void endChild(pid_t pid);

}  // namespace tambrel::testing
