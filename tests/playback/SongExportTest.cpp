// A saved song exported as WAV files in this process: what the files hold
// against libgme's own render of the NSF the compiler makes, where samples
// are found, and that a cancel or a failure writes nothing.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "playback/SongExport.hpp"
#include "playback/WavExportJob.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/testing/libgme_reference.hpp"
#include "tambrel/testing/nsf_player.hpp"
#include "tambrel/testing/temporary_folder.hpp"
#include "tambrel/testing/wav_file.hpp"

namespace tambrel::playback {
namespace {

using ::tambrel::testing::kPlayPeriodSeconds;
using ::tambrel::testing::libgmeRender;
using ::tambrel::testing::readWav;
using ::tambrel::testing::TemporaryFolder;
using ::tambrel::testing::WavFile;

// Every channel, its sample named by the test, 96 frames, then it ends.
std::string endingSong(const std::string& sample) {
  // The sample name goes on the second line of the song, so a complaint about a missing sample is
  // reported at song.mml:2. At t150 a quarter note is 0.4 s, about 24 frames at 60 a second, and
  // an eighth is 12: eight eighths or four quarters make the 96 frames of every channel. No
  // channel has an L, so nothing loops.
  return "#TITLE Export Test\n@DPCM0 = { \"" + sample +
         "\", 15 }\n"
         "ABCDE t150 l8\n"
         "A o5 c d e f g a b > c\n"
         "B o4 e f g a b > c d e\n"
         "C o3 c4 g4 c4 g4\n"
         "D o0 c8 r8 o1 d+8 r8 o0 a8 r8 o1 d+8 r8\n"
         "E o0 c4 r4 c4 r4\n";
}

// 24 frames before its loop point, then a 96-frame pass.
constexpr const char* kLoopingSong =
    "A t150 l8 r4 L o5 c d e f g a b > c\n"
    "B t150 l8 r4 L o4 e f g a b > c d e\n";
// The r4 before L: a quarter note at t150 lasts 24 frames.
constexpr double kLoopingIntroFrames = 24;
// Eight eighth notes of 12 frames each, the same in both channels. Changing the tempo or the notes
// of kLoopingSong means changing these two numbers as well.
constexpr double kLoopingPassFrames = 96;

// Makes the parent folders first, so a test can write into a folder that does not exist yet, and
// replaces a file already there. The stream is a temporary that closes at the end of its
// statement, so the text is in the file before the compiler opens it.
void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Stream-buffer iterators copy the bytes as they are, white space included. A file that cannot be
// opened gives an empty string, which differs from the text the cancel tests expect.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A raw DMC sample of 17 bytes: a step up and down then a buzz, or a ramp.
enum class Sample { Buzz, Ramp };
// The two samples share their first two bytes and differ from the third on. Buzz is 0xFF twice,
// 0x00 twice, then 0xAA thirteen times; Ramp is 0xFF seventeen times. That difference lets a test
// tell which of two files with the same name went into the song.
void writeDmc(const std::filesystem::path& file, Sample sample) {
  std::string bytes;
  for (int i = 0; i < 17; ++i) {
    const bool buzz = sample == Sample::Buzz;
    bytes += static_cast<char>(!buzz ? 0xFF : i < 2 ? 0xFF : i < 4 ? 0x00 : 0xAA);
  }
  writeText(file, bytes);
}

// A tenth of a second of a decaying 180 Hz tone, mono 16-bit.
void writeToneWav(const std::filesystem::path& file) {
  // When writing, libsndfile takes the rate, channels and format from this struct, and the braces
  // zero the fields not set here.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  // ASSERT needs a function returning void, and it leaves this helper alone: the calling test goes
  // on with the failure recorded.
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  std::vector<short> samples(4410);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / info.samplerate;
    // The peak stays below 8000, well inside 16 bits, so the cast cannot overflow.
    samples[i] = static_cast<short>(8000 * std::exp(-8 * t) * std::sin(2 * M_PI * 180 * t));
  }
  sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing completes the header and flushes the data, so it must come before the song that names
  // this file is compiled.
  sf_close(sound);
}

// Counts the entries directly in the folder, a subfolder as one. A folder that does not exist
// makes the iterator throw, which fails the test.
std::size_t filesIn(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// What the compile command's compiler makes of the song with its samples in sampleFolder.
std::vector<std::uint8_t> referenceNsf(const std::string& mml,
                                       const std::filesystem::path& sampleFolder) {
  // There is one folder to search here, so the caller decides where the sample should have been
  // found. The converter is needed for a song that names a sound file such as tom.wav.
  mml::CompileOptions options;
  options.sourceDirectory = sampleFolder;
  options.soundConverter = mml::dmcSoundConverter();
  const mml::CompileResult result = mml::compileSource(mml, "song.mml", options);
  EXPECT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  return result.nsf;
}

// Counts the file's first samples that differ from libgme's, in the file's steps.
std::size_t samplesUnlikeLibgme(const WavFile& wav, const std::vector<std::uint8_t>& nsf,
                                std::size_t count) {
  // The reference is rendered at the file's own rate and holds 16-bit values. In a 24-bit file one
  // such step is 256, so a reference of 1000 must appear as 256000. The match is exact, with no
  // tolerance, and the count returned shows how far off a failing file is.
  const std::vector<std::int16_t> reference = libgmeRender(nsf, wav.info.samplerate, count);
  const int step = (wav.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 256 : 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < count; ++i) differing += wav.at(i) != reference[i] * step;
  return differing;
}

// The default of two loops matters to AJobOnItsOwnThreadWritesWhatTheSongWrites, which works out
// where the fade begins from two passes.
render::RenderOptions optionsOf(render::SampleRate rate, render::SampleDepth depth,
                                int loopCount = 2) {
  render::RenderOptions options;
  options.sampleRate = rate;
  options.depth = depth;
  options.loopCount = loopCount;
  return options;
}

// googletest makes a new fixture object for each test, so each has its own temporary folder. The
// songs and samples folders inside it do not exist until something is written there.
class SongExportTest : public ::testing::Test {
 protected:
  std::filesystem::path song() const { return folder_ / "songs/song.mml"; }
  std::filesystem::path wav() const { return folder_ / "songs/song.wav"; }
  std::filesystem::path samples() const { return folder_ / "samples"; }

  SongExport compiled(const std::string& mml) {
    // Each call overwrites the same song.mml, so a test that compiles twice replaces the earlier
    // source.
    writeText(song(), mml);
    Result<SongExport> exported = SongExport::compile(song(), samples());
    // ASSERT cannot be used in a function that returns a value. googletest reports the exception
    // as a failure of the test, with the compiler's reason in it. Tests that expect a compile to
    // fail call SongExport::compile themselves instead.
    if (!exported) throw std::runtime_error(exported.error().reason);
    return std::move(exported).value();
  }

  TemporaryFolder folder_{"song-export-test-"};
};

struct SampleCase {
  const char* name;
  const char* sample;      // as the song names it
  bool besideTheSong;      // a sample of that name beside the song
  bool inTheSampleFolder;  // another, different one in the sample folder
  render::SampleRate rate;
  render::SampleDepth depth;
};

// googletest finds this by argument-dependent lookup. Without it the parameter would be printed as
// raw bytes, pointers among them.
void PrintTo(const SampleCase& row, std::ostream* out) { *out << row.name; }

class SongExportSampleTest : public SongExportTest,
                             public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SongExportSampleTest, TheWavIsLibgmesRenderOfTheCompiledSong) {
  const SampleCase& c = GetParam();
  const std::string mml = endingSong(c.sample);
  const bool wavSample = std::string(c.sample).ends_with(".wav");
  if (c.besideTheSong) {
    // writeToneWav does not make folders as writeDmc does, and compiled() makes this one too late
    // for the sample.
    std::filesystem::create_directories(song().parent_path());
    if (wavSample) {
      writeToneWav(song().parent_path() / c.sample);
    } else {
      writeDmc(song().parent_path() / c.sample, Sample::Buzz);
    }
  }
  // With besideTheSong also set, this puts a Ramp in the sample folder under the same name as the
  // Buzz beside the song.
  if (c.inTheSampleFolder) writeDmc(samples() / c.sample, Sample::Ramp);
  const SongExport exported = compiled(mml);
  EXPECT_FALSE(exported.loops(0));

  const render::RenderResult<render::WrittenWavs> written =
      exported.writeWavs(optionsOf(c.rate, c.depth), wav(), render::Stems::None, {});
  ASSERT_TRUE(written) << written.error().reason;
  EXPECT_EQ(written->files, std::vector<std::filesystem::path>{wav()});
  const WavFile file = readWav(wav());
  EXPECT_EQ(file.info.samplerate, static_cast<int>(c.rate));
  // The length is that of the notes alone, since a song that ends gets no fade. The whole file can
  // therefore be compared with libgme below.
  EXPECT_EQ(file.info.frames, std::llround(96 * kPlayPeriodSeconds * static_cast<int>(c.rate)));
  EXPECT_EQ(file.title, "Export Test");
  // When both folders hold the sample, the one beside the song is expected to win. Had the export
  // taken the Ramp, its samples would differ from this reference.
  const std::filesystem::path whereTheSampleIs = c.besideTheSong ? song().parent_path() : samples();
  EXPECT_EQ(samplesUnlikeLibgme(file, referenceNsf(mml, whereTheSampleIs),
                                static_cast<std::size_t>(file.info.frames)),
            0u);
}

// The four rows also cover each pairing of the two rates with the two depths once. The name
// becomes part of the test's name, so it may hold letters, digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Samples, SongExportSampleTest,
    ::testing::Values(SampleCase{"BesideTheSong", "hit.dmc", true, false,
                                 render::SampleRate::Hz44100, render::SampleDepth::Bits16},
                      SampleCase{"InTheSampleFolder", "hit.dmc", false, true,
                                 render::SampleRate::Hz48000, render::SampleDepth::Bits24},
                      SampleCase{"BesideTheSongBeforeTheSampleFolder", "hit.dmc", true, true,
                                 render::SampleRate::Hz44100, render::SampleDepth::Bits24},
                      SampleCase{"ASoundFileConvertedInThisProcess", "tom.wav", true, false,
                                 render::SampleRate::Hz48000, render::SampleDepth::Bits16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongExportTest, ALoopingSongPlaysItsLoopCountThenFades) {
  const SongExport exported = compiled(kLoopingSong);
  EXPECT_TRUE(exported.loops(0));
  for (const int loops : {1, 3}) {
    const auto options = optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16, loops);
    ASSERT_TRUE(exported.writeWavs(options, wav(), render::Stems::None, {}));
    // One loop gives 24 + 96 = 120 frames and three give 24 + 288 = 312, each followed by the
    // fade. Both rounds write the same path, so the second also shows that an existing WAV is
    // replaced.
    const double seconds = (kLoopingIntroFrames + loops * kLoopingPassFrames) * kPlayPeriodSeconds +
                           render::kFadeOutSeconds;
    EXPECT_EQ(readWav(wav()).info.frames, std::llround(seconds * 44100)) << loops << " loops";
  }
}

TEST_F(SongExportTest, StemsLieBesideTheMixAsLongAsIt) {
  // The song names this sample, and without it the compile would fail before any stem was written.
  writeDmc(samples() / "hit.dmc", Sample::Buzz);
  const SongExport exported = compiled(endingSong("hit.dmc"));
  const render::RenderResult<render::WrittenWavs> written =
      exported.writeWavs(optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16), wav(),
                         render::Stems::EachChannel, {});
  ASSERT_TRUE(written) << written.error().reason;
  const std::vector<std::filesystem::path> files = {wav(),
                                                    folder_ / "songs/song-pulse1.wav",
                                                    folder_ / "songs/song-pulse2.wav",
                                                    folder_ / "songs/song-triangle.wav",
                                                    folder_ / "songs/song-noise.wav",
                                                    folder_ / "songs/song-dpcm.wav"};
  // The order counts: the mix first, then the stems in channel order from A to E, named after the
  // mix's file.
  EXPECT_EQ(written->files, files);
  for (const std::filesystem::path& file : files) {
    EXPECT_EQ(readWav(file).info.frames, readWav(wav()).info.frames) << file;
  }
}

