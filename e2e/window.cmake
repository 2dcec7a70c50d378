# The real window under a virtual display: velmora started from a fresh program folder and
# used from outside with xdotool. Needs Xvfb, xdotool and xwininfo; skipped without them.
if(VELMORA_BUILD_WINDOW)
  set(velmora_window_e2e bash ${CMAKE_CURRENT_SOURCE_DIR}/window_e2e.sh $<TARGET_FILE:velmora>
      ${PROJECT_SOURCE_DIR}/shell/velmora.pov)
  add_test(NAME WindowE2E.TypedSceneConvertsWithAltCAndEscEnds
    COMMAND ${velmora_window_e2e} convert)
  add_test(NAME WindowE2E.StartUpFailureShowsOneBoxAndEndsWithoutAWindow
    COMMAND ${velmora_window_e2e} startup-failure)
  add_test(NAME WindowE2E.DuringALongRunTheWindowPaintsDropsKeysAndEscEnds
    COMMAND ${velmora_window_e2e} long-run)
  add_test(NAME WindowE2E.SceneGivenOnTheCommandLineConvertsWithAltC
    COMMAND ${velmora_window_e2e} open-scene)
  set_tests_properties(
    WindowE2E.TypedSceneConvertsWithAltCAndEscEnds
    WindowE2E.SceneGivenOnTheCommandLineConvertsWithAltC
    WindowE2E.StartUpFailureShowsOneBoxAndEndsWithoutAWindow
    WindowE2E.DuringALongRunTheWindowPaintsDropsKeysAndEscEnds
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS "window;e2e")
endif()
