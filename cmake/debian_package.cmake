# The Debian package that `make package` (cpack -G DEB) builds from the install tree:
# kelvora_<version>_amd64.deb. Its Depends come from dpkg-shlibdeps over the two programs; its
# Recommends are what the programs start or load at run time without linking it: GStreamer's
# plugins for MP3, WMA and CD playback, and pavucontrol behind the volume buttons.
set(KELVORA_PACKAGE_MAINTAINER "Kelvora maintainers <maintainers@kelvora.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR "Kelvora")
set(CPACK_PACKAGE_CONTACT "${KELVORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME kelvora)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, pavucontrol")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the project's DESCRIPTION; CPack indents this under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvora holds one waveform in memory and shows its left and right channels
on an oscilloscope-style view. It opens WAV and AIF files, cuts, copies,
pastes, silences, fades and smooths a marked region with one level of undo,
and processes the whole waveform: amplitude, echo, sample-rate and format
conversion, time stretch and a cipher.
.
It has a function generator for sine, square, triangle and noise test
signals, playback with real-time effects, recording and overdubbing,
playlists in .plf files, a sixteen-track mixer, and a batch tool,
kelvora-cli, for the same file commands in scripts.")

# Debian's documentation files: the copyright in Debian's machine-readable form (it names the
# licence and points at Debian's copy of its text, which lintian wants in place of the whole
# text) and the changelog a native package carries. Both go in the plain install too.
string(TIMESTAMP KELVORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_BINARY_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvora)

# Debian compresses manual pages and changelogs in packages; the staged tree is compressed before
# CPack packs it, so a plain install keeps them readable as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress_docs.cmake)

include(CPack)
