# The editor of each built module opened by the test host in a real X11 window on a virtual
# display, captured to a PNG. Runs only where xvfb-run exists; a missing Xvfb is not a failure.

find_program(VYREQ_XVFB_RUN xvfb-run)

if(NOT VYREQ_XVFB_RUN)
    message(STATUS "VYR-EQ: xvfb-run not found, the editor screenshot tests are skipped")
    return()
endif()

set(VYREQ_SCREENSHOT_FORMATS vst3 vst2)
if(VYREQ_CLAP_MODULE)
    list(APPEND VYREQ_SCREENSHOT_FORMATS clap)
endif()
if(VYREQ_LV2_BUNDLE)
    list(APPEND VYREQ_SCREENSHOT_FORMATS lv2)
endif()

foreach(format IN LISTS VYREQ_SCREENSHOT_FORMATS)
    if(format STREQUAL "vst3")
        set(module "${VYREQ_VST3_BUNDLE}")
    elseif(format STREQUAL "clap")
        set(module "${VYREQ_CLAP_MODULE}")
    elseif(format STREQUAL "lv2")
        set(module "${VYREQ_LV2_BUNDLE}")
    else()
        set(module "${VYREQ_VST2_MODULE}")
    endif()

    add_test(NAME host.screenshot.${format}
        COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
                $<TARGET_FILE:VyrEqHost> screenshot "${module}"
                "${CMAKE_CURRENT_BINARY_DIR}/editor-${format}.png")
    # The same while another thread keeps the instance processing audio, as in a playing DAW.
    add_test(NAME host.screenshot-while-processing.${format}
        COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
                $<TARGET_FILE:VyrEqHost> screenshot "${module}"
                "${CMAKE_CURRENT_BINARY_DIR}/editor-while-processing-${format}.png" --while-processing)
    # The editor opens at its default size and is covered by the default theme background.
    set_tests_properties(host.screenshot.${format} host.screenshot-while-processing.${format} PROPERTIES
        LABELS "e2e;gui"
        TIMEOUT 120
        RESOURCE_LOCK "x11-display;test-home"
        ENVIRONMENT "HOME=${VYREQ_TEST_HOME}"
        PASS_REGULAR_EXPRESSION "screenshot [0-9]+ x [0-9]+, dominant colour 222222")
endforeach()

# A user who zoomed the editor to 1 and enlarged it to the full logical size, with one bell band
# selected and its dynamics on, so that the band-controls row shows in full. The settings file is
# laid anew before each run; the processor would otherwise keep whatever the last run stored.
set(VYREQ_SCALED_HOME "${CMAKE_CURRENT_BINARY_DIR}/scaled-home")
file(MAKE_DIRECTORY "${VYREQ_SCALED_HOME}/.mavo")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/scaled-settings.xml"
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
     "  <VALUE name=\"scale\" val=\"1.0\"/>\n  <VALUE name=\"scaleWidth\" val=\"1.0\"/>\n"
     "  <VALUE name=\"scaleHeight\" val=\"1.0\"/>\n</PROPERTIES>\n")
add_test(NAME host.screenshot-scaled.settings
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_BINARY_DIR}/scaled-settings.xml"
            "${VYREQ_SCALED_HOME}/.mavo/VYR-EQ.xml")
set_tests_properties(host.screenshot-scaled.settings PROPERTIES FIXTURES_SETUP scaledEditorHome)

# VST3 parameter IDs are the hashes of the parameter IDs: Eq02BandOn, selectedband (band 2 of
# 0..15), Eq02BandGain (+14.4 dB), Eq02BandDynamicEnabled.
add_test(NAME host.screenshot-scaled.vst3
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqHost> screenshot "${VYREQ_VST3_BUNDLE}"
            "${CMAKE_CURRENT_BINARY_DIR}/editor-scaled-vst3.png" --while-processing
            --set 257604706=1 --set 393425744=0.13334 --set 597255490=0.7 --set 638767109=1)
set_tests_properties(host.screenshot-scaled.vst3 PROPERTIES
    LABELS "e2e;gui"
    TIMEOUT 120
    FIXTURES_REQUIRED scaledEditorHome
    RESOURCE_LOCK "x11-display"
    ENVIRONMENT "HOME=${VYREQ_SCALED_HOME}"
    PASS_REGULAR_EXPRESSION "screenshot 1600 x 844, dominant colour 222222")

