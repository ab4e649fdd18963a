# Desktop entry, icon, software-centre description, manual pages, shell completion and the
# Debian package.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/mavora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/mavora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/com.pellund.mavora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/man/mavora.1 ${CMAKE_SOURCE_DIR}/man/mavora-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/mavora-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME mavora-cli)

set(CPACK_PACKAGE_NAME "mavora-lite")
set(CPACK_PACKAGE_VENDOR "pellund")
set(CPACK_PACKAGE_CONTACT "Mavora lite developers <mavora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn video files into a DVD-Video disc")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs the engine runs and the fonts the wizard's forms are laid out for, beside the
# libraries found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, dvdauthor, genisoimage, libburn4, fonts-dejavu-core, fonts-dejavu-extra")
# Chinese, Japanese and Korean subtitles and menu names are drawn with the first font, emoji in
# menu names with the second; without them they are warned of.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lsdvd, fonts-wqy-microhei, fonts-symbola")
include(CPack)
