// The panel's fields, to and from one configuration record.
#include "app/TambrelCtrl.hpp"

namespace tambrel {

ConfigDict TambrelCtrl::prefMakeDictFromValues() {
  // Taken as typed: nothing is trimmed, converted or validated.
  return ConfigDict(prefConfigName.stringValue(), prefFileName.stringValue(),
                    prefPCMdir.stringValue(), prefUseSHFlag.intValue(),
                    prefAbsoluteFlag.intValue());
}

void TambrelCtrl::prefSetValuesToDisp(const ConfigDict& dict) {
  prefConfigName.setStringValue(dict.configName());
  prefFileName.setStringValue(dict.fileName());
  prefPCMdir.setStringValue(dict.pcmDir());
  prefUseSHFlag.setIntValue(dict.useSHFlag());
  prefAbsoluteFlag.setIntValue(dict.absFlag());
}

}  // namespace tambrel
