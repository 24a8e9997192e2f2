# What `cmake --install` puts where on Linux, and the Debian package CPack makes of it:
# bin/quorvale, the desktop entry, the hicolor icons (made from resources/Quorvale.ico at
# build time), the AppStream metainfo, the manual page and the copyright file.
include(GNUInstallDirs)

set(QUORVALE_APP_ID io.github.quorvale.Quorvale)
set(QUORVALE_ICON_SIZES 16 24 32 48 64 128 256)
set(LINUX_RESOURCES ${CMAKE_SOURCE_DIR}/resources/linux)
set(DESKTOP_DIR ${CMAKE_BINARY_DIR}/desktop)

# ---------------------------------------------------------------- icons
# Qt's own ico reader (in Qt's gui library) reads the icon; no image tools needed.
add_executable(iconexport tools/iconexport/IconExport.cpp)
target_link_libraries(iconexport PRIVATE Qt6::Gui)
set(ICON_FILES)
foreach(size ${QUORVALE_ICON_SIZES})
  list(APPEND ICON_FILES ${DESKTOP_DIR}/icons/${size}x${size}/apps/${QUORVALE_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:iconexport> ${CMAKE_SOURCE_DIR}/resources/Quorvale.ico
          ${DESKTOP_DIR}/icons ${QUORVALE_APP_ID} ${QUORVALE_ICON_SIZES}
  DEPENDS iconexport ${CMAKE_SOURCE_DIR}/resources/Quorvale.ico
  COMMENT "Making the hicolor icons from Quorvale.ico")

# Debian wants the manual page and the changelog compressed, without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${DESKTOP_DIR}/quorvale.1.gz ${DESKTOP_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DESKTOP_DIR}
  COMMAND ${GZIP_PROGRAM} -9nc ${LINUX_RESOURCES}/quorvale.1 > ${DESKTOP_DIR}/quorvale.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${LINUX_RESOURCES}/changelog > ${DESKTOP_DIR}/changelog.gz
  DEPENDS ${LINUX_RESOURCES}/quorvale.1 ${LINUX_RESOURCES}/changelog
  COMMENT "Compressing the manual page and the changelog")

add_custom_target(desktop_files ALL DEPENDS ${ICON_FILES}
  ${DESKTOP_DIR}/quorvale.1.gz ${DESKTOP_DIR}/changelog.gz)

# ---------------------------------------------------------------- install rules
# The build keeps build/Quorvale (the tests and scripts run it); installed, it is the
# lower-case command Linux users expect.
install(PROGRAMS $<TARGET_FILE:Quorvale> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME quorvale)
# install(PROGRAMS) does not strip; `cmake --install --strip` and CPack ask for it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
      --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvale\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${LINUX_RESOURCES}/${QUORVALE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LINUX_RESOURCES}/${QUORVALE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${QUORVALE_ICON_SIZES})
  install(FILES ${DESKTOP_DIR}/icons/${size}x${size}/apps/${QUORVALE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${DESKTOP_DIR}/quorvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LINUX_RESOURCES}/copyright ${DESKTOP_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvale)

# ---------------------------------------------------------------- the Debian package
# `cpack -G DEB` in the build directory (scripts/package.sh build) makes
# quorvale_<version>_<arch>.deb. dpkg-shlibdeps finds the libraries the program links;
# what it loads at run time (Qt's X11 platform plugin, the Japanese fonts) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvale)
set(CPACK_PACKAGE_VENDOR "The Quorvale developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "judge a monitor by eye with full-screen tests")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvale opens a launcher (in Japanese) with three full-screen tests, each\n\
run at a display mode you pick: motion smoothness, the enlargement quality\n\
of a lower resolution and contrast, and brightness expression. On X11 the\n\
display really switches to the chosen mode and comes back afterwards. A\n\
short questionnaire says which display features matter for what the\n\
computer is used for.")
set(CPACK_PACKAGE_CONTACT "The Quorvale developers <maintainers@users.noreply.c-seed-fdfb0f4c.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvale.github.io/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The package's files belong to root, whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)
