# What a user gets: the install rules and the package configuration, with the version of
# project(). On Windows the layout is flat, as in the ZIP: the program beside its default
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
  # Two packages, each a component of the install named as its package: velmora-convert, the
  # converter with the program folder's default files, the documentation and the sample
  # scene; velmora, the window with its desktop entry and icons, which takes the program
  # folder's files from velmora-convert.
  set(VELMORA_PROGRAM_FOLDER lib/velmora)
  set(VELMORA_PROGRAMS velmora-convert)
  if(VELMORA_BUILD_WINDOW)
    list(APPEND VELMORA_PROGRAMS velmora)
  endif()
  install(FILES ${velmora_default_files} DESTINATION ${VELMORA_PROGRAM_FOLDER}
          COMPONENT velmora-convert)
  install(FILES shell/velmora.pov README.md DESTINATION share/doc/velmora
          COMPONENT velmora-convert)

  set(links ${CMAKE_BINARY_DIR}/install/bin)
  file(MAKE_DIRECTORY ${links})
  find_program(VELMORA_GZIP gzip REQUIRED)
  set(manuals ${CMAKE_BINARY_DIR}/install/man)
  set(manual_files)
  foreach(program IN LISTS VELMORA_PROGRAMS)
    install(TARGETS ${program} RUNTIME DESTINATION ${VELMORA_PROGRAM_FOLDER} COMPONENT ${program})
    # strip leaves the compiler's .comment notes; a package has no use for them.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMORA_PROGRAM_FOLDER}/${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${program})

    file(CREATE_LINK ../${VELMORA_PROGRAM_FOLDER}/${program} ${links}/${program} SYMBOLIC)
    install(FILES ${links}/${program} DESTINATION bin COMPONENT ${program})

    # The manual page, with the project's version, compressed as Debian keeps them.
    configure_file(shell/${program}.1.in ${manuals}/${program}.1 @ONLY)
    add_custom_command(OUTPUT ${manuals}/${program}.1.gz
      COMMAND ${VELMORA_GZIP} -9nkf ${manuals}/${program}.1
      DEPENDS ${manuals}/${program}.1 VERBATIM)
    list(APPEND manual_files ${manuals}/${program}.1.gz)
    install(FILES ${manuals}/${program}.1.gz DESTINATION share/man/man1 COMPONENT ${program})
  endforeach()
  add_custom_target(velmora_manuals ALL DEPENDS ${manual_files})

  # The packages' changelog, one entry for the project's version, in each package's own
  # documentation folder. Only a package holds it: an install from the source has no use for
  # it, and `cmake --install` leaves it out.
  set(VELMORA_PLACEHOLDER_MAINTAINER "VELMORA developers <velmora@localhost>")
  set(VELMORA_MAINTAINER "" CACHE STRING
      "The packages' maintainer, \"NAME <ADDRESS>\" (empty: ${VELMORA_PLACEHOLDER_MAINTAINER})")
  if(VELMORA_MAINTAINER)
    set(CPACK_PACKAGE_CONTACT ${VELMORA_MAINTAINER})
  else()
    set(CPACK_PACKAGE_CONTACT ${VELMORA_PLACEHOLDER_MAINTAINER})
  endif()
  set(VELMORA_DEBIAN_REVISION 1)
  set(VELMORA_PACKAGE_VERSION ${PROJECT_VERSION}-${VELMORA_DEBIAN_REVISION})
  # The date of the configuration, or SOURCE_DATE_EPOCH's when it is set.
  string(TIMESTAMP VELMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(changelog ${CMAKE_BINARY_DIR}/install/changelog.Debian)
  configure_file(packaging/changelog.Debian.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${VELMORA_GZIP} -9nkf ${changelog}
    DEPENDS ${changelog} VERBATIM)
  foreach(program IN LISTS VELMORA_PROGRAMS)
    install(FILES ${changelog}.gz DESTINATION share/doc/${program}
            COMPONENT ${program} EXCLUDE_FROM_ALL)
  endforeach()
  add_custom_target(velmora_changelog ALL DEPENDS ${changelog}.gz)

  if(VELMORA_BUILD_WINDOW)
    install(FILES shell/velmora.desktop DESTINATION share/applications COMPONENT velmora)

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
              DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT velmora)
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
      install(FILES shell/velmora-mime.xml DESTINATION share/mime/packages RENAME velmora.xml
              COMPONENT velmora)
    endif()
  endif()

  # The Debian packages: the components above under /usr, their dependencies read from the
  # libraries the programs link. Each package's summary is the first line of its own description, so the common one goes.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  string(JOIN "\n" about
    "VELMORA turns a POV-Ray scene file (.pov, .inc) into a static XHTML page that"
    "shows the file's text with its keywords, comments, strings, braces and"
    "operators highlighted by a stylesheet.")
  string(JOIN "\n" CPACK_DEBIAN_VELMORA-CONVERT_DESCRIPTION
    "POV-Ray scene files as highlighted XHTML pages, from the command line"
    "${about}"
    "velmora-convert converts many scenes at once, whole folders of them into a"
    "site. This package holds the converter alone, without the window.")
  string(JOIN "\n" CPACK_DEBIAN_VELMORA_DESCRIPTION
    "POV-Ray scene files as highlighted XHTML pages, in a window"
    "${about}"
    "The window velmora converts one scene at a time; it opens POV-Ray scenes"
    "from the desktop.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${VELMORA_PROGRAMS})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORA_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_VELMORA-CONVERT_PACKAGE_NAME velmora-convert)
  set(CPACK_DEBIAN_VELMORA_PACKAGE_NAME velmora)
  # The window uses the converter's program folder, of the same version. Qt finds the
  # display's platform plugin at run time; no linked library names it.
  set(CPACK_DEBIAN_VELMORA_PACKAGE_DEPENDS
      "velmora-convert (= ${VELMORA_PACKAGE_VERSION}), qt6-qpa-plugins")
endif()

include(CPack)
