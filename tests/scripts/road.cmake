# The import road driven step by step through corvane-invoke.
add_test(NAME road_through_invoke
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/families/import/invoke_road.sh" $<TARGET_FILE:corvane-invoke>)
set_tests_properties(road_through_invoke PROPERTIES LABELS families/import)
