# Where an installation puts the programs' files (relative to the prefix),
# and the generated header that tells the programs the version and these
# places.
set(DORIRAV_INSTALL_BINDIR bin)
set(DORIRAV_INSTALL_PKGLIBDIR lib/dorirav)
set(DORIRAV_INSTALL_PLUGINDIR lib/dorirav/Plugins)
set(DORIRAV_INSTALL_INCLUDEDIR include/dorirav)
set(DORIRAV_INSTALL_DOCDIR share/doc/dorirav)
set(DORIRAV_INSTALL_EXAMPLEDIR share/dorirav/examples)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in
  ${PROJECT_BINARY_DIR}/generated/dorirav_build_info.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
