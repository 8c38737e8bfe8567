# Every include between the folders of src/ points down the layers.
find_program(CORVANE_BASH bash REQUIRED)
add_test(NAME include_layers
         COMMAND "${CORVANE_BASH}" "${CMAKE_SOURCE_DIR}/scripts/check-layers" "${CMAKE_SOURCE_DIR}/src")
set_tests_properties(include_layers PROPERTIES LABELS layers)
