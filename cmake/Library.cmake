# vesk_library(NAME FOLDER folder [LINKS targets...]): a static library of the .cpp files of
# one folder (not its subfolders), compiled as the shared library needs them (position
# independent, hidden symbols) with the library's warnings, linking the targets it uses; with
# debug information where the release DLL keeps it in a file of its own.
function(vesk_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIB "" "FOLDER" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${LIB_FOLDER}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${LIB_LINKS})
  target_compile_options(${name} PRIVATE ${VESK_LIBRARY_WARNINGS})
  if(VESK_SPLIT_DEBUG_INFO)
    target_compile_options(${name} PRIVATE -g)
  endif()
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vesk_version_resource(TARGET FILETYPE VFT_DLL|VFT_APP DESCRIPTION text): the target's
# version resource (Windows), from the one template.
function(vesk_version_resource target)
  cmake_parse_arguments(PARSE_ARGV 1 RC "" "FILETYPE;DESCRIPTION" "")
  set(VESK_RC_FILETYPE ${RC_FILETYPE})
  set(VESK_RC_DESCRIPTION "${RC_DESCRIPTION}")
  get_target_property(VESK_RC_NAME ${target} OUTPUT_NAME)
  if(NOT VESK_RC_NAME)
    set(VESK_RC_NAME ${target})
  endif()
  if(RC_FILETYPE STREQUAL "VFT_DLL")
    set(VESK_RC_FILE ${VESK_RC_NAME}.dll)
  else()
    set(VESK_RC_FILE ${VESK_RC_NAME}.exe)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
