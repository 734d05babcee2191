# The tests drive the real gateway binary, and the command-line client against it.
add_dependencies(test_devgateway varo-devgateway varo-cli)
target_compile_definitions(test_devgateway PRIVATE VARO_CLI_PATH="${PROJECT_BINARY_DIR}/bin/varo-cli")
