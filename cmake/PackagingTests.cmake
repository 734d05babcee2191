# Checks of the packaging data: the completion against varo-cli's own help, and the whole
# package (build, contents, validators, lintian, install and removal).
if(TARGET varo-cli)
  add_test(NAME packaging_completion
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-completion.sh $<TARGET_FILE:varo-cli>
            ${PROJECT_SOURCE_DIR}/packaging/completion/varo-cli)
  set_tests_properties(packaging_completion PROPERTIES SKIP_RETURN_CODE 77)
endif()
add_test(NAME packaging_deb COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-package.sh
                                    ${PROJECT_SOURCE_DIR})
# It builds the shipped programs in Release with both cores.
set_tests_properties(packaging_deb PROPERTIES TIMEOUT 2400 PROCESSORS 2 SKIP_RETURN_CODE 77)
