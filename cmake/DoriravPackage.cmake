# The Debian package: everything above under /usr, its dependencies worked
# out by dpkg-shlibdeps from the libraries the programs and plug-ins link.
set(CPACK_PACKAGE_NAME dorirav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DORIRavevid team")
set(CPACK_PACKAGE_CONTACT "DORIRavevid team <dorirav@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modelling environment: systems of objects run over time")
set(CPACK_PACKAGE_DESCRIPTION
  "Describe a system as classes of objects with data templates, write their behaviour in the model\nlanguage VidaD, compile and run every object's model step by step, and look at the results.\nThe command-line tool dorirav does the same work without the window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
