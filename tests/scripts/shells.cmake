# The desktop program itself: refusing to start without a display, a real
# window under Xvfb (size, limits, one command through the native channel, a
# screenshot in the build folder), and a window closed while a save runs.
if(TARGET corvane-studio)
  add_test(NAME desktop_no_display
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/shells/studio_no_display.sh" $<TARGET_FILE:corvane-studio>)
  add_test(NAME desktop_window_under_xvfb
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/shells/studio_window.sh" $<TARGET_FILE:corvane-studio>
                   "${CMAKE_BINARY_DIR}/desktop-window.png")
  add_test(NAME desktop_close_while_saving
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/shells/studio_close_while_saving.sh" $<TARGET_FILE:corvane-studio>)
  # Each wait in the window tests has its own generous limit; this one only
  # stops a run that hangs.
  set_tests_properties(desktop_no_display desktop_window_under_xvfb desktop_close_while_saving
                       PROPERTIES LABELS shells TIMEOUT 900)
endif()
