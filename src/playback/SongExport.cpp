#include "playback/SongExport.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/mml/song_length.hpp"

namespace tambrel::playback {
namespace {

struct FileCloser {
  // unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Result<std::string> readSong(const std::filesystem::path& song) {
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(song.c_str(), "rb"));
  if (!in) return failed("cannot read " + song.string() + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, count);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells a cut-off read
  // from a complete one.
  if (std::ferror(in.get())) {
    return failed("cannot read " + song.string() + ": " + std::strerror(errno));
  }
  return bytes;
}

// A song's name as a part of a file name: what no folder takes (a path's
// separator, a control character, what other systems' folders refuse) made
// '_', no space or dot at either end, and short enough that the stems' names
// fit within a file name's 255 bytes.
std::string safeInFileName(const std::string& name) {
  constexpr std::size_t kMostBytes = 120;
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool refused = byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    safe += refused ? '_' : c;
  }
  if (safe.size() > kMostBytes) {
    std::size_t cut = kMostBytes;
    // Not inside a character: UTF-8's continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.resize(cut);
  }
  const std::size_t first = safe.find_first_not_of(" .");
  if (first == std::string::npos) return {};
  return safe.substr(first, safe.find_last_not_of(" .") - first + 1);
}

}  // namespace

Result<SongExport> SongExport::compile(const std::filesystem::path& song,
                                       const std::filesystem::path& sampleFolder) {
  const Result<std::string> bytes = readSong(song);
  if (!bytes) return Unexpected(bytes.error());
  mml::CompileOptions options;
  options.sourceDirectory = song.parent_path().empty() ? "." : song.parent_path();
  if (!sampleFolder.empty()) options.includeDirectories.push_back(sampleFolder);
  // In this process: the program links the converter that mmlc loads as a module.
  options.soundConverter = mml::dmcSoundConverter();
  const auto compiled = [&] {
    return mml::compileSource(*bytes, song.filename().string(), options);
  };
  const mml::CompileResult first = compiled();
  if (first.hasErrors) return failed(first.formattedDiagnostics());
  std::vector<Song> songs{{first.tracks.front().name, mml::songLength(first.song)}};
  // Each later song of an album is compiled again for its length, as the
  // result holds one song's; the NSF is the first compile's.
  options.checkOnly = true;
  for (options.mappedSong = 1; options.mappedSong < first.tracks.size(); ++options.mappedSong) {
    const mml::CompileResult later = compiled();
    songs.push_back({later.tracks.at(later.mappedSong).name, mml::songLength(later.song)});
  }
  return SongExport(song.stem().string(), first.nsf, std::move(songs), first.songStarts);
}

std::size_t SongExport::songAtLine(int line) const { return mml::songAtLine(songStarts_, line); }

std::string SongExport::wavName(std::size_t song) const {
  if (songs_.size() == 1) return stem_ + ".wav";
  std::string number = std::to_string(song + 1);
  number.insert(0, std::to_string(songs_.size()).size() - number.size(), '0');
  const std::string name = safeInFileName(songs_.at(song).name);
  return stem_ + " " + number + (name.empty() ? "" : " " + name) + ".wav";
}

render::RenderResult<render::WrittenWavs> SongExport::writeWavs(
    render::RenderOptions options, const std::filesystem::path& mixFile, render::Stems stems,
    const render::ProgressCallback& progress) const {
  const Song& song = songs_.at(static_cast<std::size_t>(options.track));
  options.length = song.length;
  if (songs_.size() > 1) options.trackName = song.name;
  return render::writeWavFiles(nsf_, options, mixFile, stems, progress);
}

}  // namespace tambrel::playback
