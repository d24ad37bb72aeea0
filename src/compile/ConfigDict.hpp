#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

namespace tambrel {

// One compiler configuration: which script compiles the source file and how
// it is started. Replaced whole, never changed in place. Records read from the
// settings store are kept as they came, unknown keys included; a missing
// string reads as "" and a missing flag as 0.
class ConfigDict {
 public:
  ConfigDict() = default;
  explicit ConfigDict(QVariantMap values) : values_(std::move(values)) {}
  ConfigDict(const QString& name, const QString& fileName, const QString& pcmDir, int useSH,
             int absolute);

  QString configName() const;  // "PrefConfigName"
  QString fileName() const;    // "PrefFileName"
  QString pcmDir() const;      // "PrefPCMDir"
  int useSHFlag() const;       // "PrefUseSHFlag"
  int absFlag() const;         // "PrefAbsFlag"

  const QVariantMap& values() const { return values_; }
  bool operator==(const ConfigDict& other) const { return values_ == other.values_; }

 private:
  QVariantMap values_;
};

using ConfigList = std::vector<ConfigDict>;

// The values of a record's two flags as the panel's checkboxes give them;
// any value but kFlagOff reads as on.
inline constexpr int kFlagOff = 0;
inline constexpr int kFlagOn = 1;

// The names of the two built-in configurations.
inline const QString kPpmckcConfigName = QStringLiteral("ppmckc (Internal)");
inline const QString kDmcconvConfigName = QStringLiteral("DMCconv (Internal)");

// The two built-in configurations, in their fixed order: kPpmckcConfigName,
// then kDmcconvConfigName.
ConfigList builtInConfigs();

}  // namespace tambrel
