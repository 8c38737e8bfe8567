# The Debian package: made once by CPack, then checked as shipped (contents,
# menu entry, AppStream metadata, lintian) and started from an extracted copy.
if(TARGET corvane-studio AND CORVANE_DEB)
  add_test(NAME package_deb
           COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
  set_tests_properties(package_deb PROPERTIES FIXTURES_SETUP corvane_deb)
  set(_corvane_deb_checks contents desktop_entry metainfo lintian)
  foreach(check IN LISTS _corvane_deb_checks)
    add_test(NAME package_${check}
             COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/package/deb_checks.sh" ${check} "${CORVANE_DEB}"
                     "${CMAKE_SOURCE_DIR}/ui/public/favicon.svg")
  endforeach()
  add_test(NAME package_window_under_xvfb
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/package/installed_window.sh" "${CORVANE_DEB}")
  list(TRANSFORM _corvane_deb_checks PREPEND package_)
  set_tests_properties(${_corvane_deb_checks} package_window_under_xvfb PROPERTIES
                       FIXTURES_REQUIRED corvane_deb LABELS package TIMEOUT 900)
  set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 600)
endif()
