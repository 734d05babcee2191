# Checks of the packaging data: the completion against varo-cli's own help, and the whole
# package (packing, contents, validators, lintian, install and removal).
if(TARGET varo-cli)
  add_test(NAME packaging_completion
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-completion.sh $<TARGET_FILE:varo-cli>
            ${PROJECT_SOURCE_DIR}/packaging/completion/varo-cli)
  set_tests_properties(packaging_completion PROPERTIES SKIP_RETURN_CODE 77)
endif()
# The package is packed from this build (CPack), so the suite builds the programs once.
add_test(NAME packaging_deb COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-package.sh
                                    ${PROJECT_BINARY_DIR})
# COST: the longest tests start first (ctest -j), so that none of them is left running alone at
# the end of a fresh run, which has no earlier timings to order by.
set_tests_properties(packaging_deb PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 COST 60)
