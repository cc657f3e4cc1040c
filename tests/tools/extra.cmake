# The stand-in service's own tests; they also start the fendra-standin
# program itself, as the run script does.
vistrel_test_folder(tools fendra_standin vistrel_records vistrel_import PkgConfig::HTTPLIB)
if(TARGET tools_tests)
  add_dependencies(tools_tests fendra-standin)
  target_compile_definitions(tools_tests PRIVATE
    FENDRA_STANDIN_EXE="$<TARGET_FILE:fendra-standin>"
    DEMO_USERS_FILE="${PROJECT_SOURCE_DIR}/tools/demo-users.txt")
endif()
