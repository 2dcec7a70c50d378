# Pages in a real browser: velmora-convert's pages rendered by headless Chromium through
# playwright-core. Needs `npm ci` in e2e/browser and Chromium on PATH; skipped otherwise.
find_program(VELMORA_NODE NAMES node nodejs)
if(VELMORA_NODE)
  add_test(NAME Browser.PagesShowSceneTextAndStyles
    COMMAND ${VELMORA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/browser/page_test.mjs
            $<TARGET_FILE:velmora-convert>)
else()
  message(STATUS "Browser test disabled: Node.js not found")
  add_test(NAME Browser.PagesShowSceneTextAndStyles COMMAND node)
  set_tests_properties(Browser.PagesShowSceneTextAndStyles PROPERTIES DISABLED TRUE)
endif()
set_tests_properties(Browser.PagesShowSceneTextAndStyles PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS browser)
