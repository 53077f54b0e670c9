# The demo folder that the run command plays when it is given nothing:
# build/demo with a tune of our own (MIDI) and a short video of our character
# (AVI), both made here from our own sources.
set(PINPLY_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)

add_executable(make_demo_tune ${CMAKE_CURRENT_LIST_DIR}/make_demo_tune.cpp)
set_target_properties(make_demo_tune PROPERTIES AUTOMOC OFF)

add_custom_command(
    OUTPUT ${PINPLY_DEMO_DIR}/pinori_tune.mid
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PINPLY_DEMO_DIR}
    COMMAND make_demo_tune ${PINPLY_DEMO_DIR}/pinori_tune.mid
    DEPENDS make_demo_tune
    COMMENT "Writing the demo tune"
    VERBATIM)

add_custom_command(
    OUTPUT ${PINPLY_DEMO_DIR}/pinori_dance.avi
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PINPLY_DEMO_DIR}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_demo_video.sh ${PINPLY_DEMO_DIR}/pinori_dance.avi 6
            ${CMAKE_SOURCE_DIR}/resources/art/character.jpg
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_demo_video.sh
            ${CMAKE_SOURCE_DIR}/resources/art/character.jpg
    COMMENT "Making the demo video"
    VERBATIM)

add_custom_target(demo_media
    DEPENDS ${PINPLY_DEMO_DIR}/pinori_tune.mid ${PINPLY_DEMO_DIR}/pinori_dance.avi)
