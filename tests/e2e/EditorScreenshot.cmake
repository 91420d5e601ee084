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

foreach(format IN LISTS VYREQ_SCREENSHOT_FORMATS)
    if(format STREQUAL "vst3")
        set(module "${VYREQ_VST3_BUNDLE}")
    elseif(format STREQUAL "clap")
        set(module "${VYREQ_CLAP_MODULE}")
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
