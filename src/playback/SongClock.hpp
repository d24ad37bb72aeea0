#pragma once

#include <QString>
#include <chrono>

namespace tambrel::playback {

// A time in the song as a clock shows it, "1:05.3", to the tenth of a second below.
QString clockText(std::chrono::milliseconds time);

// A length, "1:05", to the nearest second.
QString lengthText(std::chrono::milliseconds time);

}  // namespace tambrel::playback
