# The folders stand platform <- services <- core <- level/player/objects <- screens <- app: fails when
# a source includes a folder above its own, outside the few calls the game's objects make upwards,
# when anything but main.cpp includes app/, and when a folder has no place in the order.
# cmake -DSOURCE_DIR=<repository>/src -P folder_order.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(rank_platform 0)
set(rank_services 1)
set(rank_core 2)
set(rank_level 3)
set(rank_player 3)
set(rank_objects 3)
set(rank_screens 4)
set(rank_app 5)

# Calls between objects that go upwards by the game's design, as "file -> included header".
set(allowed
  # The level controller tells the HUD of a dove and shows the end panel,
  "level/LevelController.cpp -> screens/DovesCounterController.h"
  "level/LevelController.cpp -> screens/EndingController.h"
  # covers the view before it loads the next scene by name,
  "level/LevelController.cpp -> screens/TransitionController.h"
  "level/LevelController.cpp -> screens/SceneNames.h"
  # and the player calls ShowEnding, asks the pause cog and waits for the cover to lift.
  "player/PlayerController.cpp -> screens/EndingController.h"
  "player/PlayerController.cpp -> screens/PauseController.h"
  "player/PlayerController.cpp -> screens/TransitionController.h"
  # The bot plays again from the end panel once it has come to rest, as a player would.
  "player/AutoPilot.cpp -> screens/EndingController.h"
  # Not a call between objects: the desktop stand-ins' panels write with the game's text label.
  # Drop it once the label sits where services may reach it.
  "services/ServicesOverlay.cpp -> core/TextLabel.h")

file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.cc")
set(pattern "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/[^\"]*\"")
set(found "")
set(seen "")
set(scanned 0)
foreach(file ${sources})
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  math(EXPR scanned "${scanned} + 1")
  if(rel MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
    if(NOT DEFINED rank_${folder})
      list(APPEND found "src/${rel}: the folder ${folder}/ has no place in the order")
      continue()
    endif()
  else()
    set(folder "")  # main.cpp: the entry point, above everything
  endif()
  file(STRINGS "${file}" lines REGEX "${pattern}")
  foreach(line ${lines})
    string(REGEX MATCH "\"([a-z_]+/[^\"]*)\"" header "${line}")
    set(header "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(NOT DEFINED rank_${target})
      continue()  # a library's header, such as nlohmann/json.hpp
    endif()
    if(folder STREQUAL "" OR folder STREQUAL target)
      continue()
    endif()
    if(target STREQUAL "app")
      list(APPEND found "src/${rel}: includes ${header} (only main.cpp may include app/)")
    elseif(rank_${target} GREATER rank_${folder})
      set(entry "${rel} -> ${header}")
      if(entry IN_LIST allowed)
        list(APPEND seen "${entry}")
      else()
        list(APPEND found "src/${rel}: includes ${header}, above ${folder}/")
      endif()
    endif()
  endforeach()
endforeach()
if(scanned EQUAL 0)
  message(FATAL_ERROR "no game sources under ${SOURCE_DIR}")
endif()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "includes against the folder order:\n  ${lines}")
endif()
list(LENGTH seen upward)
message(STATUS "${scanned} game sources keep the folder order (${upward} allowed calls upwards)")
