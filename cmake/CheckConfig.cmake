# cmake -DQWEL_CONFIG=file.json -DQWEL_CONFIG_OUT=out.cpp -P CheckConfig.cmake
# Validates a configuration file as the build does.
cmake_minimum_required(VERSION 3.25)
get_filename_component(PROJECT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/QwelConfig.cmake)
qwel_generate_config(${QWEL_CONFIG} ${QWEL_CONFIG_OUT})
