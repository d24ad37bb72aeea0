#pragma once

#include <QString>

#include "compile/ConfigDict.hpp"

namespace tambrel {

// The script that a record runs: its own path when it is absolute, otherwise
// that path glued straight onto the bundle's path, with no separator added.
QString scriptPath(const ConfigDict& record, const QString& bundlePath);

// The text that /bin/sh runs: the script on the source path, each path one
// quoted word, through a second "sh" when the record asks for it.
QString commandText(const ConfigDict& record, const QString& script, const QString& sourcePath);

}  // namespace tambrel
