#!/usr/bin/env bash
# Builds Qt Core, Gui and Widgets for 64-bit Windows, statically, from the source of Debian's
# qt6-base package, with the host tools of Debian's Qt (QT_HOST_PATH=/usr), into a cache folder
# outside the checkout. Prints that folder on its last line. Does nothing but print it when the
# cache already holds a complete build of the same source, flags and compiler; a build that was
# cut short (a session or CI run ended) goes on where it stopped.
#   QD_QT_CACHE=DIR   where cached builds live (default ${XDG_CACHE_HOME:-~/.cache}/quorvale-decrypt)
#   QD_JOBS=N         parallel compile jobs (default: the number of cores)
#   --configure-only  set up, fetch the source and configure it, then stop (nothing is compiled
#                     or cached); also with QD_CONFIGURE_ONLY=1, as every build script honours it
#   --prepare         set up, fetch the source and configure it in the cache's work folder, then
#                     stop: the next run compiles it. What needs the network and apt's lock is
#                     then done, so the compiling can run beside other work (CI does).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
configure_only=false
prepare_only=false
[ "${1:-}" != --configure-only ] && [ -z "${QD_CONFIGURE_ONLY:-}" ] || configure_only=true
[ "${1:-}" != --prepare ] || prepare_only=true

# The toolchain file Qt is configured with names the cross compilers and Wine, so all of
# tools/windows/setup.sh is needed here, not only the compilers.
"$root/tools/windows/setup.sh"
"$root/tools/install_packages.sh" dpkg-dev xz-utils qt6-base-dev qt6-base-dev-tools

# Debian's source packages come from the same archive as its binary ones.
sources=/etc/apt/sources.list.d/quorvale-deb-src.sources
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$suite" "$suite" | $sudo tee "$sources" >/dev/null
  $sudo apt-get update -qq
fi

# Only what the window uses is built; tablet events need src/3rdparty/wintab, which Debian's
# source leaves out. Direct2D (a second copy of the Windows platform plugin), FreeType, JPEG and
# GIF are not needed by the window and cost a third of the build time; the DirectWrite 3 font
# database is compiled only together with Direct2D, so it goes too (GDI fonts are the default).
flags=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_freetype=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
)
# Widgets, dialogs and styles the window never shows (its pages are labels, buttons, group boxes,
# list boxes, a combo box, a progress bar, a tab bar and a plain text log; its boxes are message
# boxes and the file dialog, with the list and tree views, line edit and completer that dialog
# uses; the system's own style, windowsvista, draws them), and parts of Gui and Core that only
# other programs use: text formats it neither reads nor writes (ODF, Markdown, PDF), animated
# and recorded pictures, undo stacks, the PPM and XBM image formats, other calendars, and
# shared memory, tray icons and command line parsing. Some stay although the window does not use
# them, because Qt 6.4 compiles code that needs them whatever the features: menus, menu bars,
# tool bars and main windows (src/widgets/compat/removed_api.cpp includes qmenubar.h and
# qtoolbar.h, and a tool bar needs a main window), and command link buttons, input dialogs and
# table views (the windowsvista style names them). Features that change how the window behaves
# beyond what it shows stay too: UI effects (the system asks for them), gestures, session
# management (logging off closes the window as it asks), time zones and processes.
flags+=(
  -DFEATURE_style_fusion=OFF -DFEATURE_style_stylesheet=OFF
  -DFEATURE_datetimeedit=OFF -DFEATURE_calendarwidget=OFF
  -DFEATURE_textbrowser=OFF -DFEATURE_splashscreen=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_toolbox=OFF -DFEATURE_dockwidget=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_statusbar=OFF -DFEATURE_dial=OFF -DFEATURE_scroller=OFF
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_keysequenceedit=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
  -DFEATURE_progressdialog=OFF -DFEATURE_errormessage=OFF
  -DFEATURE_wizard=OFF -DFEATURE_tablewidget=OFF
  -DFEATURE_treewidget=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_columnview=OFF
  -DFEATURE_undoview=OFF -DFEATURE_formlayout=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_picture=OFF -DFEATURE_undocommand=OFF
  -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_systemtrayicon=OFF
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
  -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_commandlineparser=OFF
  -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF -DFEATURE_islamiccivilcalendar=OFF
  -DFEATURE_transposeproxymodel=OFF -DFEATURE_concatenatetablesproxymodel=OFF
)
# Plugins the program does not load: the ICO image reader (its pictures are PNG; its icon is a
# Windows resource). Each plugin compiles its own precompiled header, which costs more than the
# plugin's sources.
flags+=(-DFEATURE_ico=OFF)
# Edits of the source, each a file and a sed expression that must change it.
# Qt 6.4.2's Windows plugin still reaches for OpenGL where "dynamic OpenGL" is on, even with
# OpenGL itself off; this makes that code need both, as everywhere else in the plugin.
patches=(
  'src/plugins/platforms/windows/qwindowswindow.cpp'
  's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(opengl) \&\& QT_CONFIG(dynamicgl)/'
)
# The "minimal" platform plugin is neither linked into the program (a static Qt links only the
# default platform, windows) nor used by its tests (they run the real window under Wine); the
# frame buffer and device discovery libraries of src/platformsupport serve only Linux plugins.
patches+=(
  'src/plugins/platforms/CMakeLists.txt' 's/^    add_subdirectory(minimal)$/    # minimal: not built/'
  'src/CMakeLists.txt' 's/^    add_subdirectory(platformsupport)$/    # platformsupport: not built/'
)
# HarfBuzz is written to be compiled as one translation unit (its own harfbuzz.cc includes every
# source); compiled in batches of 16 it takes a fraction of the time of its 53 files one by one.
harfbuzz_cmake=src/3rdparty/harfbuzz-ng/CMakeLists.txt
harfbuzz_unity='set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)'
version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
key="$(printf '%s\n' "$version" "$compiler" "${flags[@]}" "${patches[@]}" "$harfbuzz_unity" |
  sha256sum | cut -c1-12)"
