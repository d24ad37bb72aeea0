#pragma once

#include <QString>

// The keys under which a run leaves its settings for the next one.
namespace tambrel::settings_keys {

// The source path, a string.
inline const QString mainFilename = QStringLiteral("mainFilename");
// The reload checkbox, an integer number: 1 set, 0 clear.
inline const QString reloadFlag = QStringLiteral("reloadFlag");
// The user configurations in list order, an array of records.
inline const QString prefConfigs = QStringLiteral("prefConfigs");

}  // namespace tambrel::settings_keys
