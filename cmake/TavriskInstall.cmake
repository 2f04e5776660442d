# Where `cmake --install` (and so the Debian package) puts the program: the
# binary in bin/, the files it reads in share/tavrisk (links to Qt's
# translations and the CJK font, owned by their own packages), the desktop
# entry, icons, AppStream data, the manual page and the Debian documents.
set(TAVRISK_FILES_DIR ${CMAKE_INSTALL_DATADIR}/tavrisk)
install(TARGETS tavrisk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Relative links (Debian's rule within /usr), made at install time when the
# prefix is known: a package is installed under /usr whatever was configured.
function(tavrisk_install_link target name)
  install(CODE "
    set(files \"\${CMAKE_INSTALL_PREFIX}/${TAVRISK_FILES_DIR}\")
    file(RELATIVE_PATH relative \"\${files}\" \"${target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${files}\")
    file(CREATE_LINK \"\${relative}\" \"\$ENV{DESTDIR}\${files}/${name}\" SYMBOLIC)
  ")
endfunction()
if(translation_files)
  tavrisk_install_link(${translation_dir} translations)
endif()
tavrisk_install_link(${TAVRISK_UI_FONT} msyh.ttc)
install(FILES ${TAVRISK_RUNTIME_DIR}/manual.pdf DESTINATION ${TAVRISK_FILES_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/res/tavrisk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME org.tavrisk.Tavrisk.desktop)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.tavrisk.Tavrisk.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/res/hicolor/${size}x${size}/tavrisk.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants the manual page and the changelog compressed, reproducibly.
find_program(GZIP gzip REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/packaging/tavrisk.1.gz)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${man_page} ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/tavrisk.1 > ${man_page}
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/tavrisk.1 ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(tavrisk_packaging_files ALL DEPENDS ${man_page} ${changelog})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog} ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrisk)

# `cmake --build build --target package`: tavrisk_<version>_<arch>.deb, its
# library dependencies computed from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrisk)
set(CPACK_PACKAGE_VERSION 1.8.0.1199)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Tavrisk developers <packages@tavrisk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen recorder for evidence capture")
# The summary is the synopsis line; CPack indents these lines and marks the
# empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Records one screen or all screens of an X11 desktop into MKV, MP4 or FLV
files, or streams them to an RTMP server, with sound and an optional
watermark. Long recordings are split and stalled ones restart themselves.

Every file recording ends with a hash report beside the videos: start and
end time, pauses, duration, size and the SHA-256 digest of every file.
Command-line callers start recordings and stop them from another process.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries the binary links (PipeWire's and Qt's among them) come from
# dpkg-shlibdeps under the names this distribution gives them; what the
# program only loads at run time is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-wqy-microhei, ${TAVRISK_QT_TRANSLATIONS_PACKAGE}, ${TAVRISK_QT_WAYLAND_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse, xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
