#pragma once

#include <QString>
#include <string_view>

#include "tambrel/common/bundle_layout.hpp"

namespace tambrel::testing {

// A place of the bundle layout as it follows a bundle's path, which has no
// trailing separator: "/Contents/...".
inline QString inBundle(std::string_view place) {
  return QLatin1Char('/') + QString::fromUtf8(place.data(), static_cast<qsizetype>(place.size()));
}

inline const QString kMakensfInBundle = inBundle(bundle::kMakensfScript);
inline const QString kDmcconvScriptInBundle = inBundle(bundle::kDmcconvScript);

}  // namespace tambrel::testing
