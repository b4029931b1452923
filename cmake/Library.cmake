# vesk_library(NAME FOLDER folder [LINKS targets...]): a static library of the .cpp files of
# one folder (not its subfolders), compiled as the shared library needs them (position
# independent, hidden symbols) with the library's warnings, linking the targets it uses.
function(vesk_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIB "" "FOLDER" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${LIB_FOLDER}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${LIB_LINKS})
  target_compile_options(${name} PRIVATE ${VESK_LIBRARY_WARNINGS})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
