/*
 * Names the parts of a render and builds each stem's file name from the mix's.
 */
#include "tambrel/render/stem_files.hpp"

namespace tambrel::render {

std::string_view partName(Part part) {
  switch (part) {
    case Part::Mix:
      return "mix";
    case Part::Pulse1:
      return "pulse1";
    case Part::Pulse2:
      return "pulse2";
    case Part::Triangle:
      return "triangle";
    case Part::Noise:
      return "noise";
    case Part::Dpcm:
      return "dpcm";
  }
  return "";
}

std::filesystem::path partFile(const std::filesystem::path& mixFile, Part part) {
  if (part == Part::Mix) return mixFile;
  std::filesystem::path file = mixFile;
  std::string name = mixFile.stem().string();
  // The last extension moves behind the part name: "my.song.wav" gives "my.song-noise.wav", and a
  // name without one gains none. The directory stays.
  name.append("-").append(partName(part)).append(mixFile.extension().string());
  return file.replace_filename(name);
}

}  // namespace tambrel::render
