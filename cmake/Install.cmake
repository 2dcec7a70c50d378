# What a user gets: the install rules and the one package configuration, with the version
# of project(). On Windows the layout is flat, as in the ZIP: the program beside its default
# files, the sample scene and a short README.txt. Elsewhere PREFIX/lib/velmora is the program
# folder: both programs beside their default files, so that an installed program finds all
# four and never writes there; PREFIX/bin links to the programs (the program folder is where
# a link points). The sample scene is documentation there, not part of the program folder:
# an installed window finds no sample and so proposes no page in a folder the user may not
# write.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "VELMORA")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POV-Ray scene files as highlighted XHTML pages")
set(CPACK_STRIP_FILES ON)

# The default files are written by the program's own writers, through the emulator when the
# build is a cross build, so that no second copy of their text exists.
set(velmora_defaults_dir ${CMAKE_BINARY_DIR}/defaults)
set(velmora_default_files ${velmora_defaults_dir}/keywords.txt
    ${velmora_defaults_dir}/operators.txt ${velmora_defaults_dir}/velmora.css
    ${velmora_defaults_dir}/velmora-site.css)
file(MAKE_DIRECTORY ${velmora_defaults_dir})
add_custom_command(OUTPUT ${velmora_default_files}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${velmora_default_files}
  COMMAND velmora-defaults .
  WORKING_DIRECTORY ${velmora_defaults_dir}
  DEPENDS velmora-defaults
  COMMENT "Writing the default keywords.txt, operators.txt, velmora.css and velmora-site.css")
add_custom_target(velmora_default_files ALL DEPENDS ${velmora_default_files})

if(WIN32)
  # Text files with CR LF line ends, as Windows' own programs expect; the README's title
  # underlined to its length.
  set(VELMORA_README_TITLE "VELMORA ${PROJECT_VERSION} for Windows")
  string(LENGTH "${VELMORA_README_TITLE}" title_length)
  string(REPEAT "=" ${title_length} VELMORA_README_UNDERLINE)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt
                 ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/shell/velmora.pov ${CMAKE_BINARY_DIR}/install/velmora.pov
                 @ONLY NEWLINE_STYLE CRLF)

  install(TARGETS velmora-convert RUNTIME DESTINATION .)
  if(TARGET velmora)
    install(TARGETS velmora RUNTIME DESTINATION .)
  endif()
  install(FILES ${velmora_default_files} ${CMAKE_BINARY_DIR}/install/velmora.pov
                ${CMAKE_BINARY_DIR}/README.txt
          DESTINATION .)

  # The ZIP, and beside it the installer, from the project's own NSIS script
  # (packaging/NSIS.template.in): 64-bit, for the current user unless asked for everyone.
  find_program(VELMORA_MAKENSIS makensis REQUIRED)
  set(CPACK_GENERATOR ZIP)
  if(TARGET velmora)
    list(APPEND CPACK_GENERATOR NSIS)
  endif()
  set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-win64)
  set(CPACK_NSIS_EXECUTABLE ${VELMORA_MAKENSIS})
  set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackWindows.cmake)
  list(JOIN VELMORA_VERSION_NUMBERS "." CPACK_VELMORA_VERSION_NUMBERS)
  set(CPACK_VELMORA_ICON ${PROJECT_SOURCE_DIR}/shell/velmora.ico)
else()
  set(VELMORA_PROGRAM_FOLDER lib/velmora)
  set(VELMORA_PROGRAMS velmora-convert)
  if(VELMORA_BUILD_WINDOW)
    list(APPEND VELMORA_PROGRAMS velmora)
  endif()
  install(TARGETS ${VELMORA_PROGRAMS} RUNTIME DESTINATION ${VELMORA_PROGRAM_FOLDER})
  install(FILES ${velmora_default_files} DESTINATION ${VELMORA_PROGRAM_FOLDER})

  set(links ${CMAKE_BINARY_DIR}/install/bin)
  file(MAKE_DIRECTORY ${links})
  foreach(program IN LISTS VELMORA_PROGRAMS)
    file(CREATE_LINK ../${VELMORA_PROGRAM_FOLDER}/${program} ${links}/${program} SYMBOLIC)
    install(FILES ${links}/${program} DESTINATION bin)
  endforeach()

  install(FILES shell/velmora.pov README.md DESTINATION share/doc/velmora)

  # Manual pages, with the project's version, compressed as Debian keeps them.
  find_program(VELMORA_GZIP gzip REQUIRED)
  set(manuals ${CMAKE_BINARY_DIR}/install/man)
  set(manual_files)
  foreach(program IN LISTS VELMORA_PROGRAMS)
    configure_file(shell/${program}.1.in ${manuals}/${program}.1 @ONLY)
    add_custom_command(OUTPUT ${manuals}/${program}.1.gz
      COMMAND ${VELMORA_GZIP} -9nkf ${manuals}/${program}.1
      DEPENDS ${manuals}/${program}.1 VERBATIM)
    list(APPEND manual_files ${manuals}/${program}.1.gz)
  endforeach()
  add_custom_target(velmora_manuals ALL DEPENDS ${manual_files})
  install(FILES ${manual_files} DESTINATION share/man/man1)

  if(VELMORA_BUILD_WINDOW)
    install(FILES shell/velmora.desktop DESTINATION share/applications)

    # The icon at the sizes a desktop looks for, drawn by the script that draws velmora.ico.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(icons ${CMAKE_BINARY_DIR}/install/icons)
    set(icon_files)
    foreach(size 16 22 24 32 48 64 128 256)
      add_custom_command(OUTPUT ${icons}/${size}/velmora.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}/${size}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/shell/velmora_icon.py
                --png ${size} ${icons}/${size}/velmora.png
        DEPENDS shell/velmora_icon.py VERBATIM)
      list(APPEND icon_files ${icons}/${size}/velmora.png)
      install(FILES ${icons}/${size}/velmora.png
              DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(velmora_icons ALL DEPENDS ${icon_files})

    # The desktop entry opens POV-Ray scenes, text/x-povray; the type comes with the install
    # unless the system's MIME database already knows it.
    set(mime_known OFF)
    if(EXISTS /usr/share/mime/packages/freedesktop.org.xml)
      file(STRINGS /usr/share/mime/packages/freedesktop.org.xml povray REGEX "text/x-povray")
      if(povray)
        set(mime_known ON)
      endif()
    endif()
    if(mime_known)
      set(mime_default OFF)
    else()
      set(mime_default ON)
    endif()
    option(VELMORA_INSTALL_MIME_TYPE
           "Install the MIME type text/x-povray (*.pov, *.inc)" ${mime_default})
    if(VELMORA_INSTALL_MIME_TYPE)
      install(FILES shell/velmora-mime.xml DESTINATION share/mime/packages RENAME velmora.xml)
    endif()
  endif()

  # The Debian package: the files above under /usr, its dependencies read from the libraries
  # the programs link.
  set(CPACK_PACKAGE_CONTACT "VELMORA developers <velmora@localhost>")
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "VELMORA turns a POV-Ray scene file (.pov, .inc) into a static XHTML page that"
    "shows the file's text with its keywords, comments, strings, braces and"
    "operators highlighted by a stylesheet. The window velmora converts one scene"
    "at a time; velmora-convert converts many from the command line, whole folders"
    "of them into a site.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  if(VELMORA_BUILD_WINDOW)
    # Qt finds the display's platform plugin at run time; no linked library names it.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  endif()
endif()

include(CPack)
