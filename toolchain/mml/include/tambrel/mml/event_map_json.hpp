#pragma once

#include <string>

#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml {

// The map as compact JSON, one line, the schema docs/mml.md gives:
// {"version":1,"files":[...],"loops":{"A":null|{"startFrame":n,"start":[num,den],
// "length":[num,den]},...},"eventFields":[...],"events":[[...],...]}
std::string eventMapJson(const EventMap& map);

}  // namespace tambrel::mml
