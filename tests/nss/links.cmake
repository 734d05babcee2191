# The NSS tests drive the real gateway and command-line binaries, and check the databases with
# NSS's own certutil and pk12util; the busy-database case holds an SQLite lock itself.
add_dependencies(test_nss varo-cli varo-devgateway)
target_compile_definitions(test_nss PRIVATE VARO_CLI_PATH="${PROJECT_BINARY_DIR}/bin/varo-cli")
target_link_libraries(test_nss PRIVATE PkgConfig::SQLITE)
