# The front-end: ESLint for the direction of its imports, Vitest for the
# page's helpers, Playwright (Debian's chromium) against corvane-bridge for the
# frame. The compiled-in table also joins the shells' C++ tests so
# that the shipped file set is checked.
if(TARGET corvane_ui_assets AND TARGET test_shells)
  target_link_libraries(test_shells PRIVATE corvane_ui_assets)
  target_compile_definitions(test_shells PRIVATE CORVANE_HAVE_COMPILED_ASSETS)
endif()

if(TARGET corvane-bridge)
  unset(CORVANE_NPX CACHE)
  find_program(CORVANE_NPX npx PATHS "${CORVANE_NODE_BIN}" NO_DEFAULT_PATH NO_CACHE REQUIRED)
  add_test(NAME ui_lint
           COMMAND ${CORVANE_WITH_NODE} "${CORVANE_NPM}" run --silent lint
           WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui")
  add_test(NAME ui_vitest
           COMMAND ${CORVANE_WITH_NODE} "${CORVANE_NPX}" --no-install vitest run
           WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui")
  add_test(NAME ui_playwright
           COMMAND ${CORVANE_WITH_NODE}
                   CORVANE_BRIDGE=$<TARGET_FILE:corvane-bridge>
                   CORVANE_PLAYWRIGHT_OUT=${CMAKE_BINARY_DIR}/playwright
                   PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
                   "${CORVANE_NPX}" --no-install playwright test
           WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui")
  # What the page offers and says in a build with the lists made from
  # ../shared/journaldata (its ABDC editions end before 2025).
  if(TARGET corvane-bridge-journaldata)
    add_test(NAME ui_playwright_journaldata
             COMMAND ${CORVANE_WITH_NODE}
                     CORVANE_BRIDGE=$<TARGET_FILE:corvane-bridge-journaldata>
                     CORVANE_BRIDGE_LISTS=journaldata
                     CORVANE_PLAYWRIGHT_OUT=${CMAKE_BINARY_DIR}/playwright-journaldata
                     PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
                     "${CORVANE_NPX}" --no-install playwright test e2e/journal-lists.spec.ts
             WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui")
    set_tests_properties(ui_playwright_journaldata PROPERTIES LABELS ui TIMEOUT 900)
  endif()
  # The time limits only stop a run that hangs: on a busy machine the browser
  # suite takes several times what it takes on a quiet one (nine minutes at a
  # load of twice the cores), and speed is measured by scripts/bench instead.
  set_tests_properties(ui_lint PROPERTIES LABELS ui TIMEOUT 600)
  set_tests_properties(ui_vitest PROPERTIES LABELS ui TIMEOUT 900)
  set_tests_properties(ui_playwright PROPERTIES LABELS ui TIMEOUT 3600)
endif()
