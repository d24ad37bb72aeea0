#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "tambrel/common/result.hpp"

namespace tambrel::document {

// A copy of unsaved text kept in the user's state folder, one for each
// source path (and one for text with no path yet), so that a killed program,
// a crash or a power failure loses no more than the last moments of typing.
class RecoveryFile {
 public:
  // The copy for the text going by sourcePath; none for text with no path.
  explicit RecoveryFile(const std::optional<QString>& sourcePath);

  // Keeps text as the copy, replacing the one before atomically.
  Result<void> keep(const QString& text) const;
  // Drops the copy: the text has been saved, or the user let it go.
  void remove() const;

  struct Recovered {
    QString text;
    QDateTime kept;
  };
  // The copy, when there is one that is newer than the source file (or the
  // source file is gone) and differs from it.
  std::optional<Recovered> newerThanSource() const;

  const QString& path() const { return path_; }

 private:
  std::optional<Recovered> read() const;

  std::optional<QString> source_;
  QString path_;
};

}  // namespace tambrel::document
