/*
 * Writes an event map as one JSON object on a single line: version, files, loops by channel
 * letter, then the events. An event is a bare array, with the order of its values named once in
 * eventFields, which keeps a long song's map small. File names go through appendString for
 * escaping; the rest is numbers and fixed text.
 */
#include "tambrel/mml/event_map_json.hpp"

#include <algorithm>
#include <string_view>

#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

constexpr int kMapVersion = 1;

// File names come from the command line and may be any bytes: what is not
// UTF-8 is written as U+FFFD, so that the document stays JSON.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // A lead byte can promise more bytes than the text has left. The length is cut to what
    // remains, and the cut piece then fails the UTF-8 check.
    const std::size_t length =
        std::min(utf8CharLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view character = text.substr(i, length);
    i += length;
    const auto first = static_cast<unsigned char>(character[0]);
    if (character == "\"" || character == "\\") {
      out += '\\';
      out += character;
    } else if (first < 0x20) {
      // JSON allows no bare control characters in a string: a line feed, 0x0A, is written with the
      // digits 0 and a after the zeros.
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[first >> 4];
      out += kHex[first & 0xF];
    } else if (first >= 0x80 && !isValidUtf8(character)) {
      out += "\\ufffd";
    } else {
      out += character;
    }
  }
  out += '"';
}

// Kept as numerator and denominator, so that nothing is rounded: 3/2 gives [3,2].
void appendFraction(std::string& out, const driver::FrameTime& time) {
  out += '[' + std::to_string(time.num) + ',' + std::to_string(time.den) + ']';
}

void appendLoop(std::string& out, const std::optional<ChannelLoop>& loop) {
  if (!loop) {
    out += "null";
    return;
  }
  out += "{\"startFrame\":" + std::to_string(loop->startFrame) + ",\"start\":";
  appendFraction(out, loop->start);
  out += ",\"length\":";
  appendFraction(out, loop->length);
  out += '}';
}

// The order here must match eventFields in eventMapJson.
void appendEvent(std::string& out, const MappedEvent& event) {
  out += "[\"";
  out += channelLetter(event.channel);
  out += event.rest ? "\",\"r\"," : "\",\"n\",";
  out += std::to_string(event.file) + ',' + std::to_string(event.line) + ',' +
         std::to_string(event.column) + ',' + std::to_string(event.characters) + ',' +
         std::to_string(event.startFrame) + ',' + std::to_string(event.frames) + ']';
}

}  // namespace

std::string eventMapJson(const EventMap& map) {
  std::string out = "{\"version\":" + std::to_string(kMapVersion) + ",\"files\":[";
  for (std::size_t i = 0; i < map.files.size(); ++i) {
    if (i > 0) out += ',';
    appendString(out, map.files[i]);
  }
  out += "],\"loops\":{";
  for (Channel channel : kAllChannels) {
    if (channel != Channel::A) out += ',';
    out += '"';
    out += channelLetter(channel);
    out += "\":";
    appendLoop(out, map.loops[static_cast<std::size_t>(channel)]);
  }
  out +=
      "},\"eventFields\":[\"channel\",\"kind\",\"file\",\"line\",\"column\",\"characters\","
      "\"startFrame\",\"frames\"],\"events\":[";
  out.reserve(out.size() + map.events.size() * 32);
  for (std::size_t i = 0; i < map.events.size(); ++i) {
    if (i > 0) out += ',';
    appendEvent(out, map.events[i]);
  }
  out += "]}\n";
  return out;
}

}  // namespace tambrel::mml
