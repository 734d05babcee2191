add_dependencies(test_cli varo-cli varo-devgateway)
target_compile_definitions(test_cli PRIVATE VARO_CLI_PATH="${PROJECT_BINARY_DIR}/bin/varo-cli")