TEST_F(SongExportTest, ASongWithAnErrorGivesTheCompilersDiagnosticsNamedByItsFile) {
  writeText(song(), "A c d\nB c x e\n");
  const Result<SongExport> exported = SongExport::compile(song(), samples());
  ASSERT_FALSE(exported);
  // In the second line B is column 1, c is column 3 and x is column 5. The diagnostic carries the
  // file's name without its folder.
  EXPECT_TRUE(exported.error().reason.starts_with("song.mml:2:5: error: unknown command 'x'\n"))
      << exported.error().reason;
}

TEST_F(SongExportTest, ASampleFoundNowhereIsAnError) {
  writeText(song(), endingSong("gone.dmc"));
  const Result<SongExport> exported = SongExport::compile(song(), samples());
  ASSERT_FALSE(exported);
  // The error points at the @DPCM0 line, the second of endingSong, and not at the D channel that
  // plays the sample.
  EXPECT_TRUE(exported.error().reason.starts_with("song.mml:2:")) << exported.error().reason;
  EXPECT_NE(exported.error().reason.find("gone.dmc"), std::string::npos);
}

TEST_F(SongExportTest, ASongThatCannotBeReadSaysWhy) {
  // Nothing has written the song, so even its folder is absent. Unlike a diagnostic, this message
  // gives the full path.
  const Result<SongExport> exported = SongExport::compile(song(), samples());
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().reason,
            "cannot read " + song().string() + ": No such file or directory");
}

