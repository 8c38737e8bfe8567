# The front-end: built with npm, every file Brotli-compressed into a generated
# source that the desktop program and the bridge link. Without the front-end
# neither program is built (there is no page to serve).
if(NOT CORVANE_BUILD_UI)
  return()
endif()

# Only the Node and npm pinned by scripts/setup build the front-end, never
# whichever node the machine has: searched afresh on every configure, so a
# build folder made before the pin cannot keep an older choice.
set(CORVANE_NODE_BIN "${CMAKE_SOURCE_DIR}/.tools/node/node_modules/.bin")
unset(CORVANE_NPM CACHE)
find_program(CORVANE_NPM npm PATHS "${CORVANE_NODE_BIN}" NO_DEFAULT_PATH NO_CACHE)
if(NOT CORVANE_NPM)
  message(FATAL_ERROR "CORVANE_BUILD_UI needs the pinned npm in ${CORVANE_NODE_BIN} "
                      "(run scripts/setup, or configure with -DCORVANE_BUILD_UI=OFF)")
endif()
# npm and the tools it starts find node through PATH.
set(CORVANE_WITH_NODE ${CMAKE_COMMAND} -E env --modify "PATH=path_list_prepend:${CORVANE_NODE_BIN}")
if(NOT EXISTS "${CMAKE_SOURCE_DIR}/ui/node_modules/.bin/vite")
  message(FATAL_ERROR "ui/node_modules is missing: run scripts/setup first")
endif()

add_executable(corvane-embed-assets tools/embed_assets.cpp src/shells/assets.cpp)
target_include_directories(corvane-embed-assets PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(corvane-embed-assets PRIVATE PkgConfig::BROTLI)

file(GLOB_RECURSE CORVANE_UI_INPUTS CONFIGURE_DEPENDS
     "${CMAKE_SOURCE_DIR}/ui/src/*" "${CMAKE_SOURCE_DIR}/ui/public/*")
list(FILTER CORVANE_UI_INPUTS EXCLUDE REGEX "\\.test\\.tsx?$")
set(CORVANE_UI_DIST "${CMAKE_BINARY_DIR}/ui-dist")
set(CORVANE_UI_GENERATED "${CMAKE_BINARY_DIR}/generated/compiled_assets.cpp")

# The build goes to the build folder, not ui/dist, so that several build
# folders never write over each other's output.
add_custom_command(
  OUTPUT "${CORVANE_UI_GENERATED}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND ${CORVANE_WITH_NODE} PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
          "${CORVANE_NPM}" run --silent build -- --outDir "${CORVANE_UI_DIST}" --emptyOutDir --logLevel warn
  COMMAND corvane-embed-assets "${CORVANE_UI_DIST}" "${CORVANE_UI_GENERATED}"
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui"
  DEPENDS ${CORVANE_UI_INPUTS}
          "${CMAKE_SOURCE_DIR}/ui/index.html" "${CMAKE_SOURCE_DIR}/ui/package.json"
          "${CMAKE_SOURCE_DIR}/ui/package-lock.json" "${CMAKE_SOURCE_DIR}/ui/vite.config.ts"
          "${CMAKE_SOURCE_DIR}/ui/tsconfig.json" "${CMAKE_SOURCE_DIR}/VERSION" corvane-embed-assets
  COMMENT "Building the front-end and compressing it into the programs"
  VERBATIM)

add_library(corvane_ui_assets STATIC "${CORVANE_UI_GENERATED}")
target_link_libraries(corvane_ui_assets PUBLIC corvane_core)

pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(corvane-bridge src/shells/bridge/bridge_main.cpp)
target_link_libraries(corvane-bridge PRIVATE corvane_ui_assets corvane_core PkgConfig::HTTPLIB Threads::Threads)

if(CORVANE_BUILD_DESKTOP)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  file(GLOB CORVANE_DESKTOP_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/shells/desktop/*.cpp")
  add_executable(corvane-studio ${CORVANE_DESKTOP_SOURCES})
  target_link_libraries(corvane-studio PRIVATE corvane_ui_assets corvane_core PkgConfig::WEBKIT Threads::Threads)
endif()
