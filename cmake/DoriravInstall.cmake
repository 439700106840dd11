# What `cmake --install` puts where (places from DoriravLayout.cmake).

# The manual page, written by the tool from the table that also makes its help.
set(manual_page ${PROJECT_BINARY_DIR}/man/dorirav.1)
add_custom_command(OUTPUT ${manual_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND dorirav --manual-page > ${manual_page}
  DEPENDS dorirav
  COMMENT "Writing the manual page dorirav.1")
add_custom_target(dorirav_manual ALL DEPENDS ${manual_page})

install(TARGETS dorirav RUNTIME DESTINATION ${DORIRAV_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/include/dorirav/plugin.h DESTINATION ${DORIRAV_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${DORIRAV_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${DORIRAV_INSTALL_EXAMPLEDIR}
  PATTERN CMakeLists.txt EXCLUDE)
# The example domain files made into projects at build time, so that the
# installed examples open in the program from the file manager.
file(GLOB example_domains CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.dom)
set(example_projects_dir ${PROJECT_BINARY_DIR}/examples/projects)
set(example_projects)
foreach(domain IN LISTS example_domains)
  get_filename_component(name ${domain} NAME_WE)
  set(project ${example_projects_dir}/${name}.zud)
  add_custom_command(OUTPUT ${project}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${example_projects_dir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${project}
    COMMAND dorirav import ${project} ${domain} --yes > ${example_projects_dir}/${name}.log
    DEPENDS dorirav ${domain}
    WORKING_DIRECTORY ${example_projects_dir}
    COMMENT "Making the example project ${name}.zud")
  list(APPEND example_projects ${project})
endforeach()
add_custom_target(dorirav_example_projects ALL DEPENDS ${example_projects})
install(FILES ${example_projects} DESTINATION ${DORIRAV_INSTALL_EXAMPLEDIR})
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
