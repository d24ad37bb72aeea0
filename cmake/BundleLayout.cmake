# Where each part of the application bundle sits, relative to the bundle's
# folder and without a leading slash. The rules that put the files there use
# these, and so does the code that looks for them, through the header
# tambrel/common/bundle_layout.hpp that tambrel_common generates from them:
# a file moved here is moved for both. The scripts run in a bare shell and
# find their programs from their own place: makensf.sh at ../bin/mmlc and
# dmcconv.sh at bin/dmcconv; the makensf and dmcconv script tests run them
# from a copy of the bundle, so a move that breaks this fails there.
set(TAMBREL_BUNDLE_PROGRAM Contents/bin/tambrel)
set(TAMBREL_BUNDLE_MMLC Contents/ppmck/bin/mmlc)
set(TAMBREL_BUNDLE_MAKENSF_SCRIPT Contents/ppmck/songs/makensf.sh)
set(TAMBREL_BUNDLE_SOUND_MODULE Contents/ppmck/lib/libtambrel_mml_sound.so)
set(TAMBREL_BUNDLE_RENDER_MODULE Contents/ppmck/lib/libtambrel_render.so)
set(TAMBREL_BUNDLE_DMCCONV Contents/dmcconv/bin/dmcconv)
set(TAMBREL_BUNDLE_DMCCONV_SCRIPT Contents/dmcconv/dmcconv.sh)
set(TAMBREL_BUNDLE_MML_REFERENCE Contents/doc/mml.md)
set(TAMBREL_BUNDLE_EXAMPLES Contents/examples)
