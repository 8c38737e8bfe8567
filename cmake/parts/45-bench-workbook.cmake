# The workbook benchmark program that bench/workbook/run drives.
add_executable(workbook_bench "${CMAKE_SOURCE_DIR}/bench/workbook/workbook_bench.cpp")
target_link_libraries(workbook_bench PRIVATE corvane_core)
set_target_properties(workbook_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
