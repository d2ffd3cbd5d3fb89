# Tests that need outside tools (poppler, an X server, CUPS, Debian's validators) are added
# only where those tools are found, so that a machine without them still configures and
# builds; the end of configuring says which tests were left out and why.
# tools/test.sh installs every tool, so a full run leaves nothing out.

# ringlume_left_out(TESTS REASON): records tests that will not be added.
function(ringlume_left_out tests reason)
    set_property(GLOBAL APPEND PROPERTY RINGLUME_TESTS_LEFT_OUT "${tests}: ${reason}")
endfunction()

# ringlume_test_tools(VAR TESTS TOOL...): finds each TOOL into the cache variable named as
# the tool in upper case (pdftoppm: PDFTOPPM, xvfb-run: XVFB_RUN) and sets VAR to whether
# all were found; records TESTS as left out otherwise.
function(ringlume_test_tools var tests)
    set(missing)
    foreach(tool IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "${tool}" name)
        string(TOUPPER "${name}" name)
        find_program(${name} ${tool} PATHS /usr/sbin /sbin)
        if(NOT ${name})
            list(APPEND missing ${tool})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        ringlume_left_out("${tests}" "no ${missing}")
        set(${var} FALSE PARENT_SCOPE)
    else()
        set(${var} TRUE PARENT_SCOPE)
    endif()
endfunction()

# Says at the end of configuring which tests were left out.
function(ringlume_report_left_out)
    get_property(left GLOBAL PROPERTY RINGLUME_TESTS_LEFT_OUT)
    if(left)
        list(JOIN left "\n  " left)
        message(NOTICE "Tests left out for want of their tools (tools/test.sh installs them "
                       "all):\n  ${left}")
    else()
        message(STATUS "Every test is added: all the tools the tests need were found")
    endif()
endfunction()
