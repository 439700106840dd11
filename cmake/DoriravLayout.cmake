# Where an installation puts the programs' files (relative to the prefix),
# and the generated header that tells the programs the version and these
# places.
set(DORIRAV_INSTALL_BINDIR bin)
# The resource library is private to the program (loaded by path), so it sits
# two folders below lib/: there the package needs no ldconfig scripts and
# `apt-get remove` leaves nothing behind.
set(DORIRAV_INSTALL_RESOURCEDIR lib/dorirav/resources)
set(DORIRAV_INSTALL_PLUGINDIR lib/dorirav/Plugins)
set(DORIRAV_INSTALL_INCLUDEDIR include/dorirav)
set(DORIRAV_INSTALL_DOCDIR share/doc/dorirav)
set(DORIRAV_INSTALL_EXAMPLEDIR share/dorirav/examples)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in
  ${PROJECT_BINARY_DIR}/generated/dorirav_build_info.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
