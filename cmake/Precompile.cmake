# Precompiled third-party headers (Qt, OpenSSL, the standard library, GoogleTest), parsed once
# per set instead of once per file: parsing them was most of a file's compile time. Every
# target of a set reuses one donor's precompiled header, so the donor and its users must be
# compiled with the same flags: targets that the fuzz build instruments switch to a donor with
# those flags (varo_precompile_fuzz). Our own headers stay out, so that touching one of them
# still recompiles only the files that include it.
option(VARO_PCH "precompile the third-party headers most files include" ON)

set(VARO_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
set(VARO_PCH_core_LIBS Qt6::Core OpenSSL::Crypto)
set(VARO_PCH_widgets_LIBS Qt6::Widgets Qt6::DBus OpenSSL::Crypto)
set(VARO_PCH_tests_LIBS Qt6::Core Qt6::DBus OpenSSL::Crypto PkgConfig::HTTPLIB GTest::gtest
    GTest::gmock)
set(VARO_PCH_guitests_LIBS Qt6::Widgets Qt6::DBus Qt6::Test OpenSSL::Crypto PkgConfig::HTTPLIB
    GTest::gtest)

# The donor of a set: an empty library that only builds the precompiled header. Made in the
# folder of its first user, since Qt Test's definitions name the folder.
function(varo_pch_donor donor set)
  if(TARGET ${donor})
    return()
  endif()
  add_library(${donor} STATIC ${VARO_PCH_DIR}/Donor.cpp)
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${donor} PRIVATE ${VARO_PCH_${set}_LIBS})
  target_precompile_headers(${donor} PRIVATE ${VARO_PCH_DIR}/${set}.h)
  # clang records the headers' times in the file; ccache may hand it to a fresh checkout.
  target_compile_options(${donor} PRIVATE
    "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

function(varo_precompile target set)
  if(NOT VARO_PCH)
    return()
  endif()
  varo_pch_donor(varo_pch_${set} ${set})
  target_precompile_headers(${target} REUSE_FROM varo_pch_${set})
endfunction()

# A target given the fuzz build's flags takes its set's precompiled header from a donor with
# the same flags.
function(varo_precompile_fuzz target flags)
  get_target_property(donor ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT donor OR donor MATCHES "_fuzz$")
    return()
  endif()
  if(NOT TARGET ${donor}_fuzz)
    string(REGEX REPLACE "^varo_pch_" "" set ${donor})
    varo_pch_donor(${donor}_fuzz ${set})
    target_compile_options(${donor}_fuzz PRIVATE ${flags})
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor}_fuzz)
  add_dependencies(${target} ${donor}_fuzz)
endfunction()
