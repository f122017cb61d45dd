# The time that a release's files carry, so that two builds of one commit
# make the same bytes: SOURCE_DATE_EPOCH where it is set (as Debian's tools
# set it), else the time of the last commit of the checkout.
#
#   source_date_epoch(SOURCE_DIR VARIABLE)

function(source_date_epoch source_dir out)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      message(FATAL_ERROR "${source_dir} is not a git checkout: set SOURCE_DATE_EPOCH "
              "to the release's time, in seconds since 1970")
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH='${epoch}': not a number of seconds since 1970")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
