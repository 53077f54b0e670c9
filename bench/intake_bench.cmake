# The intake's folder search next to find. Run it on an X display, e.g.
# tests/support/with-x.sh build/bench/intake_bench.
add_executable(intake_bench ${CMAKE_CURRENT_LIST_DIR}/intake_bench.cpp)
target_link_libraries(intake_bench PRIVATE pinply_intake pinply_playback)
