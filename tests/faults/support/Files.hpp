#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The real files that a scenario sets up and then inspects.
namespace tambrel::faults {

// Writes the file whole with these permission bits, owned by "nobody".
void makeFile(const QString& path, const QByteArray& bytes, mode_t mode);
// Makes a folder with these permission bits, owned by "nobody".
void makeFolder(const QString& path, mode_t mode);
// Changes the permission bits; answers whether the system did.
bool setMode(const QString& path, mode_t mode);
// The permission bits, set-id and sticky bits included; 0 when the file is missing.
mode_t modeOf(const QString& path);
// Every name in the folder, hidden ones included.
QStringList namesIn(const QString& folder);

}  // namespace tambrel::faults
