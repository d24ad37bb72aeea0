#pragma once

#include <QString>

namespace tambrel::document {

// The source file's name when the user has given none: bare for a save with
// no source path, in the home directory for New.
inline const QString defaultFileName = QStringLiteral("newsong.mml");

}  // namespace tambrel::document
