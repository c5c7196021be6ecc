# The game as a page: WebAssembly with the browser's fetch, WebGL (or a 2D canvas) and Web Audio.
# SDL2, Box2D and pugixml come from CMAKE_PREFIX_PATH, built from Debian's sources by scripts/web.sh;
# nlohmann-json's headers are copied into that prefix; OpenAL is emscripten's own.
find_package(SDL2 CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_path(SOARLOOP_WEB_JSON nlohmann/json.hpp REQUIRED)

# The same target names as the desktop build, so src/ builds unchanged (SDL's own config names SDL2::SDL2).
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SOARLOOP_WEB_JSON})
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_OPTIONS -lopenal)
# No threads (the page gives no shared memory without special headers) and no curl: fetch does it.
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(CURL::libcurl INTERFACE IMPORTED)

include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/include)

# Exceptions are caught: damaged saves and data files are recovered from, as on the desktop.
add_compile_options(-fexceptions)
# emscripten predefines `unix`, which the game uses as a plain name.
add_compile_options(-Uunix -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

add_subdirectory(src)
add_subdirectory(web)
