#include "sound_file_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

namespace tambrel::dmc {

namespace {

// libsndfile's messages read as sentences; ours continue a "FILE: " prefix.
std::string asReason(const char* sentence) {
  std::string reason = sentence;
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

// Owns a file descriptor until it is handed over.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The number after the last "NAME :" in libsndfile's log; none if absent.
std::optional<long> loggedValue(std::string_view log, std::string_view name) {
  const std::size_t at = log.rfind(name);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t colon = log.find(':', at + name.size());
  if (colon == std::string_view::npos) return std::nullopt;
  char* end = nullptr;
  const std::string rest(log.substr(colon + 1, 32));
  const long value = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str()) return std::nullopt;
  return value;
}

// Why libsndfile refused a file. Of one whose header it read but found
// incomplete it says only that an internal structure is; the log of the
// attempt shows what the header gave, so that the missing value can be named.
std::string openFailureReason() {
  char log[8192] = {};
  sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
  const std::string_view text(log);
  const std::size_t summary = text.rfind("-----");
  if (summary != std::string_view::npos) {
    const std::string_view described = text.substr(0, summary);
    if (loggedValue(described, "Sample rate") == 0)
      return "the file has no sample rate (it gives 0)";
    if (loggedValue(described, "Channels") == 0) return "the file has no sound channels";
  }
  return "not a sound file that can be read: " + asReason(sf_strerror(nullptr));
}

}  // namespace

std::unique_ptr<SoundFileReader> SoundFileReader::open(const std::filesystem::path& file,
                                                       std::string& reason) {
  // Opening the descriptor ourselves gives the system's own reason for a missing
  // or unreadable file, which libsndfile would hide behind a generic message.
  Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (descriptor.get() < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    reason = std::strerror(EISDIR);
    return nullptr;
  }
  if (S_ISREG(status.st_mode) && status.st_size == 0) {
    reason = "the file is empty";
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* sound = sf_open_fd(descriptor.get(), SFM_READ, &info, SF_FALSE);
  if (sound == nullptr) {
    reason = openFailureReason();
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(sound);
    reason = "the file has no sound channels";
    return nullptr;
  }
  return std::unique_ptr<SoundFileReader>(new SoundFileReader(descriptor.release(), sound, info));
}

SoundFileReader::SoundFileReader(int descriptor, SNDFILE* file, const SF_INFO& info)
    : descriptor_(descriptor), file_(file), info_(info) {}

SoundFileReader::~SoundFileReader() {
  sf_close(file_);
  ::close(descriptor_);
}

std::size_t SoundFileReader::readMono(std::span<float> out) {
  const auto channels = static_cast<std::size_t>(info_.channels);
  if (channels == 1) {
    return static_cast<std::size_t>(
        sf_readf_float(file_, out.data(), static_cast<sf_count_t>(out.size())));
  }
  if (interleavedFrames_ < out.size()) {
    interleaved_ = std::make_unique<float[]>(out.size() * channels);
    interleavedFrames_ = out.size();
  }
  const auto frames = static_cast<std::size_t>(
      sf_readf_float(file_, interleaved_.get(), static_cast<sf_count_t>(out.size())));
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float* first = interleaved_.get() + frame * channels;
    out[frame] = std::accumulate(first, first + channels, 0.0f) / static_cast<float>(channels);
  }
  return frames;
}

std::string SoundFileReader::readError() const {
  if (sf_error(file_) == SF_ERR_NO_ERROR) return {};
  return "reading failed: " + asReason(sf_strerror(file_));
}

}  // namespace tambrel::dmc
