# A Debian package of the installed tree: `cpack -G DEB` in a build folder.
set(CPACK_PACKAGE_NAME ringlume)
set(CPACK_PACKAGE_VENDOR "The Ringlume developers")
set(CPACK_PACKAGE_CONTACT "The Ringlume developers <developers@ringlume.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stroboscope discs that check a record turntable's speed")
set(CPACK_PACKAGE_DESCRIPTION
    "Ringlume computes the band counts of stroboscope discs for 16, 33, 45 and 78 rpm, or\n"
    "any speed or band count, on 50 Hz or 60 Hz mains; it shows the disc, prints it at\n"
    "its true size and saves it as a 600-dpi bitmap, PDF or SVG. ringlume-export writes\n"
    "the same discs from the command line. ringlume-measure reads a recorded test-record\n"
    "tone and gives the speed error, drift and wow and flutter (AES6 weighted 2 sigma).\n"
    "ringlume-strobe plays a crystal-timed pulse train to a sound card's output, for an\n"
    "LED strobe lamp driven from it through one transistor.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Dependencies come from the binaries; the image-format and font packages are wanted, not
# needed (TIFF and WebP files, and text where no other sans-serif font is installed).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
