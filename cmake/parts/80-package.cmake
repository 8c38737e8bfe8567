# The Debian package of the desktop program (scripts/package): the program,
# its menu entry, its icons in the hicolor theme and its AppStream metadata,
# made by CPack with the run-time dependencies that dpkg-shlibdeps finds.
# Only the "desktop" install component goes into it.
if(NOT TARGET corvane-studio)
  return()
endif()

# Debian sorts "~" before the release itself, as the pre-release tag means.
string(REPLACE "-" "~" CORVANE_DEBIAN_VERSION "${CORVANE_VERSION_TEXT}")
set(CORVANE_APP_ID "com.corvane.studio")
set(CORVANE_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
set(CORVANE_DEB "${CORVANE_PACKAGE_DIR}/corvane-studio_${CORVANE_DEBIAN_VERSION}_amd64.deb")

# The icons are the brand mark on its tile, the same drawing as the page icon
# and the window's own icon; the PNG sizes are rendered from it here rather
# than kept as copies that could drift from it.
find_program(CORVANE_RSVG_CONVERT rsvg-convert)
find_program(CORVANE_GZIP gzip)
if(NOT CORVANE_RSVG_CONVERT OR NOT CORVANE_GZIP)
  message(FATAL_ERROR "the desktop package needs rsvg-convert and gzip: run scripts/setup")
endif()
set(_corvane_icon_svg "${CMAKE_SOURCE_DIR}/ui/public/favicon.svg")
set(_corvane_pkg_out "${CMAKE_BINARY_DIR}/package-files")
set(_corvane_pkg_files "")
foreach(size 32 128 256)
  set(png "${_corvane_pkg_out}/icons/${size}/${CORVANE_APP_ID}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_corvane_pkg_out}/icons/${size}"
    COMMAND "${CORVANE_RSVG_CONVERT}" --width ${size} --height ${size} --format png
            --output "${png}" "${_corvane_icon_svg}"
    DEPENDS "${_corvane_icon_svg}"
    VERBATIM)
  list(APPEND _corvane_pkg_files "${png}")
  install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()

# Debian's changelog of a native package ships compressed, without a time stamp.
set(_corvane_changelog "${_corvane_pkg_out}/changelog.gz")
add_custom_command(
  OUTPUT "${_corvane_changelog}"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/packaging/debian/changelog" "${_corvane_pkg_out}/changelog"
  COMMAND "${CORVANE_GZIP}" -9nf "${_corvane_pkg_out}/changelog"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/debian/changelog"
  VERBATIM)
list(APPEND _corvane_pkg_files "${_corvane_changelog}")
add_custom_target(corvane-package-files ALL DEPENDS ${_corvane_pkg_files})

configure_file("${CMAKE_SOURCE_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml"
               "${_corvane_pkg_out}/${CORVANE_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS corvane-studio RUNTIME DESTINATION bin COMPONENT desktop)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${CORVANE_APP_ID}.desktop"
        DESTINATION share/applications COMPONENT desktop)
install(FILES "${_corvane_icon_svg}" DESTINATION share/icons/hicolor/scalable/apps
        RENAME "${CORVANE_APP_ID}.svg" COMPONENT desktop)
install(FILES "${_corvane_pkg_out}/${CORVANE_APP_ID}.metainfo.xml" DESTINATION share/metainfo COMPONENT desktop)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/debian/copyright" "${_corvane_changelog}"
        DESTINATION share/doc/corvane-studio COMPONENT desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};corvane;desktop;/")
set(CPACK_PACKAGE_DIRECTORY "${CORVANE_PACKAGE_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME corvane-studio)
set(CPACK_PACKAGE_VENDOR "Tessamir")
set(CPACK_PACKAGE_VERSION "${CORVANE_DEBIAN_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A local-first research intelligence workspace")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvane Studio is a desktop workspace for literature reviews. It imports\n"
    "bibliographic exports, de-duplicates them into a reviewable ledger, rates\n"
    "journals against embedded quality lists, screens papers by journal quality\n"
    "with every decision and reason recorded, keeps PRISMA 2020 figures and\n"
    "exports CSV files, figures and a publication pack. Everything runs on the\n"
    "user's machine; nothing needs a network.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CORVANE_DEBIAN_VERSION}")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessamir <studio@corvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
