/*
 * Compiles a song file to an NSF image in memory and renders that image to WAV files. compile
 * reads the whole source, runs the compiler on it and keeps the image together with the song's
 * length; writeWavs passes both to the renderer. A failure at any step of compile comes back as an
 * error, so a SongExport always holds a song that compiled.
 */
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

}  // namespace

Result<SongExport> SongExport::compile(const std::filesystem::path& song,
                                       const std::filesystem::path& sampleFolder) {
  const Result<std::string> bytes = readSong(song);
  if (!bytes) return Unexpected(bytes.error());
  mml::CompileOptions options;
  // A bare "song.mml" has an empty parent path, so the current directory stands in.
  options.sourceDirectory = song.parent_path().empty() ? "." : song.parent_path();
  if (!sampleFolder.empty()) options.includeDirectories.push_back(sampleFolder);
  // In this process: the program links the converter that mmlc loads as a module.
  options.soundConverter = mml::dmcSoundConverter();
  const mml::CompileResult result = mml::compileSource(*bytes, song.filename().string(), options);
  if (result.hasErrors) return failed(result.formattedDiagnostics());
  return SongExport(result.nsf, mml::songLength(result.song));
}

render::RenderResult<render::WrittenWavs> SongExport::writeWavs(
    render::RenderOptions options, const std::filesystem::path& mixFile, render::Stems stems,
    const render::ProgressCallback& progress) const {
  // options is a copy, so the caller's own length stays as it was.
  options.length = length_;
  return render::writeWavFiles(nsf_, options, mixFile, stems, progress);
}

}  // namespace tambrel::playback