TEST_F(SongExportTest, AFileThatCannotBeWrittenSaysWhereAndWhy) {
  const SongExport exported = compiled(kLoopingSong);
  const std::filesystem::path nowhere = folder_ / "no/such/folder/song.wav";
  const render::RenderResult<render::WrittenWavs> written =
      exported.writeWavs(optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16),
                         nowhere, render::Stems::None, {});
  ASSERT_FALSE(written);
  // A failure and a cancel both come back as an error; this flag tells them apart.
  EXPECT_FALSE(written.error().cancelled);
  EXPECT_EQ(written.error().reason,
            "cannot write " + nowhere.string() + ": No such file or directory");
}

TEST_F(SongExportTest, ACancelWritesNothingAndKeepsTheOlderWav) {
  const SongExport exported = compiled(kLoopingSong);
  // The text is no real WAV, so any write to the file shows up when its bytes are compared.
  writeText(wav(), "the older WAV");
  const render::RenderResult<render::WrittenWavs> written = exported.writeWavs(
      optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16), wav(),
      render::Stems::EachChannel, [](double done) {
        // Cancelling past the halfway mark means part of the song has already been rendered when
        // the export stops.
        return done > 0.5 ? render::Progress::Cancel : render::Progress::Continue;
      });
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().cancelled);
  EXPECT_EQ(readText(wav()), "the older WAV");
  // Stems were asked for as well, so a stem or a partial file left behind would raise this count.
  EXPECT_EQ(filesIn(song().parent_path()), 2u) << "the song and the older WAV alone";
}

