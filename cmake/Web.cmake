# The web build: the game's libraries and the page's entry point compiled to
# WebAssembly by Debian's Emscripten (the `web` preset), written with the
# page and the assets the native build baked into build/web/, a folder any
# static server serves.
#
# No Emscripten ports (they would download at build time): WebGL, OpenAL
# and html5.h come with Emscripten, stb_vorbis and nlohmann from Debian's
# headers, staged in a folder of their own so that the system's include
# folder (glibc's headers) never reaches the wasm compiler.
set(QWEL_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "the native build whose baked assets the page ships")
set(QWEL_ASSET_DIR ${QWEL_NATIVE_BUILD}/assets CACHE INTERNAL "baked assets")
set(QWEL_WEB_OUT ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "the folder the page is written to")

# The optimised link runs Emscripten's JS optimiser, which needs Debian's
# node-acorn: node finds it through NODE_PATH, set for every link here.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# -O2 with link-time optimisation: size-optimised builds reach the first
# frame markedly later.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
add_compile_options(-flto)
add_link_options(-flto)
# Exceptions are the failure policy everywhere; without this a throw never reaches its catch.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The page's pictures (the icons, the share picture) as 256-colour palette
# PNGs: a third of the bytes or less, and their flat-shaded art keeps its
# look (mean error under 1/255). No dithering: its noise costs a fifth more
# bytes and the gradients show no bands without it. pngquant fails the build
# when no palette keeps a picture close (--quality's floor) rather than ship
# a banded one.
find_program(QWEL_PNGQUANT pngquant REQUIRED)
set(QWEL_PNGQUANT_OPTIONS --force --strip --speed 1 --nofs --quality 80-95)
# The favicon's container (icoutils), holding one PNG per size.
find_program(QWEL_ICOTOOL icotool REQUIRED)

set(staged ${CMAKE_BINARY_DIR}/staged-include)
file(MAKE_DIRECTORY ${staged})
foreach(dir nlohmann stb)
  if(NOT EXISTS ${staged}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${staged}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staged})
add_library(qwel_stb INTERFACE)
target_include_directories(qwel_stb SYSTEM INTERFACE ${staged})
# find_package(nlohmann_json) in the shared CMake files finds the target above.
set(finder ${CMAKE_BINARY_DIR}/staged-cmake)
file(WRITE ${finder}/nlohmann_jsonConfig.cmake "# the staged headers' target is made by cmake/Web.cmake\n")
file(WRITE ${finder}/nlohmann_jsonConfigVersion.cmake
     "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${finder} CACHE PATH "" FORCE)

set(QWEL_TESTS OFF)
add_subdirectory(src)
# The sound worker's module: the synthesiser's library for the page.
add_subdirectory(tools/synth_sounds ${CMAKE_BINARY_DIR}/synth_sounds)

# Code the page runs once on a small input (the sound length table) or only
# for a script, a replay or the tests' state lines (the simulator's session,
# the script and replay formats) compiled for size: 33 kB less wasm (5 kB
# gzip), none of it in a frame. The rest stays at -O2: a build optimised for
# size throughout reached the first frame markedly later.
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/src/app/host/replay.cpp ${PROJECT_SOURCE_DIR}/src/app/host/script.cpp
  ${PROJECT_SOURCE_DIR}/src/app/sim/session.cpp ${PROJECT_SOURCE_DIR}/src/app/sim/state_dump.cpp
  ${PROJECT_SOURCE_DIR}/src/app/sim/timeline.cpp ${PROJECT_SOURCE_DIR}/src/app/sim/options.cpp
  ${PROJECT_SOURCE_DIR}/src/app/sim/bot.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/src/app PROPERTIES COMPILE_OPTIONS -Os)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/sim/sound_lengths.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/src/platform/sim PROPERTIES COMPILE_OPTIONS -Os)
# The online board's client runs only when a board is configured, and then
# once per answer, never on a frame's path.
set(board ${PROJECT_SOURCE_DIR}/src/platform/board)
set_source_files_properties(${board}/board_api.cpp ${board}/board_client.cpp ${board}/board_keep.cpp
  ${board}/board_services.cpp ${board}/board_url.cpp ${board}/entry_keep.cpp ${board}/fetch_http.cpp
  DIRECTORY ${board} PROPERTIES COMPILE_OPTIONS -Os)
