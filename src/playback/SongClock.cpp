/*
 * Formats song times as text, with minutes running on past 59 instead of turning into hours.
 */
#include "playback/SongClock.hpp"

namespace tambrel::playback {
namespace {

QString minutesAndSeconds(long long seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString clockText(std::chrono::milliseconds time) {
  // Cuts off: 65390 ms is 653 tenths, "1:05.3".
  const long long tenths = time.count() / 100;
  return minutesAndSeconds(tenths / 10) + QStringLiteral(".%1").arg(tenths % 10);
}

QString lengthText(std::chrono::milliseconds time) {
  // 65499 ms gives "1:05", 65500 gives "1:06".
  return minutesAndSeconds((time.count() + 500) / 1000);
}

}  // namespace tambrel::playback
