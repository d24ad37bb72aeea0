#pragma once

#include <QVariantList>
#include <initializer_list>
#include <optional>

#include "compile/ConfigDict.hpp"
#include "platform/PopUpButton.hpp"

namespace tambrel {

// Configuration lists as a selector shows them, one after the other.
using ConfigLists = std::initializer_list<const ConfigList*>;

// A menu of the records of lists in order: one item a record, titled with its
// name, tagged with its position counted from 0 across all the lists.
platform::Menu configMenu(ConfigLists lists);

// The record that a tag of configMenu(lists) names; none for a negative tag
// or one past the end, which a selector older than the lists may hold.
std::optional<ConfigDict> recordAtTag(int tag, ConfigLists lists);

// The stored form of a list of records, and back. Only records can be
// configurations: anything else in a stored array is passed over.
QVariantList storedConfigs(const ConfigList& list);
ConfigList configsFromStored(const QVariantList& stored);

}  // namespace tambrel
