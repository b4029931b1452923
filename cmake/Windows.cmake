# The Windows outputs: VeskCommands.dll with its import library, export list and version
# resource, the header installed beside them, and the checks of the built DLL.

# "VeskCommands.dll", not mingw's default "libVeskCommands.dll"; the import library keeps the
# usual "libVeskCommands.dll.a" that the GNU linker finds with -lVeskCommands.
set_target_properties(VeskCommands PROPERTIES PREFIX "" IMPORT_PREFIX "lib")

# The .def file pins the export table to exactly the fourteen plain names.
configure_file(${PROJECT_SOURCE_DIR}/src/api/VeskCommands.rc.in
               ${PROJECT_BINARY_DIR}/VeskCommands.rc @ONLY)
target_sources(VeskCommands PRIVATE ${PROJECT_SOURCE_DIR}/src/api/VeskCommands.def
                                    ${PROJECT_BINARY_DIR}/VeskCommands.rc)

include(GNUInstallDirs)
install(TARGETS VeskCommands
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/VeskCommands.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# For other toolchains, which make their own import library from the export list.
install(FILES ${PROJECT_SOURCE_DIR}/src/api/VeskCommands.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET veskctl)
  install(TARGETS veskctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# On the real Win32 binding: the loader program and the PE table check.
if(VESK_PLATFORM STREQUAL "windows")
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${PROJECT_BINARY_DIR}/tests/windows)
  # The end-to-end run under Wine against a test driver: the driver, its firmware helper, the
  # installer and the test programs (run by scripts/windows-test.sh).
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/wine_driver ${PROJECT_BINARY_DIR}/tests/wine_driver)
endif()
