# Where each part of the application bundle sits, relative to the bundle's
# folder and without a leading slash. The rules that put the files there use
# these, and so does the code that looks for them, through the header
# tambrel/common/bundle_layout.hpp that tambrel_common generates from them:
# a file moved here is moved for both.
set(TAMBREL_BUNDLE_PROGRAM Contents/bin/tambrel)
set(TAMBREL_BUNDLE_MMLC Contents/ppmck/bin/mmlc)
set(TAMBREL_BUNDLE_MAKENSF_SCRIPT Contents/ppmck/songs/makensf.sh)
set(TAMBREL_BUNDLE_SOUND_MODULE Contents/ppmck/lib/libtambrel_mml_sound.so)
set(TAMBREL_BUNDLE_DMCCONV Contents/dmcconv/bin/dmcconv)
set(TAMBREL_BUNDLE_DMCCONV_SCRIPT Contents/dmcconv/dmcconv.sh)
