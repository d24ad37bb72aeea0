#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tambrel::mml {

// The song's channels, in the order of their letters A to E.
enum class Channel : std::size_t { A, B, C, D, E };
inline constexpr std::size_t kChannelCount = 5;
inline constexpr std::array<Channel, kChannelCount> kAllChannels = {
    Channel::A, Channel::B, Channel::C, Channel::D, Channel::E};

constexpr char channelLetter(Channel channel) {
  return static_cast<char>('A' + static_cast<int>(channel));
}

// The channel that a letter names, if it names one.
constexpr std::optional<Channel> channelOfLetter(char letter) {
  const int index = letter - channelLetter(Channel::A);
  if (index < 0 || index >= static_cast<int>(kChannelCount)) return std::nullopt;
  return static_cast<Channel>(index);
}

// "pulse 1", "triangle"...: what a message calls the channel.
std::string_view channelDescription(Channel channel);

}  // namespace tambrel::mml
