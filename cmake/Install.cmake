# What `cmake --install` puts where (GNUInstallDirs): the library, the header, the CMake
# package (imported target VeskCommands::VeskCommands) and pkg-config's file, the licence and
# the changelog; on Windows also the MSVC-style import library, the .def file and, as the
# component "debug", the release DLL's debug information.
include(CMakePackageConfigHelpers)

set(VESK_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeskCommands)

install(TARGETS VeskCommands EXPORT VeskCommandsTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${VESK_PUBLIC_INCLUDE}/VeskCommands.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT VeskCommandsTargets NAMESPACE VeskCommands::
        DESTINATION ${VESK_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VeskCommandsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VeskCommandsConfig.cmake
                              INSTALL_DESTINATION ${VESK_CMAKE_PACKAGE_DIR})
# Any 1.x satisfies a request for 1.y with y <= x; the pointer size must match (a 32-bit DLL
# cannot load into a 64-bit program). Each architecture installs a tree of its own, and a
# tree of the other one is refused by name rather than as CMake's bare "(32bit)".
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VeskCommandsConfigVersionBasic.cmake
                                 COMPATIBILITY SameMajorVersion)
file(READ ${PROJECT_BINARY_DIR}/VeskCommandsConfigVersionBasic.cmake VESK_BASIC_VERSION_CHECK)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VESK_ARCHITECTURE x64)
  set(VESK_OTHER_ARCHITECTURE x86)
else()
  set(VESK_ARCHITECTURE x86)
  set(VESK_OTHER_ARCHITECTURE x64)
endif()
math(EXPR VESK_POINTER_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
configure_file(${PROJECT_SOURCE_DIR}/cmake/VeskCommandsConfigVersion.cmake.in
               ${PROJECT_BINARY_DIR}/VeskCommandsConfigVersion.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VeskCommandsConfig.cmake
              ${PROJECT_BINARY_DIR}/VeskCommandsConfigVersion.cmake
        DESTINATION ${VESK_CMAKE_PACKAGE_DIR})

# The .pc file finds the prefix from its own place, so that an unpacked archive works where
# it lies.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VESK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH vesk_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" vesk_pc_up "${vesk_pc_up}")
  set(VESK_PC_PREFIX "\${pcfiledir}/${vesk_pc_up}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/VeskCommands.pc.in
               ${PROJECT_BINARY_DIR}/VeskCommands.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VeskCommands.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
  if(VESK_MSVC_IMPORT_LIBRARY_FILE)
    install(FILES ${VESK_MSVC_IMPORT_LIBRARY_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  # For toolchains that make their own import library from the export list.
  install(FILES ${VESK_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(VESK_SPLIT_DEBUG_INFO)
    install(FILES $<TARGET_FILE:VeskCommands>.debug DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT debug)
  endif()
  # Beside the folders, as a Windows archive has them.
  set(VESK_DOC_DESTINATION .)
else()
  set(VESK_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${VESK_DOC_DESTINATION})
# The documents the README links, so that its links resolve in an unpacked archive too.
file(GLOB vesk_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${vesk_docs} DESTINATION ${VESK_DOC_DESTINATION}/docs)
# The JSON Schemas of veskctl's documents and of the device profile.
file(GLOB vesk_schemas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/schema/*.schema.json)
install(FILES ${vesk_schemas} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/VeskCommands/schema)
# And beside the documents, whose links name them as the source tree holds them.
install(FILES ${vesk_schemas} DESTINATION ${VESK_DOC_DESTINATION}/schema)

# vesk_install_split_debug(TARGET DESTINATION): the installed copy of TARGET is stripped and
# names <file>.debug (with its checksum), which holds its symbols and debug information and is
# installed beside it as the component "debug", where a debugger looks. The build tree's
# binary keeps everything, for the tests and the benchmarks.
function(vesk_install_split_debug target destination)
  set(name $<TARGET_FILE_NAME:${target}>)
  set(split ${PROJECT_BINARY_DIR}/split-debug/${name}.debug)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/split-debug)
  # cpack installs each component on its own, "debug" first, so whichever runs first makes the
  # debug file and both take that one. objcopy stamps a Windows image with SOURCE_DATE_EPOCH.
  set(make_split "")
  if(DEFINED VESK_SOURCE_DATE_EPOCH)
    set(make_split "set(ENV{SOURCE_DATE_EPOCH} \"${VESK_SOURCE_DATE_EPOCH}\")")
  endif()
  string(APPEND make_split "
    if(\"$<TARGET_FILE:${target}>\" IS_NEWER_THAN \"${split}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug
                              \"$<TARGET_FILE:${target}>\" \"${split}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  install(CODE "${make_split}
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=${split}\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
  install(CODE "${make_split}
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    file(COPY_FILE \"${split}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}.debug\")"
          COMPONENT debug)
endfunction()
if(NOT WIN32)
  vesk_install_split_debug(VeskCommands ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET veskctl)
  vesk_install_split_debug(veskctl ${CMAKE_INSTALL_BINDIR})
endif()
if(COMMAND vesk_link_map)
  vesk_link_map(VeskCommands)
  if(TARGET veskctl)
    vesk_link_map(veskctl)
  endif()
endif()

# THIRD-PARTY-NOTICES: the licence texts of what the shipped binaries carry, from the Debian
# packages this build took them from (made at every build, rewritten only when it changes),
# and the same list as JSON for the archives' bills of materials. In both archives, since
# the debug files describe the same binaries.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(WIN32)
  set(vesk_release_platform windows)
else()
  set(vesk_release_platform linux)
endif()
if(NOT DEFINED VESK_NOTICES)
  set(VESK_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
  set(VESK_COMPONENTS_JSON ${PROJECT_BINARY_DIR}/release-components.json)
endif()
add_custom_target(vesk_notices ALL
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/release/components.py
          --platform ${vesk_release_platform} --cxx ${CMAKE_CXX_COMPILER}
          --objdump ${CMAKE_OBJDUMP} --title "${PROJECT_NAME} ${PROJECT_VERSION}"
          --notices ${VESK_NOTICES} --json ${VESK_COMPONENTS_JSON}
  BYPRODUCTS ${VESK_NOTICES} ${VESK_COMPONENTS_JSON}
  COMMENT "Listing the third-party components and their notices"
  VERBATIM)
install(FILES ${VESK_NOTICES} DESTINATION ${VESK_DOC_DESTINATION})
install(FILES ${VESK_NOTICES} DESTINATION ${VESK_DOC_DESTINATION} COMPONENT debug)
