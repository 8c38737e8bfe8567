# The list builder's tests run the corvane-lists program too.
if(TARGET test_lists AND TARGET corvane-lists)
  add_dependencies(test_lists corvane-lists)
  target_compile_definitions(test_lists PRIVATE CORVANE_LISTS_TOOL="$<TARGET_FILE:corvane-lists>")
endif()

# A second corvane-invoke that embeds the lists corvane-lists makes from
# ../shared/journaldata, so that the screening suite can compare what runs
# of the two builds record. The official files are read in place and the
# lists go to the build folder only.
if(TARGET corvane-lists AND TARGET test_families_screening AND IS_DIRECTORY "${CORVANE_JOURNALDATA_DIR}")
  set(_jd_lists "${CMAKE_BINARY_DIR}/journaldata-lists")
  file(GLOB_RECURSE _jd_sources CONFIGURE_DEPENDS "${CORVANE_JOURNALDATA_DIR}/*")
  set(_jd_outputs "")
  foreach(file ft50.json scopus_sources.json abs_ajg_2024.json abdc.json title_issn_map.json MANIFEST.md)
    list(APPEND _jd_outputs "${_jd_lists}/${file}")
  endforeach()
  # corvane-lists leaves unchanged files untouched; the stamp tells ninja
  # that the lists are up to date.
  add_custom_command(
    OUTPUT "${_jd_lists}/made.stamp"
    BYPRODUCTS ${_jd_outputs}
    COMMAND corvane-lists --from "${CORVANE_JOURNALDATA_DIR}" --out "${_jd_lists}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${_jd_lists}/made.stamp"
    DEPENDS corvane-lists ${_jd_sources}
    COMMENT "Making the journal lists of ${CORVANE_JOURNALDATA_DIR}"
    VERBATIM)
  add_executable(corvane-invoke-journaldata "${CMAKE_SOURCE_DIR}/src/shells/invoke/invoke_main.cpp")
  # The lists here come first on the link line, so the default lists that
  # corvane_core's archive also holds are never linked in.
  corvane_embed_journal_data(corvane-invoke-journaldata "${_jd_lists}" journaldata MADE_BY "${_jd_lists}/made.stamp")
  target_link_libraries(corvane-invoke-journaldata PRIVATE corvane_core)
  add_dependencies(test_families_screening corvane-invoke-journaldata)
  target_compile_definitions(test_families_screening PRIVATE
    CORVANE_INVOKE_JOURNALDATA="$<TARGET_FILE:corvane-invoke-journaldata>"
    CORVANE_JOURNALDATA_LISTS="${_jd_lists}")
endif()

# The same lists in a corvane-bridge, for the browser suite that checks what
# the page offers and says with them (ui.cmake runs it).
if(TARGET corvane-invoke-journaldata AND TARGET corvane-bridge)
  add_executable(corvane-bridge-journaldata "${CMAKE_SOURCE_DIR}/src/shells/bridge/bridge_main.cpp")
  corvane_embed_journal_data(corvane-bridge-journaldata "${_jd_lists}" journaldata-bridge MADE_BY "${_jd_lists}/made.stamp")
  target_link_libraries(corvane-bridge-journaldata PRIVATE corvane_ui_assets corvane_core PkgConfig::HTTPLIB
                        Threads::Threads)
endif()
