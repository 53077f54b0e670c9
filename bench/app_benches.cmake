# The application's benches: start-up against a bare Qt window, and playing
# a 20 s MP3 in the player against gst-play-1.0. Run them on an X display,
# e.g. tests/support/with-x.sh build/bench/startup_bench.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_include_directories(startup_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(startup_bench PRIVATE X11::X11)
target_compile_definitions(startup_bench PRIVATE PINPLY_EXE="$<TARGET_FILE:pinply>"
    BARE_WINDOW_EXE="$<TARGET_FILE:bare_window>")
add_dependencies(startup_bench pinply bare_window)

add_executable(player_bench ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp)
target_link_libraries(player_bench PRIVATE pinply_playback)
target_compile_definitions(player_bench PRIVATE PINPLY_EXE="$<TARGET_FILE:pinply>")
add_dependencies(player_bench pinply)

add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
target_include_directories(idle_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(idle_bench PRIVATE PINPLY_EXE="$<TARGET_FILE:pinply>")
add_dependencies(idle_bench pinply)

add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
target_link_libraries(list_bench PRIVATE pinply_playback)
target_compile_definitions(list_bench PRIVATE PINPLY_EXE="$<TARGET_FILE:pinply>")
add_dependencies(list_bench pinply)

add_executable(endings_bench ${CMAKE_CURRENT_LIST_DIR}/endings_bench.cpp)
target_include_directories(endings_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(endings_bench PRIVATE Qt6::DBus)
target_compile_definitions(endings_bench PRIVATE PINPLY_EXE="$<TARGET_FILE:pinply>"
    PINPLY_GEN_MEDIA="${CMAKE_SOURCE_DIR}/tools/gen_media.sh")
add_dependencies(endings_bench pinply)
