# The front-end's typed commands (ui/src/api/commands.ts) and the back-end's
# command table name the same commands with the same argument keys: the
# table is listed by a program built from it and compared with the
# front-end's file as its own TypeScript reads it. The self-test shows that
# a renamed, missing or extra key or command is found.
add_executable(corvane-command-table "${CMAKE_CURRENT_SOURCE_DIR}/commands/command_table_listing.cpp")
target_link_libraries(corvane-command-table PRIVATE corvane_core)

if(CORVANE_BUILD_UI)
  unset(CORVANE_NODE CACHE)
  find_program(CORVANE_NODE node PATHS "${CORVANE_NODE_BIN}" NO_DEFAULT_PATH NO_CACHE REQUIRED)
  set(_corvane_drift "${CMAKE_CURRENT_SOURCE_DIR}/commands/command_table_drift.mjs")
  add_test(NAME command_table_drift
           COMMAND "${CORVANE_NODE}" "${_corvane_drift}" $<TARGET_FILE:corvane-command-table>
                   "${CMAKE_SOURCE_DIR}/ui")
  add_test(NAME command_table_drift_self_test
           COMMAND "${CORVANE_NODE}" "${_corvane_drift}" --self-test $<TARGET_FILE:corvane-command-table>
                   "${CMAKE_SOURCE_DIR}/ui")
  # Only a hang guard: reading the front-end's TypeScript takes many times
  # longer on a busy machine.
  set_tests_properties(command_table_drift command_table_drift_self_test PROPERTIES LABELS commands TIMEOUT 600)
endif()
