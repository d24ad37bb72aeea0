// The renderer as a module that mmlc loads only when asked for a WAV file:
// libgme and libsndfile take longer to load than a typical song takes to
// compile.
#include <algorithm>
#include <cstring>
#include <span>

#include "tambrel/render/render_module_interface.hpp"
#include "tambrel/render/renderer.hpp"

namespace {

using namespace tambrel::render;

// Undoes the flattening that the loader's requestOf does, turning plain numbers and C strings back
// into RenderOptions. A null track name becomes an empty one, which namesOf reads as a song
// without a name of its own.
RenderOptions optionsOf(const RenderModuleRequest& request) {
  RenderOptions options;
  options.track = request.track;
  options.trackName = request.trackName != nullptr ? request.trackName : "";
  options.sampleRate = static_cast<SampleRate>(request.sampleRate);
  options.depth = static_cast<SampleDepth>(request.bitsPerSample);
  options.loopCount = request.loopCount;
  // The flag tells an absent length from an intro of 0; without it options.length stays unset and
  // the plan uses libgme's length.
  if (request.lengthGiven != 0) {
    auto time = [](double count, int inFrames) {
      return inFrames != 0 ? SongTime::frames(count) : SongTime::seconds(count);
    };
    options.length = SongLength{time(request.intro, request.introInFrames), std::nullopt};
    // A loop of 0 stands for none, so intro 120 with loop 0 gives a length that has an intro
    // alone.
    if (request.loop > 0) options.length->loop = time(request.loop, request.loopInFrames);
  }
  return options;
}

}  // namespace

extern "C" int tambrel_render_wav(const RenderModuleRequest* request, RenderModuleReport* report) {
  const RenderResult<WrittenWavs> written =
      writeWavFiles(std::span(request->nsf, request->nsfBytes), optionsOf(*request),
                    request->mixFile, request->stems != 0 ? Stems::EachChannel : Stems::None);
  *report = RenderModuleReport{};
  if (!written) {
    const std::string& reason = written.error().reason;
    // One byte is held back for the terminator, so a reason of kRenderModuleMessageBytes bytes or
    // more is cut to fit.
    const std::size_t kept = std::min(reason.size(), kRenderModuleMessageBytes - 1);
    std::memcpy(report->message, reason.data(), kept);
    report->message[kept] = '\0';
    return 0;
  }
  report->mixBytes = written->mixBytes;
  report->seconds = written->seconds;
  report->files = static_cast<int>(written->files.size());
  return 1;
}
