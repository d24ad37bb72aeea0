/*
 * Encodes mono samples as a WAV file in a byte vector, which libsndfile sees as a file through a
 * set of callbacks. Use runs from open through any number of append calls to a single finish,
 * which closes the file and moves the bytes out. libsndfile holds the encoder's address as the
 * callbacks' user data, so the object must stay in one place while the file is open.
 */
#include "wav_encoder.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace tambrel::render {

// libsndfile's virtual file over the encoder's bytes: it writes the header
// last, seeking back to fill in the sizes.
struct MemoryFile {
  static WavEncoder& of(void* data) { return *static_cast<WavEncoder*>(data); }

  static sf_count_t length(void* data) { return static_cast<sf_count_t>(of(data).bytes_.size()); }
  static sf_count_t seek(sf_count_t offset, int whence, void* data) {
    WavEncoder& file = of(data);
    const sf_count_t base = whence == SEEK_CUR   ? file.position_
                            : whence == SEEK_END ? length(data)
                                                 : 0;
    // Positions before the start are clamped to 0, but one past the end is allowed: read then
    // gives 0 bytes, and write fills the gap with zeros.
    file.position_ = std::max<sf_count_t>(0, base + offset);
    return file.position_;
  }
  static sf_count_t read(void* out, sf_count_t count, void* data) {
    WavEncoder& file = of(data);
    const sf_count_t available = std::max<sf_count_t>(0, length(data) - file.position_);
    const sf_count_t taken = std::min(count, available);
    std::memcpy(out, file.bytes_.data() + file.position_, static_cast<std::size_t>(taken));
    file.position_ += taken;
    return taken;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* data) {
    WavEncoder& file = of(data);
    const auto end = static_cast<std::size_t>(file.position_ + count);
    // Grows only when the write passes the end; 4 bytes at position 4 of a 1000-byte file
    // overwrite in place, as header updates need.
    if (end > file.bytes_.size()) file.bytes_.resize(end);
    std::memcpy(file.bytes_.data() + file.position_, in, static_cast<std::size_t>(count));
    file.position_ += count;
    return count;
  }
  static sf_count_t tell(void* data) { return of(data).position_; }
};

namespace {

SF_VIRTUAL_IO memoryFile{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write,
                         MemoryFile::tell};

}  // namespace

Result<std::unique_ptr<WavEncoder>> WavEncoder::open(SampleRate rate, SampleDepth depth,
                                                     const SongNames& names) {
  std::unique_ptr<WavEncoder> encoder(new WavEncoder);
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format =
      SF_FORMAT_WAV | (depth == SampleDepth::Bits24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
  encoder->sound_ = sf_open_virtual(&memoryFile, SFM_WRITE, &info, encoder.get());
  if (encoder->sound_ == nullptr) {
    // There is no handle after a failed open, and a null one asks libsndfile for the error of that
    // open.
    return failed(std::string("libsndfile cannot make the WAV file: ") + sf_strerror(nullptr));
  }
  // Tags are set before any samples so that libsndfile can place them ahead of the audio.
  for (const auto& [kind, text] :
       {std::pair{SF_STR_TITLE, &names.title}, std::pair{SF_STR_ARTIST, &names.artist},
        std::pair{SF_STR_COPYRIGHT, &names.copyright}, std::pair{SF_STR_ALBUM, &names.album},
        std::pair{SF_STR_TRACKNUMBER, &names.trackNumber}}) {
    if (!text->empty()) sf_set_string(encoder->sound_, kind, text->c_str());
  }
  return encoder;
}

WavEncoder::~WavEncoder() {
  // Reached with an open handle only when finish was not called. Closing may still write through
  // the callbacks, which works because bytes_ outlives this body.
  if (sound_ != nullptr) sf_close(sound_);
}

Result<void> WavEncoder::append(std::span<const std::int32_t> samples) {
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_write_int(sound_, samples.data(), count) != count) {
    return failed(std::string("libsndfile cannot write the samples: ") + sf_strerror(sound_));
  }
  return {};
}

Result<std::vector<std::byte>> WavEncoder::finish() {
  const int closed = sf_close(sound_);
  // sf_close releases the handle even when it reports an error, so it is cleared before the check;
  // otherwise the destructor would close it twice.
  sound_ = nullptr;
  if (closed != 0) {
    return failed(std::string("libsndfile cannot finish the WAV file: ") + sf_error_number(closed));
  }
  // The bytes are complete only after the close, which brings the header's sizes up to date.
  return std::move(bytes_);
}

}  // namespace tambrel::render
