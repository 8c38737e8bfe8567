# The list builder's tests run the corvane-lists program too.
if(TARGET test_lists AND TARGET corvane-lists)
  add_dependencies(test_lists corvane-lists)
  target_compile_definitions(test_lists PRIVATE CORVANE_LISTS_TOOL="$<TARGET_FILE:corvane-lists>")
endif()
