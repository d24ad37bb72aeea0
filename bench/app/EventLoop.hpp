#pragma once

namespace tambrel::bench {

// Handles events until none is ready, work that the program put off for
// later included (timers due at once), but without waiting for any.
void processEventsUntilIdle();

}  // namespace tambrel::bench
