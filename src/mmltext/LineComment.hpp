#pragma once

#include <QChar>

namespace tambrel::mmltext {

// What starts a comment that runs to the end of its line in the dialect.
inline constexpr QChar kLineComment = u';';

}  // namespace tambrel::mmltext
