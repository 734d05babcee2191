# The deployment tests drive the real gateway and command-line binaries.
add_dependencies(test_deployment varo-cli varo-devgateway)
target_compile_definitions(test_deployment PRIVATE VARO_CLI_PATH="${PROJECT_BINARY_DIR}/bin/varo-cli")
