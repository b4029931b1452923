# The release archives, made by cpack from the install rules: a ZIP on Windows (win32 for x86,
# win64 for x64), a tar.gz on Linux, each with one top folder named after it; the shipped
# binaries' debug information goes into an archive of its own ("-debug"), and SHA256SUMS
# beside them lists every archive. Each holds THIRD-PARTY-NOTICES and its bill of materials.
set(CPACK_PACKAGE_NAME VeskCommands)
set(CPACK_PACKAGE_VENDOR "${VESK_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  # One archive for each architecture, as each has a tree of its own.
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(vesk_archive ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_ARCHIVE_LIBRARY_FILE_NAME ${vesk_archive})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${vesk_archive}-debug)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# In the build folder, out of the way of the build.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Then rewritten so that the same commit gives the same bytes, each with its bill of
# materials, and listed in SHA256SUMS (cmake/Release.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Release.cmake)
set(CPACK_VESK_PYTHON ${Python3_EXECUTABLE})
set(CPACK_VESK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VESK_COMPONENTS_JSON ${VESK_COMPONENTS_JSON})
set(CPACK_VESK_SOURCE_DATE_EPOCH ${VESK_SOURCE_DATE_EPOCH})
include(CPack)
