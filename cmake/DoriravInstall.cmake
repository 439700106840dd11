# What `cmake --install` puts where (places from DoriravLayout.cmake).

install(TARGETS dorirav RUNTIME DESTINATION ${DORIRAV_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/src/app/dorirav.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/include/dorirav/plugin.h DESTINATION ${DORIRAV_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${DORIRAV_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${DORIRAV_INSTALL_EXAMPLEDIR}
  PATTERN CMakeLists.txt EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dorirav.bash-completion
  DESTINATION share/bash-completion/completions RENAME dorirav)

if(DORIRAV_BUILD_GUI)
  install(TARGETS DORIRavevid RUNTIME DESTINATION ${DORIRAV_INSTALL_BINDIR})
  install(TARGETS VOZERes LIBRARY DESTINATION ${DORIRAV_INSTALL_RESOURCEDIR})
  install(TARGETS zIVIdirir clamp_negatives LIBRARY DESTINATION ${DORIRAV_INSTALL_PLUGINDIR})
  # The desktop entry, the file types it opens, the icon and the store entry.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dorirav.desktop DESTINATION share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dorirav.xml DESTINATION share/mime/packages)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dorirav.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/dorirav.svg DESTINATION share/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/dorirav-${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME dorirav.png)
  endforeach()
endif()