# Menus are desktop windows, so this editor test needs the virtual display: closing one editor
# closes its own menus and leaves another instance's open. It must run, not skip.
add_test(NAME editor.ownMenusCloseWithTheEditor
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqTests> --gtest_filter=VyrSubComponentTest.ClosingTheEditorClosesOnlyItsOwnMenus)
set_tests_properties(editor.ownMenusCloseWithTheEditor PROPERTIES
    LABELS "gui"
    TIMEOUT 120
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# Opening the editor of each module in a real window, switching its selected band and closing it
# changes no parameter. The test program skips these without a display; here they must run.
add_test(NAME e2e.editorOpenCloseKeepsParameters
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqEndToEndTests> --gtest_filter=Modules/EditorOpenCloseTest.*)
set_tests_properties(e2e.editorOpenCloseKeepsParameters PROPERTIES
    LABELS "e2e;gui"
    TIMEOUT 300
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# What outside validators check with an editor open: opened and closed ten times while audio
# runs, two instances' editors at once, parameters set from another thread meanwhile.
add_test(NAME e2e.validatorEditorChecks
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqEndToEndTests>
            --gtest_filter=Modules/ValidatorChecksTest.EditorOpened*:Modules/ValidatorChecksTest.ParametersSetFromAnotherThreadWhileTheEditor*)
set_tests_properties(e2e.validatorEditorChecks PROPERTIES
    LABELS "e2e;gui"
    TIMEOUT 300
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 8 tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# The thread cases that need the editor shown: it opens and closes fifty times per module while
# audio runs, and builds while a host thread restores and another saves the user's colours.
# scripts/thread-check.sh runs them under ThreadSanitizer.
add_test(NAME e2e.threadCasesWithTheEditor
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqEndToEndTests>
            --gtest_filter=Modules/ConcurrentUseTest.EditorOpensAndClosesWhileProcessing/*:Modules/ConcurrentUseTest.ColoursRestoredWhileTheEditorBuildsArriveAsAPair/*)
set_tests_properties(e2e.threadCasesWithTheEditor PROPERTIES
    LABELS "e2e;gui"
    TIMEOUT 600
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 8 tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# Each module's own editor, reached through the X server as a user reaches it (XTEST pointer and
# key events): keys after a click on a control change nothing, a typed number is the value the
# host receives and text that is not wholly a number keeps it, Escape closes the type strip and
# cancels the browser's delete confirmation and leaves the next double click working, the keys
# the editor does not use go on to the host, a right click on a button changes nothing, a double
# click on a band's X removes one band, a group dragged across 0 dB moves by one offset, and
# zooming out through the options menu stops at a readable size that keeps the panel's proportions
# and reopens there, the host's window following each size the editor asks for (LV2's too). They
# must run, not skip.
add_test(NAME e2e.editorKeysThroughTheWindowSystem
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqEndToEndTests> --gtest_filter=Modules/EditorKeysThroughTheWindowSystemTest.*:Modules/EditorZoomThroughTheWindowSystemTest.*)
set_tests_properties(e2e.editorKeysThroughTheWindowSystem PROPERTIES
    LABELS "e2e;gui"
    TIMEOUT 900
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# An idle editor lets its host's event loop sleep and still paints a change at once; it must run,
# not skip.
add_test(NAME editor.idleEditorSleeps
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqTests> --gtest_filter=IdleEditor.*)
set_tests_properties(editor.idleEditorSleeps PROPERTIES
    LABELS "gui"
    TIMEOUT 120
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 2 tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")

# Keys reach the host after a click on any control, a value opened for typing is replaced by what
# is typed, and Escape closes the type strips and cancels the delete confirmation: clicks and keys enter through the real window. They must run, not skip.
add_test(NAME editor.keysAndTypedValues
    COMMAND "${VYREQ_XVFB_RUN}" --auto-servernum "--server-args=-screen 0 1920x1200x24"
            $<TARGET_FILE:VyrEqTests> --gtest_filter=ShownEditorTest.*:EmbeddedEditorTest.*:TypedValueTest.*:DeleteConfirmation.*)
set_tests_properties(editor.keysAndTypedValues PROPERTIES
    LABELS "gui"
    TIMEOUT 120
    RESOURCE_LOCK "x11-display"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
