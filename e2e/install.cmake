# The install and the Debian packages: e2e/install_test.sh installs this build into a
# temporary prefix, and packages it, and tries what a user would.
if(NOT WIN32)
  # The MIME type comes with the window; a build without the window installs none.
  if(VELMORA_INSTALL_MIME_TYPE)
    set(velmora_installs_mime_type ON)
  else()
    set(velmora_installs_mime_type OFF)
  endif()
  set(velmora_install_test bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_VERSION} ${VELMORA_BUILD_WINDOW} ${velmora_installs_mime_type})
  add_test(NAME Install.ReadOnlyInstallConvertsForEveryUserAndWritesNothing
    COMMAND ${velmora_install_test} layout)
  add_test(NAME Install.DebianPackagesHoldTheInstallAndTheirDependencies
    COMMAND ${velmora_install_test} package)
  add_test(NAME Install.DebianPackagesNameTheMaintainerConfigured
    COMMAND ${velmora_install_test} maintainer)
  set_tests_properties(
    Install.ReadOnlyInstallConvertsForEveryUserAndWritesNothing
    Install.DebianPackagesHoldTheInstallAndTheirDependencies
    Install.DebianPackagesNameTheMaintainerConfigured
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS "install;e2e")
endif()
