/*
 * Turns a channel into the words that messages use for it.
 */
#include "tambrel/mml/channel.hpp"

namespace tambrel::mml {

std::string_view channelDescription(Channel channel) {
  switch (channel) {
    case Channel::A:
      return "pulse 1";
    case Channel::B:
      return "pulse 2";
    case Channel::C:
      return "triangle";
    case Channel::D:
      return "noise";
    case Channel::E:
      return "dpcm";
  }
  // Reached only when the value is none of the five enumerators.
  return "";
}

}  // namespace tambrel::mml
