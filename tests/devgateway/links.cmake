# The tests drive the real gateway binary, and the command-line client against it; the session
# table is also tested on its own, on a clock the test turns.
add_dependencies(test_devgateway varo-devgateway varo-cli)
target_compile_definitions(test_devgateway PRIVATE VARO_CLI_PATH="${PROJECT_BINARY_DIR}/bin/varo-cli")
target_sources(test_devgateway PRIVATE
  ${PROJECT_SOURCE_DIR}/devgateway/SessionTable.cpp ${PROJECT_SOURCE_DIR}/devgateway/Secrets.cpp)
