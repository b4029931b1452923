# The same commit builds the same bytes, in any folder, at any time, under any umask.
#
# VESK_SOURCE_DATE_EPOCH: the one time stamp the release files carry, that of the last commit
# (SOURCE_DATE_EPOCH when the caller sets it; 0 outside a git checkout). The PE linker and
# objcopy stamp a Windows image with the time they run unless SOURCE_DATE_EPOCH is set, so
# every command that writes one runs under it (VESK_STAMPED: the prefix for such a command).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VESK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE VESK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(NOT VESK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(VESK_SOURCE_DATE_EPOCH 0)
  endif()
endif()
set(VESK_STAMPED ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VESK_SOURCE_DATE_EPOCH})
if(MINGW)
  set(CMAKE_C_LINKER_LAUNCHER ${VESK_STAMPED})
  set(CMAKE_CXX_LINKER_LAUNCHER ${VESK_STAMPED})
endif()

# No build folder in the debug information (the compilation directory and the file names):
# the source tree's files are named from its root, the build tree's under "build".
add_compile_options("-fdebug-prefix-map=${PROJECT_SOURCE_DIR}/="
                    "-fdebug-prefix-map=${PROJECT_BINARY_DIR}=build")

# vesk_link_map(TARGET): the linker writes <file>.map beside TARGET's file, naming every
# archive member and library that went into it; the notices test reads it.
function(vesk_link_map target)
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
endfunction()

# Made by the install rules (cmake/Install.cmake), read by the release checks.
set(VESK_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
set(VESK_COMPONENTS_JSON ${PROJECT_BINARY_DIR}/release-components.json)
