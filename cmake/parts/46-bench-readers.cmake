# Small programs that the benchmarks under bench/ run.
add_executable(corvane-read-source "${CMAKE_SOURCE_DIR}/bench/tools/read_source_main.cpp")
target_link_libraries(corvane-read-source PRIVATE corvane_core)
