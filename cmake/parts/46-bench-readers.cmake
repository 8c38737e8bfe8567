# The source-reader benchmark program that bench/readers/run drives.
add_executable(read_source_bench "${CMAKE_SOURCE_DIR}/bench/readers/read_source_bench.cpp")
target_link_libraries(read_source_bench PRIVATE corvane_core)
set_target_properties(read_source_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
