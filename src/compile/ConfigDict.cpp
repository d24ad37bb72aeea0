/*
 * Keeps a configuration as a map of variants and reads it through getters that tolerate missing or
 * mistyped entries. The built-in records are made through the same keys as the user's.
 */
#include "compile/ConfigDict.hpp"

#include <string_view>

#include "tambrel/common/bundle_layout.hpp"

namespace tambrel {
namespace {

// These keys are also those of stored records: renaming one makes its entry in existing records
// read as empty or 0.
const QString kName = QStringLiteral("PrefConfigName");
const QString kFileName = QStringLiteral("PrefFileName");
const QString kPCMDir = QStringLiteral("PrefPCMDir");
const QString kUseSH = QStringLiteral("PrefUseSHFlag");
const QString kAbs = QStringLiteral("PrefAbsFlag");

QString stringEntry(const QVariantMap& values, const QString& key) {
  const QVariant value = values.value(key);
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A string reads as 0 even when it holds digits, so "1" is off, while a stored true converts to 1.
// A missing key gives an invalid variant, which also ends as 0.
int flagEntry(const QVariantMap& values, const QString& key) {
  const QVariant value = values.value(key);
  bool isNumber = false;
  const int number = value.toInt(&isNumber);
  return value.typeId() != QMetaType::QString && isNumber ? number : 0;
}

// A built-in record's script path: glued to the bundle's path, which has no
// trailing separator, so it starts with one.
QString inBundle(std::string_view path) {
  // For example, "a/b.sh" becomes "/a/b.sh". The size is passed because a string_view need not end
  // in a zero byte.
  return QLatin1Char('/') + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

ConfigDict::ConfigDict(const QString& name, const QString& fileName, const QString& pcmDir,
                       int useSH, int absolute)
    : values_{{kName, name},
              {kFileName, fileName},
              {kPCMDir, pcmDir},
              {kUseSH, useSH},
              {kAbs, absolute}} {}

QString ConfigDict::configName() const { return stringEntry(values_, kName); }
QString ConfigDict::fileName() const { return stringEntry(values_, kFileName); }
QString ConfigDict::pcmDir() const { return stringEntry(values_, kPCMDir); }
int ConfigDict::useSHFlag() const { return flagEntry(values_, kUseSH); }
int ConfigDict::absFlag() const { return flagEntry(values_, kAbs); }

// The absolute flag is off so that scriptPath puts the bundle's path in front.
ConfigList builtInConfigs() {
  return {
      ConfigDict(kPpmckcConfigName, inBundle(bundle::kMakensfScript), QString(), kFlagOn, kFlagOff),
      ConfigDict(kDmcconvConfigName, inBundle(bundle::kDmcconvScript), QString(), kFlagOn,
                 kFlagOff),
  };
}

}  // namespace tambrel
