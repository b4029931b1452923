# The Windows outputs: VeskCommands.dll with its export list and version resource, an import
# library for each toolchain, and the checks of the built DLL. (src/ strips the release DLL.)

# "VeskCommands.dll", not mingw's default "libVeskCommands.dll"; the GNU import library keeps
# the usual "libVeskCommands.dll.a" that the GNU linker finds with -lVeskCommands.
set_target_properties(VeskCommands PROPERTIES PREFIX "" IMPORT_PREFIX "lib")

# The .def file pins the export table to exactly the fourteen plain names.
set(VESK_DEF_FILE ${PROJECT_SOURCE_DIR}/src/api/VeskCommands.def)
target_sources(VeskCommands PRIVATE ${VESK_DEF_FILE})
vesk_version_resource(VeskCommands FILETYPE VFT_DLL DESCRIPTION "${PROJECT_DESCRIPTION}")

# For a MinGW build, the import library for Microsoft's linker and lld-link too, made from the
# .def file (an MSVC build makes its own). Its members are short import records, which those
# linkers accept under /SAFESEH (their default for 32-bit images); the GNU import library's
# are objects that /SAFESEH refuses. It ships with the install tree, so a sub-project, which
# installs nothing, need not make it.
option(VESK_MSVC_IMPORT_LIBRARY "Make VeskCommands.lib for MSVC-style linkers"
       ${PROJECT_IS_TOP_LEVEL})
if(VESK_MSVC_IMPORT_LIBRARY AND MINGW)
  find_program(VESK_LLVM_DLLTOOL llvm-dlltool)
  if(NOT VESK_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found (apt-get install llvm), needed for "
                        "VeskCommands.lib; or configure with -DVESK_MSVC_IMPORT_LIBRARY=OFF")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(vesk_dlltool_machine i386:x86-64)
  else()
    set(vesk_dlltool_machine i386)
  endif()
  set(VESK_MSVC_IMPORT_LIBRARY_FILE ${PROJECT_BINARY_DIR}/VeskCommands.lib)
  add_custom_command(OUTPUT ${VESK_MSVC_IMPORT_LIBRARY_FILE}
    COMMAND ${VESK_LLVM_DLLTOOL} -m ${vesk_dlltool_machine} -d ${VESK_DEF_FILE}
            -l ${VESK_MSVC_IMPORT_LIBRARY_FILE}
    DEPENDS ${VESK_DEF_FILE}
    COMMENT "Making the MSVC-style import library VeskCommands.lib")
  add_custom_target(VeskCommands_msvc_import_library ALL
                    DEPENDS ${VESK_MSVC_IMPORT_LIBRARY_FILE})
endif()

# On the real Win32 binding, and only in this project's own build: the loader program, the PE
# table checks and the end-to-end run under Wine against a test driver (the driver, its
# firmware helper, the installer and the test programs, run by scripts/windows-test.sh).
if(VESK_PLATFORM STREQUAL "windows" AND PROJECT_IS_TOP_LEVEL)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${PROJECT_BINARY_DIR}/tests/windows)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/wine_driver ${PROJECT_BINARY_DIR}/tests/wine_driver)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
