# The Debian package that cpack -G DEB makes of a build's install rules,
# under /usr (scripts/package makes it from the release build). The libraries
# the programs and modules link are found by dpkg-shlibdeps; what runs beside
# them is named here: the sound server that Qt Multimedia's audio output
# talks to through libpulse, a font for the editor, and the Wayland platform
# plugin (without it Qt uses X11 through XWayland). Qt's X11 platform
# plugin, its image formats and input methods come with libqt6gui6, which
# the program links. cc65 assembles the driver at build time only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tambrel)
set(CPACK_PACKAGE_VENDOR "Tambrel Team")
set(CPACK_PACKAGE_CONTACT "Tambrel Team <team@tambrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for NES chiptune music in MML, with its own compiler")
set(CPACK_PACKAGE_DESCRIPTION "Tambrel edits one MML (Music Macro Language) source file, compiles it with a
chosen configuration and shows what the compiler wrote; it plays the song
with the notes being played lit up in the editor.

It ships its own toolchain, on the PATH as well: mmlc, an MML-to-NSF
compiler with its own 6502 sound driver that also renders songs to WAV, and
dmcconv, a converter of sound files to DMC samples.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpulse0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
