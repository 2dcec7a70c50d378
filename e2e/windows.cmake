# The Windows programs tried as a user would, through the emulator of the cross build (Wine):
# every scene of the fuzz corpus, one of each encoding, must give the page the Linux build
# writes, byte for byte; the ZIP, unpacked into a fresh folder, must convert its sample; the
# installer, run silently, must install, register and uninstall cleanly; and the window,
# under a virtual display, is measured and used from outside, at 96 and at 144 dpi.
set(VELMORA_REFERENCE_CONVERTER "" CACHE FILEPATH
    "A Linux build's velmora-convert, whose pages the Windows build's must equal (empty: built here)")
set(velmora_reference_converter ${VELMORA_REFERENCE_CONVERTER})
if(NOT velmora_reference_converter)
  # None given: the converter alone, built from these sources with the host's compiler as
  # the release preset builds it, in a folder of this build's own; every build brings it up
  # to date.
  include(ExternalProject)
  set(reference_build ${CMAKE_BINARY_DIR}/linux-converter)
  ExternalProject_Add(velmora_linux_converter
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${reference_build}
    BINARY_DIR ${reference_build}/build
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_WINDOW=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target velmora-convert
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  set(velmora_reference_converter ${reference_build}/build/bin/velmora-convert)
endif()
add_test(NAME WindowsE2E.PagesAreByteForByteTheLinuxBuilds
  COMMAND ${CMAKE_COMMAND}
          "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -DCONVERTER=$<TARGET_FILE:velmora-convert>
          -DREFERENCE=${velmora_reference_converter}
          -DSCENES=${PROJECT_SOURCE_DIR}/fuzz/corpus/scene
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/compare-pages
          -P ${CMAKE_CURRENT_SOURCE_DIR}/compare_pages.cmake)

add_test(NAME WindowsE2E.ZipIsPacked
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -G ZIP
          -B ${CMAKE_CURRENT_BINARY_DIR}/package)
add_test(NAME WindowsE2E.UnpackedZipConvertsItsSampleScene
  COMMAND ${CMAKE_COMMAND}
          "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -DZIP=${CMAKE_CURRENT_BINARY_DIR}/package/velmora-${PROJECT_VERSION}-win64.zip
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/unpacked
          -P ${CMAKE_CURRENT_SOURCE_DIR}/try_zip.cmake)
set_tests_properties(WindowsE2E.ZipIsPacked PROPERTIES
  FIXTURES_SETUP velmora_zip LABELS windows TIMEOUT 300)
# The two that run the programs do so in the build's Wine session.
set_tests_properties(WindowsE2E.PagesAreByteForByteTheLinuxBuilds
  WindowsE2E.UnpackedZipConvertsItsSampleScene
  PROPERTIES LABELS windows TIMEOUT 300 ${velmora_under_wine})
set_property(TEST WindowsE2E.UnpackedZipConvertsItsSampleScene APPEND PROPERTY
  FIXTURES_REQUIRED velmora_zip)

if(TARGET velmora)
  # Reads the window's client area, its controls, its source box, a message box's text, a
  # program's version information and manifest as the system reports them, and what a
  # console shows.
  add_executable(velmora_win32_probe win32_probe.cpp)
  target_link_libraries(velmora_win32_probe PRIVATE version)

  # The installer, packed beside the ZIP, installed and uninstalled in a Wine prefix of its
  # own (it writes to the registry and the PATH, which the build's prefix keeps for the rest).
  add_test(NAME WindowsE2E.InstallerIsPacked
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -G NSIS
            -B ${CMAKE_CURRENT_BINARY_DIR}/package)
  add_test(NAME WindowsE2E.InstallerInstallsForTheUserOrEveryoneAndUninstallsWhatItInstalled
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer_e2e.sh
            ${CMAKE_CURRENT_BINARY_DIR}/package/velmora-${PROJECT_VERSION}-win64-setup.exe
            $<TARGET_FILE:velmora_win32_probe> ${CMAKE_BINARY_DIR}/defaults
            ${CMAKE_CURRENT_BINARY_DIR}/installer)
  set_tests_properties(WindowsE2E.InstallerIsPacked PROPERTIES
    FIXTURES_SETUP velmora_installer LABELS windows TIMEOUT 300)
  set_tests_properties(WindowsE2E.InstallerInstallsForTheUserOrEveryoneAndUninstallsWhatItInstalled
    PROPERTIES FIXTURES_REQUIRED velmora_installer SKIP_RETURN_CODE 77 LABELS "windows;e2e"
               TIMEOUT 300)

  set(velmora_windows_window_e2e bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_window_e2e.sh
      $<TARGET_FILE:velmora> $<TARGET_FILE:velmora_win32_probe>
      ${PROJECT_SOURCE_DIR}/shell/velmora.pov)
  add_test(NAME WindowsE2E.WindowMeasuresConvertsShowsAFailureBoxAndEndsWithEsc
    COMMAND ${velmora_windows_window_e2e} convert)
  add_test(NAME WindowsE2E.ASceneGivenAtStartBeyondAsciiIsShownAbsoluteAndConverts
    COMMAND ${velmora_windows_window_e2e} scene-at-start)
  add_test(NAME WindowsE2E.DuringALongRunTheWindowDropsInputAndFileExitEnds
    COMMAND ${velmora_windows_window_e2e} long-run)
  add_test(NAME WindowsE2E.ConsoleShowsEveryCharacterAndTheWindowProgramsTextsShowInABox
    COMMAND ${velmora_windows_window_e2e} texts $<TARGET_FILE:velmora-convert>)
  add_test(NAME WindowsE2E.At150PercentTheWindowsControlsAndTextAreScaled
    COMMAND ${velmora_windows_window_e2e} scaled ${CMAKE_CURRENT_BINARY_DIR}/window-150.png)
  set_tests_properties(
    WindowsE2E.WindowMeasuresConvertsShowsAFailureBoxAndEndsWithEsc
    WindowsE2E.ASceneGivenAtStartBeyondAsciiIsShownAbsoluteAndConverts
    WindowsE2E.DuringALongRunTheWindowDropsInputAndFileExitEnds
    WindowsE2E.ConsoleShowsEveryCharacterAndTheWindowProgramsTextsShowInABox
    WindowsE2E.At150PercentTheWindowsControlsAndTextAreScaled
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "windows;window;e2e")
endif()
