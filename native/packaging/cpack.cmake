# The Debian package (make package; cpack -G DEB in a build folder). A
# package of any build kind but release says so in its version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moravine-student)
set(CPACK_PACKAGE_VENDOR "Moravine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${MORAVINE_PRODUCT_NAME}: the desktop client for live online classes")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop client with which school students take part in their school's\nlive online classes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Moravine <hotro@moravine.vn>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links open through xdg-open; the secrets live in a Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, gnome-keyring")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(NOT MORAVINE_BUILD_KIND STREQUAL "release")
  set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}+${MORAVINE_BUILD_KIND}")
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nThis is a ${MORAVINE_BUILD_KIND} build for development, not for students.")
endif()
# Installing and packing never build: make package builds first, and the
# package test must not rebuild the tree in the middle of a test run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
