# What a user gets: the install rules and the one package configuration, with the version
# of project(). On Windows the layout is flat, as in the ZIP: the program beside its default
# files, the sample scene and a short README.txt.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "VELMORA")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POV-Ray scene files as highlighted XHTML pages")

if(WIN32)
  # The default files are written by the program's own writers, through the emulator when
  # the build is a cross build, so that no second copy of their text exists.
  set(velmora_defaults_dir ${CMAKE_BINARY_DIR}/defaults)
  set(velmora_default_files ${velmora_defaults_dir}/keywords.txt
      ${velmora_defaults_dir}/operators.txt ${velmora_defaults_dir}/velmora.css)
  file(MAKE_DIRECTORY ${velmora_defaults_dir})
  add_custom_command(OUTPUT ${velmora_default_files}
    COMMAND velmora-defaults .
    WORKING_DIRECTORY ${velmora_defaults_dir}
    DEPENDS velmora-defaults
    COMMENT "Writing the default keywords.txt, operators.txt and velmora.css")
  add_custom_target(velmora_default_files ALL DEPENDS ${velmora_default_files})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt
                 ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)

  install(TARGETS velmora-convert RUNTIME DESTINATION .)
  install(FILES ${velmora_default_files} ${PROJECT_SOURCE_DIR}/shell/velmora.pov
                ${CMAKE_BINARY_DIR}/README.txt
          DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-win64)
endif()

include(CPack)
