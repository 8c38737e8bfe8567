# The desktop program itself: refusing to start without a display, and a
# real window under Xvfb (size, limits, one command through the native
# channel, a screenshot in the build folder).
if(TARGET corvane-studio)
  add_test(NAME desktop_no_display
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/shells/studio_no_display.sh" $<TARGET_FILE:corvane-studio>)
  add_test(NAME desktop_window_under_xvfb
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/shells/studio_window.sh" $<TARGET_FILE:corvane-studio>
                   "${CMAKE_BINARY_DIR}/desktop-window.png")
  # Each wait in the window test has its own generous limit; this one only
  # stops a run that hangs.
  set_tests_properties(desktop_no_display desktop_window_under_xvfb PROPERTIES LABELS shells TIMEOUT 900)
endif()
