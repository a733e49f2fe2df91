# A Debian package of everything `cmake --install` puts under the prefix, made by
# `cpack -G DEB` in the build directory; it installs under /usr.
set(CPACK_PACKAGE_NAME ulmex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client side of a file-based post office: mail library, tools and notifier")
# Lines of the description stay within 80 columns (Debian's package check asks for it).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Ulmex is a mail library (the EML C interface) for a post office that is a\n"
       "tree of shared directories and files, with the command-line client ulmex,\n"
       "the administration tool ulmex-po and the desktop notifier Vantrel.")
# The maintainer needs an address of a real mail domain; the same stands in the copyright
# file and the change log (cmake/debian/).
set(CPACK_PACKAGE_CONTACT "Ulmex developers <ulmex@example.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_STRIP_FILES ON)
# The dependencies on system libraries (libzip, Qt, the C++ run-time) as dpkg-shlibdeps
# finds them; our own shared objects lie in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(CPack)
