#include "compile/ConfigDict.hpp"

namespace tambrel {
namespace {

const QString kName = QStringLiteral("PrefConfigName");
const QString kFileName = QStringLiteral("PrefFileName");
const QString kPCMDir = QStringLiteral("PrefPCMDir");
const QString kUseSH = QStringLiteral("PrefUseSHFlag");
const QString kAbs = QStringLiteral("PrefAbsFlag");

QString stringEntry(const QVariantMap& values, const QString& key) {
  const QVariant value = values.value(key);
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

int flagEntry(const QVariantMap& values, const QString& key) {
  const QVariant value = values.value(key);
  bool isNumber = false;
  const int number = value.toInt(&isNumber);
  return value.typeId() != QMetaType::QString && isNumber ? number : 0;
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

ConfigList builtInConfigs() {
  return {
      ConfigDict(kPpmckcConfigName, QStringLiteral("/Contents/ppmck/songs/makensf.sh"), QString(),
                 kFlagOn, kFlagOff),
      ConfigDict(kDmcconvConfigName, QStringLiteral("/Contents/dmcconv/dmcconv.sh"), QString(),
                 kFlagOn, kFlagOff),
  };
}

}  // namespace tambrel
