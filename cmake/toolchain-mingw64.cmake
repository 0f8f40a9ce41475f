# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for std::thread).
# Programs are linked statically, so each .exe needs nothing beside it on a bare Windows; tests
# run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), which ctest puts before every test command.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QD_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every run (tests, and GoogleTest's listing of the tests at build time) gets a Wine prefix of the
# build folder, made on first use, without Wine's debug output and without the .NET and HTML
# installers a new prefix would otherwise offer.
find_program(QD_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${QD_WINE})

# The window: Qt 6 for Windows built by tools/windows/build-qt.sh (a static Qt in QD_QT_PREFIX),
# whose build tools (moc, rcc, uic) are the host's Qt of the same version.
if(QD_QT_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QD_QT_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${QD_QT_PREFIX})
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