cache="${QD_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvale-decrypt}"
prefix="$cache/qt-$version-mingw64-$key"

if [ -f "$prefix/.complete" ] && ! $configure_only; then
  echo "$prefix"
  exit 0
fi

# Two runs at once of the same build (a CI run beside a developer's build) would build into one
# work folder: the second waits for the first, then finds its result.
mkdir -p "$cache"
if ! $configure_only; then
  exec 9>"$cache/qt-build-$key.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
fi

work="$cache/work-$key"
$configure_only && work="$(mktemp -d)"
rm -rf "$prefix"
# A work folder configured where it no longer is (the cache mounted elsewhere, as in CI's root)
# cannot go on: CMake's cache names its old place.
if [ -f "$work/configured" ] && ! grep -qxF "CMAKE_CACHEFILE_DIR:INTERNAL=$work/build" "$work/build/CMakeCache.txt" 2>/dev/null; then
  rm -f "$work/configured"
fi
if [ -f "$work/configured" ]; then
  echo "Qt for Windows: going on with the build in $work" >&2
else
  rm -rf "$work"
  mkdir -p "$work"
  (
    cd "$work"
    # The source matching the installed host tools, Debian's patches applied.
    apt-get source --download-only "qt6-base=$version" >/dev/null 2>&1
    dpkg-source -x --no-check qt6-base_*.dsc source >/dev/null
    rm -f qt6-base_*
    set -- "${patches[@]}"
    while [ $# -gt 0 ]; do
      cp "source/$1" "source/$1.orig"
      sed -i "$2" "source/$1"
      ! cmp -s "source/$1" "source/$1.orig" || { echo "Qt for Windows: the edit $2 does not apply to $1" >&2; exit 1; }
      rm "source/$1.orig"
      shift 2
    done
    printf '\n%s\n' "$harfbuzz_unity" >>"source/$harfbuzz_cmake"
  )
  cmake -G Ninja -S "$work/source" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${flags[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
  if $configure_only; then
    rm -rf "$work"
    echo "Qt for Windows: configured"
    exit 0
  fi
  touch "$work/configured"
fi
if $prepare_only; then
  echo "Qt for Windows: configured in $work"
  exit 0
fi
cmake --build "$work/build" -j "${QD_JOBS:-$(nproc)}"
cmake --install "$work/build" >/dev/null
cp -r "$work/source/LICENSES" "$prefix/LICENSES"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