// An album: a song that ends, one that loops, and one at another tempo on
// two channels, sharing an envelope defined above them.
constexpr const char* kAlbumHead = "#TITLE Night Album\n@v0 = { 15 12 9 6 }\n";
// The third song's channels end apart: at t120 three quarters on A take 90 frames and two halves
// on B take 120. The order must match kAlbumNames, as album() pairs the two by index.
const char* const kAlbumSongs[] = {
    "A t150 l8 @v0 o5 c d e f g a b > c\n",
    "A t150 l8 r4 L o4 e f g a b > c d e\n",
    "A t120 l4 o4 c e g\nB t120 l2 o3 c g\n",
};
const char* const kAlbumNames[] = {"Opening", "Second Wind", "Closing"};

std::string album() {
  std::string text = kAlbumHead;
  for (std::size_t song = 0; song < std::size(kAlbumSongs); ++song) {
    text += std::string("#SONG ") + kAlbumNames[song] + "\n" + kAlbumSongs[song];
  }
  return text;
}

class AlbumSongExportTest : public SongExportTest, public ::testing::WithParamInterface<int> {};

// Each song is libgme's render of its own track of the album's NSF, as long
// as the same song compiled as a file of its own.
TEST_P(AlbumSongExportTest, ASongIsItsOwnTrackAsLongAsItAlone) {
  const int song = GetParam();
  const SongExport albumExport = compiled(album());
  ASSERT_EQ(albumExport.songCount(), 3u);
  EXPECT_EQ(albumExport.name(static_cast<std::size_t>(song)), kAlbumNames[song]);
  auto options = optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16);
  options.track = song;
  ASSERT_TRUE(albumExport.writeWavs(options, wav(), render::Stems::None, {}));
  const WavFile file = readWav(wav());
  EXPECT_EQ(file.title, kAlbumNames[song]);
  EXPECT_EQ(file.album, "Night Album");
  // The tag counts from one, while options.track counts from zero.
  EXPECT_EQ(file.trackNumber, std::to_string(song + 1));

  // Without a #SONG line the head and one song make a file of a single song. This overwrites
  // song.mml, after the album's WAV has been written.
  const SongExport alone = compiled(std::string(kAlbumHead) + kAlbumSongs[song]);
  EXPECT_EQ(alone.songCount(), 1u);
  // Only the second song loops.
  EXPECT_EQ(albumExport.loops(static_cast<std::size_t>(song)), song == 1);
  EXPECT_EQ(alone.loops(0), song == 1);
  const std::filesystem::path aloneWav = folder_ / "alone.wav";
  // The song compiled alone is track 0 of its own file, whatever its place in the album.
  options.track = 0;
  ASSERT_TRUE(alone.writeWavs(options, aloneWav, render::Stems::None, {}));
  EXPECT_EQ(file.info.frames, readWav(aloneWav).info.frames);

  mml::CompileOptions compile;
  // No source folder is set because the album names no samples.
  compile.soundConverter = mml::dmcSoundConverter();
  const std::vector<std::uint8_t> nsf = mml::compileSource(album(), "album.mml", compile).nsf;
  // Up to the fade of a song that loops.
  const std::size_t heard =
      static_cast<std::size_t>(file.info.frames) - (alone.loops(0) ? std::size_t{3 * 44100} : 0);
  // The fade is taken off above as 3 * 44100 = 132300 frames, a figure written out rather than
  // derived from kFadeOutSeconds, so a change of the fade must be made there too.
  const std::vector<std::int16_t> reference = libgmeRender(nsf, 44100, heard, song);
  // samplesUnlikeLibgme passes no song number to libgmeRender, so the comparison is made here. The
  // file is 16-bit and needs no scaling.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < heard; ++i) differing += file.at(i) != reference[i];
  EXPECT_EQ(differing, 0u);
}

