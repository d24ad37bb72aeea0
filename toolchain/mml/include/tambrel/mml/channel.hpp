#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tambrel::mml {

// The song's channels, in the order of their letters A to E.
enum class Channel : std::size_t { A, B, C, D, E };
inline constexpr std::size_t kChannelCount = 5;
inline constexpr std::array<Channel, kChannelCount> kAllChannels = {
    Channel::A, Channel::B, Channel::C, Channel::D, Channel::E};

inline char channelLetter(Channel channel) {
  return static_cast<char>('A' + static_cast<int>(channel));
}

// "pulse 1", "triangle"...: what a message calls the channel.
std::string_view channelDescription(Channel channel);

}  // namespace tambrel::mml
