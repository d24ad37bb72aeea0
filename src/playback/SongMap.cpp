/*
 * Turns a compiled song into a lookup in both directions between places in its text and playing
 * times. Song frames are the unit inside; milliseconds are converted at the edges with the frame
 * period of the song's region. The constructor sorts the flat event list into one index list per
 * channel, which the search by time uses, while the search by place scans the flat list. Nothing
 * changes after construction, so the indices stay valid as long as the map does.
 */
#include "playback/SongMap.hpp"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/mml/song_length.hpp"

namespace tambrel::playback {

std::optional<SongMap> SongMap::ofSourceFile(const QString& sourcePath, const QString& sampleFolder,
                                             int line) {
  QFile file(sourcePath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  const std::filesystem::path source(QFile::encodeName(sourcePath).toStdString());
  mml::CompileOptions options = compileOptions(source, sampleFolder);
  options.checkOnly = true;  // the map, not the NSF
  // Captures options by reference, so the second call sees the mappedSong set after the first.
  const auto compiled = [&] {
    return mml::compileSource(bytes.toStdString(), source.string(), options);
  };
  mml::CompileResult result = compiled();
  if (result.hasErrors) return std::nullopt;
  // An album's song from its `#SONG` on: it is compiled again, to map it.
  options.mappedSong = mml::songAtLine(result.songStarts, line);
  // The first result already maps song 0, so only a later song costs a second compile.
  if (options.mappedSong > 0) result = compiled();
  if (result.hasErrors) return std::nullopt;
  return ofCompiled(result);
}

SongMap SongMap::ofCompiled(const mml::CompileResult& result) {
  return SongMap(mml::eventMap(result), mml::songLength(result.song),
                 driver::playPeriodMicroseconds(result.song.region) * 1e-6,
                 static_cast<int>(result.mappedSong));
}

mml::CompileOptions SongMap::compileOptions(const std::filesystem::path& sourcePath,
                                            const QString& sampleFolder) {
  mml::CompileOptions options;
  // A bare file name has an empty parent path; "." makes it the current folder.
  options.sourceDirectory = sourcePath.parent_path().empty() ? "." : sourcePath.parent_path();
  if (!sampleFolder.isEmpty()) {
    options.includeDirectories.emplace_back(QFile::encodeName(sampleFolder).toStdString());
  }
  options.soundConverter = mml::dmcSoundConverter();
  return options;
}

// The parameter map is moved from before the body runs, so the loop must read map_. eventAt
// searches these lists by halves, which needs each channel's events to come in order of their
// start.
SongMap::SongMap(mml::EventMap map, render::SongLength length, double framePeriodSeconds, int track)
    : map_(std::move(map)), length_(length), framePeriod_(framePeriodSeconds), track_(track) {
  for (std::size_t index = 0; index < map_.events.size(); ++index) {
    channelEvents_[static_cast<std::size_t>(map_.events[index].channel)].push_back(index);
  }
}

// Rounds down, so a time within a frame belongs to that frame. With a period of 0.02 s, 50 ms is
// 2.5 frames and gives 2; a negative time gives a negative frame, for which eventAt finds nothing.
std::int64_t SongMap::frameOf(std::chrono::milliseconds time) const {
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(time.count()) * 1e-3 / framePeriod_));
}

std::chrono::milliseconds SongMap::timeOf(double frames) const {
  return std::chrono::milliseconds(std::llround(frames * framePeriod_ * 1e3));
}

std::optional<std::chrono::milliseconds> SongMap::timeAt(int line, int column) const {
  // The first place at or after (line, column) in the text, then its earliest time.
  const mml::MappedEvent* found = nullptr;
  const auto place = [](const mml::MappedEvent& event) {
    return std::make_tuple(event.line, event.column);
  };
  for (const mml::MappedEvent& event : map_.events) {
    if (event.file != 0) continue;
    // A place inside an event counts as at it. An event at column 5 with 3 characters covers
    // columns 5 to 7: column 7 finds it (8 > 7), column 8 does not.
    const bool atOrAfter =
        event.line > line || (event.line == line && event.column + event.characters > column);
    if (!atOrAfter) continue;
    if (found == nullptr || place(event) < place(*found) ||
        (place(event) == place(*found) && event.startFrame < found->startFrame)) {
      found = &event;
    }
  }
  if (found == nullptr) return std::nullopt;
  return timeOf(static_cast<double>(found->startFrame));
}

// The pointer leads into map_.events, so it must not outlive the map. Null means silence: before
// the first event, in a gap, or past the end of a channel without a loop.
const mml::MappedEvent* SongMap::eventAt(std::size_t channel, std::int64_t frame) const {
  const std::vector<std::size_t>& events = channelEvents_[channel];
  if (events.empty() || frame < 0) return nullptr;
  const mml::MappedEvent& last = map_.events[events.back()];
  const std::int64_t firstPassEnd = last.startFrame + last.frames;
  if (frame >= firstPassEnd) {
    const std::optional<mml::ChannelLoop>& loop = map_.loops[channel];
    if (!loop) return nullptr;
    // Pass k plays the loop's events again from its start; find the pass
    // that holds the frame, then the frame's offset into the first pass.
    const std::int64_t passFrames = std::max<std::int64_t>(1, firstPassEnd - loop->startFrame);
    // The division is only an estimate; the two loops below correct it until the pass starts at or
    // before the frame and the next one after it. With a loop from 100 and a first pass ending at
    // 300, frame 750 gives (750 - 100) / 200 = 3; if pass 3 starts at 700, the frame becomes 100 +
    // 50 = 150.
    std::int64_t pass = std::max<std::int64_t>(1, (frame - loop->startFrame) / passFrames);
    while (pass > 1 && mml::passStartFrame(*loop, pass) > frame) --pass;
    while (mml::passStartFrame(*loop, pass + 1) <= frame) ++pass;
    frame = loop->startFrame + (frame - mml::passStartFrame(*loop, pass));
  }
  // Finds the first event that starts after the frame; the one before it is the only candidate.
  const auto after = std::upper_bound(
      events.begin(), events.end(), frame,
      [this](std::int64_t at, std::size_t index) { return at < map_.events[index].startFrame; });
  if (after == events.begin()) return nullptr;
  const mml::MappedEvent& event = map_.events[*std::prev(after)];
  return frame < event.startFrame + event.frames ? &event : nullptr;
}

std::vector<SourceSpan> SongMap::notesAt(std::chrono::milliseconds time) const {
  std::vector<SourceSpan> notes;
  const std::int64_t frame = frameOf(time);
  for (std::size_t channel = 0; channel < mml::kChannelCount; ++channel) {
    const mml::MappedEvent* event = eventAt(channel, frame);
    if (event == nullptr || event->rest || event->file != 0) continue;
    const SourceSpan span{event->line, event->column, event->characters};
    // Channels that play the same text at once give one span, not one each.
    if (std::find(notes.begin(), notes.end(), span) == notes.end()) notes.push_back(span);
  }
  return notes;
}

std::chrono::milliseconds SongMap::length() const {
  double frames = length_.intro.count();
  if (length_.loop) frames += length_.loop->count();
  return timeOf(frames);
}

std::optional<std::chrono::milliseconds> SongMap::end() const {
  if (loops()) return std::nullopt;
  return length();
}

}  // namespace tambrel::playback
