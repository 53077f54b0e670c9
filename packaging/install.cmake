# What `cmake --install` puts in place, and the Debian package CPack builds
# from it: the program, its manual page, its desktop entry, its icons, its
# AppStream metadata, the names of the extensions the shared MIME database does
# not know, and the copyright file, changelog and lintian overrides.
include(GNUInstallDirs)

set(PINPLY_APP_ID "io.github.pinply.pinply") # the AppStream id

install(TARGETS pinply RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pinply.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PINPLY_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pinply-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME pinply.xml)
# Manual pages and changelogs are kept compressed; -n leaves the time out of
# the header, so that the same sources make the same package.
set(PINPLY_GZIPPED)
foreach(doc pinply.1 changelog)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
        COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/packaging/${doc}' > '${CMAKE_BINARY_DIR}/${doc}.gz'"
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${doc} VERBATIM)
    list(APPEND PINPLY_GZIPPED ${CMAKE_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(pinply_docs ALL DEPENDS ${PINPLY_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/pinply.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pinply)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pinply)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/pinply.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinply)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ぴのりちゃんPlayer maintainers <maintainers@users.noreply.c-seed-6d481c4b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media player that lives on the desktop as a character")
# Lines of at most 80 columns, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A small media player shaped like a character: it plays MIDI, WAV, AU, AIFF,"
    "MP3 and other MPEG audio, MPEG-1 video, AVI and Windows Media files one"
    "after another, once or in a loop, with video shown below the character."
    "Files and folders come from the command line, from a drop onto the"
    "character or from its menu; folders are searched with all their subfolders."
    "The character is dragged with the right mouse button, and a right click"
    "opens its menu. On a session bus it is an MPRIS 2 player.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links come from dpkg-shlibdeps; what it only loads at run
# time is named here: the GStreamer plugins of the 22 kinds of file (ASF in
# -ugly, MIDI and AIFF in -bad, Windows Media and MPEG video in -libav), the
# video sink, the two sound outputs, the General MIDI sound font and the
# Japanese font of the status line.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-x, \
gstreamer1.0-alsa, gstreamer1.0-pulseaudio, timgm6mb-soundfont | sf2-soundfont-gm, \
fonts-ipafont-gothic")
include(CPack)
