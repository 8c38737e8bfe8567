# The journal benchmark program that bench/journals/run drives.
add_executable(journal_bench "${CMAKE_SOURCE_DIR}/bench/journals/journal_bench.cpp")
target_link_libraries(journal_bench PRIVATE corvane_core)
set_target_properties(journal_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
