# The figure benchmark's program, which bench/figure/run drives.
add_executable(desktop_path_bench "${CMAKE_SOURCE_DIR}/bench/figure/desktop_path_bench.cpp")
target_link_libraries(desktop_path_bench PRIVATE corvane_core)
set_target_properties(desktop_path_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
