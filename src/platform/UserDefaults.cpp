#include "platform/UserDefaults.hpp"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "platform/Paths.hpp"

namespace tambrel::platform {
namespace {

std::unique_ptr<UserDefaults>& standardStore() {
  static std::unique_ptr<UserDefaults> store;
  return store;
}

// Whole numbers come back as the ints they were stored from; anything else
// keeps the kind it has in the file.
QVariant fromJson(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Array: {
      QVariantList list;
      for (const QJsonValue& element : value.toArray()) list.append(fromJson(element));
      return list;
    }
    case QJsonValue::Object: {
      QVariantMap record;
      const QJsonObject object = value.toObject();
      for (auto entry = object.begin(); entry != object.end(); ++entry) {
        record.insert(entry.key(), fromJson(entry.value()));
      }
      return record;
    }
    case QJsonValue::Double: {
      constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
      const qint64 whole = value.toInteger(notWhole);
      if (whole == notWhole) return value.toDouble();
      if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()) {
        return static_cast<int>(whole);
      }
      return whole;
    }
    default:
      return value.toVariant();
  }
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
  std::unique_ptr<UserDefaults>& store = standardStore();
  if (!store) store = std::make_unique<UserDefaults>(settingsFilePath());
  return *store;
}

QString UserDefaults::settingsFilePath() {
  const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base = configHome.isEmpty()
                           ? stringByAppendingPathComponent(NSHomeDirectory(), ".config")
                           : configHome;
  return stringByAppendingPathComponent(stringByAppendingPathComponent(base, "Tambrel"),
                                        "settings.json");
}

void UserDefaults::resetStandardUserDefaultsForTesting() { standardStore().reset(); }

UserDefaults::UserDefaults(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    // Only a file that is not there is an empty store; one that is there but
    // cannot be read is kept like a damaged one.
    damaged_ = QFileInfo(path_).exists();
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    damaged_ = true;
    return;
  }
  values_ = document.object();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
  const auto entry = values_.constFind(key);
  return entry == values_.constEnd() ? QVariant() : fromJson(*entry);
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
  values_.insert(key, QJsonValue::fromVariant(value));
}

Result<void, SettingsWriteFailure> UserDefaults::synchronize() {
  std::error_code folderError;
  std::filesystem::create_directories(QFileInfo(path_).absolutePath().toStdString(), folderError);
  if (folderError)
    return Unexpected(SettingsWriteFailure{path_, QString::fromStdString(folderError.message())});

  // A damaged file that may not be written (one that could not even be read)
  // would stop every write for good, so it goes aside first.
  if (damaged_ && QFileInfo::exists(path_) && !QFileInfo(path_).isWritable()) {
    if (auto kept = keepDamagedFile(); !kept) return kept;
    damaged_ = false;
  }
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly))
    return Unexpected(SettingsWriteFailure{path_, file.errorString()});
  // QSaveFile would still commit a file that a full disk cut short: the write
  // is checked whole before it may replace the old file.
  const QByteArray content = QJsonDocument(values_).toJson(QJsonDocument::Indented);
  if (file.write(content) != content.size() || !file.flush()) {
    const int error = errno;
    file.cancelWriting();
    return Unexpected(SettingsWriteFailure{path_, QString::fromLocal8Bit(std::strerror(error))});
  }
  // The damaged file goes aside only once the new one is complete, so that a
  // failed write leaves it where it was.
  if (damaged_) {
    if (auto kept = keepDamagedFile(); !kept) {
      file.cancelWriting();
      return kept;
    }
  }
  if (!file.commit()) return Unexpected(SettingsWriteFailure{path_, file.errorString()});
  damaged_ = false;
  return {};
}

Result<void, SettingsWriteFailure> UserDefaults::keepDamagedFile() {
  const QString kept = path_ + ".bad";
  // rename replaces an older copy in one step.
  if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(kept).constData()) == 0 ||
      errno == ENOENT) {
    return {};
  }
  return Unexpected(SettingsWriteFailure{kept, QString::fromLocal8Bit(std::strerror(errno))});
}

}  // namespace tambrel::platform
