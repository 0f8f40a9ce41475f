option(QD_STATIC "Link the programs with no shared library at all (Linux: a static PIE, for older systems)" OFF)
option(QD_PRERELEASE "Mark the programs' version as a pre-release (shown as \" [Beta]\")" OFF)

# One interface target carries the compile settings of the project's own code.
add_library(qd_settings INTERFACE)
target_compile_features(qd_settings INTERFACE cxx_std_20)
target_compile_options(qd_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
target_compile_definitions(qd_settings INTERFACE
  QD_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  QD_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  QD_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  QD_VERSION_TWEAK=${PROJECT_VERSION_TWEAK}
  QD_VERSION_PRERELEASE=$<BOOL:${QD_PRERELEASE}>)

# Sanitizer builds carry line tables only (-g1, after the build type's -g): a report names each
# frame's function, file and line, and nothing reads the rest of the debugging information, which
# costs a tenth of these builds' compile time.
if(QD_SANITIZE)
  add_compile_options(-fsanitize=${QD_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=${QD_SANITIZE})
endif()

# A static program needs the C library only of the kernel it runs on: the command line for servers
# whose glibc is older than the build machine's. Position-independent, as Debian links its programs.
if(QD_STATIC AND NOT WIN32)
  add_link_options(-static-pie)
endif()

# The Windows programs, packaged from this build as they are, carry no trace of where or when they
# were built: source paths relative to the checkout, and no link time in the PE header (the Linux
# packages get both from dpkg-buildflags and SOURCE_DATE_EPOCH).
if(WIN32)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Folders that installing creates get fixed permissions, not the installing user's umask: the
# packages made from an install (the Windows .zip) hold the same bytes whoever builds them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
