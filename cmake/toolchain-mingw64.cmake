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
  # A build folder configured before with another Qt (other flags, another key) keeps that Qt's
  # package folders in its cache, and the programs would link it beside this Qt's licences: the
  # Qt folders found elsewhere are forgotten, so this Qt is found.
  get_cmake_property(qd_cached CACHE_VARIABLES)
  foreach(qd_variable IN LISTS qd_cached)
    if(qd_variable MATCHES "^Qt6.*_DIR$")
      string(FIND "$CACHE{${qd_variable}}" "${QD_QT_PREFIX}/" qd_at)
      if(NOT qd_at EQUAL 0)
        unset(${qd_variable} CACHE)
      endif()
    endif()
  endforeach()
endif()
