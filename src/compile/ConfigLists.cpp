/*
 * Numbers the records of several lists in one run for a menu, and turns such a number back into
 * its record. Both directions must walk the lists in the same order, or a tag picks the wrong
 * record.
 */
#include "compile/ConfigLists.hpp"

namespace tambrel {

platform::Menu configMenu(ConfigLists lists) {
  platform::Menu menu;
  int tag = 0;
  for (const ConfigList* list : lists) {
    for (const ConfigDict& record : *list) {
      platform::MenuItem item;
      item.setTitle(record.configName());
      item.setTag(tag++);
      menu.addItem(item);
    }
  }
  return menu;
}

std::optional<ConfigDict> recordAtTag(int tag, ConfigLists lists) {
  if (tag < 0) return std::nullopt;
  auto position = static_cast<std::size_t>(tag);
  for (const ConfigList* list : lists) {
    if (position < list->size()) return (*list)[position];
    // With lists of 3 and 2 records, tag 4 leaves 1 here: the second list's second record.
    position -= list->size();
  }
  return std::nullopt;
}

QVariantList storedConfigs(const ConfigList& list) {
  QVariantList records;
  for (const ConfigDict& record : list) records.append(record.values());
  return records;
}

ConfigList configsFromStored(const QVariantList& stored) {
  ConfigList list;
  for (const QVariant& record : stored) {
    if (record.typeId() == QMetaType::QVariantMap) list.emplace_back(record.toMap());
  }
  return list;
}

}  // namespace tambrel
