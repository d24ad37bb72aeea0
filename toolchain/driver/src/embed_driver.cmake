# Writes a C++ source that holds the linked driver and the addresses of its
# entry points, so that building an NSF needs no assembler.
# Inputs: BINARY (ld65 output), LABELS (ld65 -Ln file), OUTPUT (the .cpp).
file(READ ${BINARY} bytes HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

file(STRINGS ${LABELS} lines)
foreach(name init play code_start code_end song_header banks_per_song chroma_lo chroma_hi)
  set(address "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^al 00([0-9A-F]+) \\.${name}$")
      set(address ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(address STREQUAL "")
    message(FATAL_ERROR "${LABELS}: the driver exports no label '${name}'")
  endif()
  set(address_${name} "0x${address}")
endforeach()

file(WRITE ${OUTPUT}.tmp "// Generated from the assembled driver by embed_driver.cmake.
#include \"tambrel/driver/driver_image.hpp\"

namespace tambrel::driver {

namespace {
constexpr std::uint8_t kBytes[] = {
    ${bytes}
};
}  // namespace

const DriverImage& driverImage() {
  static const DriverImage image{kBytes, 0x8000, ${address_init}, ${address_play},
                                 ${address_code_start}, ${address_code_end},
                                 ${address_song_header}, ${address_banks_per_song},
                                 ${address_chroma_lo}, ${address_chroma_hi}};
  return image;
}

}  // namespace tambrel::driver
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
