#pragma once

#include <cstddef>

// What mmlc and the render module agree on. The call is plain C so that the
// two sides need not share a C++ runtime.
namespace tambrel::render {

inline constexpr const char* kRenderModuleFunction = "tambrel_render_wav";
inline constexpr std::size_t kRenderModuleMessageBytes = 1024;

struct RenderModuleRequest {
  const unsigned char* nsf;
  std::size_t nsfBytes;
  const char* mixFile;
  int sampleRate;     // 44100 or 48000
  int bitsPerSample;  // 16 or 24
  int loopCount;
  int stems;        // 1: each channel beside the mix too
  int lengthGiven;  // 0: libgme's track information
  double intro;
  int introInFrames;  // 1: frames, 0: seconds
  double loop;        // 0 or less: the song ends after the intro
  int loopInFrames;
  int track;              // the NSF's song, from 0
  const char* trackName;  // an album's song's name, or ""
};

struct RenderModuleReport {
  unsigned long long mixBytes;
  double seconds;
  int files;
  char message[kRenderModuleMessageBytes];  // the reason when the call returns 0
};

// Renders and writes the files the request names; 1 when they are written.
using RenderModuleFunction = int (*)(const RenderModuleRequest* request,
                                     RenderModuleReport* report);

}  // namespace tambrel::render
