# The real program in a virtual X display, driven from the keyboard.
add_test(NAME app.real_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/real_window_test.sh
          $<TARGET_FILE:vistrel> $<TARGET_FILE:fendra-standin>
          ${PROJECT_SOURCE_DIR}/tools/demo-users.txt
          ${PROJECT_SOURCE_DIR}/tools/demo-message.xml)
set_tests_properties(app.real_window PROPERTIES TIMEOUT 180)
