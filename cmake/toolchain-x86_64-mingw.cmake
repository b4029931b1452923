# Cross compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VESK_MINGW_TRIPLET x86_64-w64-mingw32)
# A 64-bit prefix: a prefix is of one architecture for life.
set(VESK_WINE_RUN "--win64;${CMAKE_BINARY_DIR}/wineprefix64")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