// The values index kAlbumSongs and kAlbumNames; another song there needs another value here and a
// new songCount in the test.
INSTANTIATE_TEST_SUITE_P(Songs, AlbumSongExportTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Song" + std::to_string(info.param + 1); });

TEST_F(SongExportTest, TheCursorsLineNamesTheSongItStandsIn) {
  const SongExport albumExport = compiled(album());
  // The head's lines, then each song's #SONG and its channel lines.
  const std::pair<int, std::size_t> lineAndSong[] = {{1, 0}, {3, 0}, {4, 0}, {5, 1},
                                                     {6, 1}, {7, 2}, {9, 2}, {99, 2}};
  for (const auto& [line, song] : lineAndSong) {
    // A #SONG line already belongs to the song it opens. Lines of the head count as the first
    // song, and a line past the end, such as 99, as the last.
    EXPECT_EQ(albumExport.songAtLine(line), song) << "line " << line;
  }
  EXPECT_EQ(compiled(kLoopingSong).songAtLine(2), 0u);
}

TEST_F(SongExportTest, EachSongsFileIsNamedFromItsNameMadeSafe) {
  struct Named {
    std::string name;  // as #SONG gives it
    std::string wav;
  };
  // Numbers have two digits, and characters such as / : ? become underscores. Spaces and dots at
  // the ends are dropped, so "..." leaves the number alone, as an empty name does. In the sixth
  // name the two-byte é would bring 119 bytes to 121, and the cut falls before it, never through
  // it. The Japanese name is kept as it is.
  const Named names[] = {
      {"Opening", "album 01 Opening.wav"},
      {"Intro/Outro: Take 2?", "album 02 Intro_Outro_ Take 2_.wav"},
      {"", "album 03.wav"},
      {" ..Hidden.. ", "album 04 Hidden.wav"},
      {"a\\b*c\"d<e>f|g", "album 05 a_b_c_d_e_f_g.wav"},
      {std::string(119, 'x') + "\xC3\xA9tude", "album 06 " + std::string(119, 'x') + ".wav"},
      {"\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91", "album 07 \xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91.wav"},
      {"...", "album 08.wav"},
      {"Nine", "album 09 Nine.wav"},
      {"Ten", "album 10 Ten.wav"},
  };
  std::string text;
  for (const Named& named : names) text += "#SONG " + named.name + "\nA c\n";
  // The file's own name supplies the "album" in front of each number, so compiled(), which writes
  // song.mml, would not do.
  writeText(folder_ / "songs/album.mml", text);
  const Result<SongExport> albumExport = SongExport::compile(folder_ / "songs/album.mml", {});
  ASSERT_TRUE(albumExport) << albumExport.error().reason;
  ASSERT_EQ(albumExport->songCount(), std::size(names));
  for (std::size_t song = 0; song < std::size(names); ++song) {
    EXPECT_EQ(albumExport->wavName(song), names[song].wav) << names[song].name;
  }
  // A file of one song takes its name with no number added.
  EXPECT_EQ(compiled(kLoopingSong).wavName(0), "song.wav");
}

TEST_F(SongExportTest, AJobOnItsOwnThreadWritesWhatTheSongWrites) {
  WavExportJob job(compiled(kLoopingSong),
                   optionsOf(render::SampleRate::Hz44100, render::SampleDepth::Bits16),
                   {{0, wav()}}, render::Stems::None);
  // wait() comes before the checks below, so they see the job's final state. There is one result
  // for each song and file pair given, here song 0 alone.
  const render::RenderResult<std::vector<render::WrittenWavs>> written = job.wait();
  ASSERT_TRUE(written) << written.error().reason;
  EXPECT_TRUE(job.isFinished());
  EXPECT_EQ(job.fractionDone(), 1.0);
  ASSERT_EQ(written->size(), 1u);
  EXPECT_EQ(written->front().files, std::vector<std::filesystem::path>{wav()});
  // Up to the fade, as a player plays it.
  const double beforeTheFade = (kLoopingIntroFrames + 2 * kLoopingPassFrames) * kPlayPeriodSeconds;
  EXPECT_EQ(samplesUnlikeLibgme(readWav(wav()), referenceNsf(kLoopingSong, samples()),
                                static_cast<std::size_t>(beforeTheFade * 44100)),
            0u);
}

TEST_F(SongExportTest, AJobCancelledFromItsThreadWritesNothing) {
  // Written before the job exists, so whatever the job does to the file comes later. It also makes
  // the songs folder.
  writeText(wav(), "the older WAV");
  // Long enough that the cancel comes while it renders: 99 passes of the loop.
  WavExportJob job(compiled(kLoopingSong),
                   optionsOf(render::SampleRate::Hz48000, render::SampleDepth::Bits24, 99),
                   {{0, wav()}}, render::Stems::EachChannel);
  // The outcome is read from wait(), where a cancel arrives as an error with its flag set.
  job.cancel();
  const render::RenderResult<std::vector<render::WrittenWavs>> written = job.wait();
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().cancelled);
  EXPECT_EQ(readText(wav()), "the older WAV");
  EXPECT_EQ(filesIn(song().parent_path()), 2u);
}

}  // namespace
}  // namespace tambrel::playback
