#pragma once

#include <QByteArray>
#include <QString>

#include "tambrel/common/result.hpp"

namespace tambrel::document {

// Replaces the content of the file at path with bytes, so that a failure
// leaves the old content whole: the bytes go to a temporary file beside it,
// which takes the old file's permission bits and is renamed over it once
// complete. A symbolic link is written through to its target. Only where no
// temporary file can be made beside it is the file written in place, and a
// write that fails there puts the old content back.
// Fails with the system's reason.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace tambrel::document
