# corvane-lists: builds the five journal lists from the official files, for
# a folder that CORVANE_JOURNAL_DATA can then embed (scripts/build-with-lists).
add_executable(corvane-lists "${CMAKE_SOURCE_DIR}/tools/lists/corvane_lists_main.cpp")
target_link_libraries(corvane-lists PRIVATE corvane_core)
