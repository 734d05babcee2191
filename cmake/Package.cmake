# The Debian package (`cpack -G DEB`, see scripts/package.sh). Install rules: Install.cmake.
set(VARO_PACKAGE_MAINTAINER "VARO developers <varo@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VARO developers")
set(CPACK_PACKAGE_CONTACT ${VARO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal certificate client for a registration gateway")
set(CPACK_PACKAGE_DESCRIPTION
    "VARO signs in to a certificate authority's registration gateway, applies for
a personal certificate (the key pair and the request are made locally), keeps
it as a password-protected PKCS#12 file, renews it, changes the file's
password and installs it into the browsers. The window speaks Traditional
Chinese.

The package holds the desktop client varo, the command-line client varo-cli
for scripted use, and varo-devgateway, a local development gateway for
integrators and tests.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VARO_HOMEPAGE_URL})
# Library dependencies come from dpkg-shlibdeps; recommended: the opener of pages and files
# (xdg-open) and the Traditional Chinese texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time, so not found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libnss3 (>= 2:3.87), libsqlite3-0 (>= 3.40.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
include(${CMAKE_CURRENT_LIST_DIR}/PackagingTests.cmake)
