# The Debian package: `cpack -G DEB` in the build directory makes
# pelm_VERSION_ARCH.deb from what `cmake --install` installs, under /usr,
# with its dependencies on shared libraries found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME pelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal information manager: appointment calendar and card file")
set(CPACK_PACKAGE_DESCRIPTION
    "PELM keeps an appointment calendar and a card file of names, addresses and
telephone numbers for one user, in a full-screen 80 x 25 text screen driven
entirely from the keyboard. It prints reports of both, moves cards in and
out of an archive and of plain text files, and offers a month calendar and
two date calculators. pelmutl repairs and compacts its database files.")
set(PELM_PACKAGE_MAINTAINER "PELM developers <pelm@localhost>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PELM_PACKAGE_MAINTAINER})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The tests are no part of the package; only the installed programs, data,
# manual pages and README are.
include(CPack)
