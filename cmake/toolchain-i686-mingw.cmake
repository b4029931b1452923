# Cross compiling for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VESK_MINGW_TRIPLET i686-w64-mingw32)
set(VESK_WINE_RUN "${CMAKE_BINARY_DIR}/wineprefix")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
