# nlohmann-json is header-only and the same on every system: a cross build takes the build
# machine's copy. Only its own folder is copied onto the include path, never the build
# machine's whole /usr/include, whose C library headers would shadow the target's.
set(FLOX_NLOHMANN_JSON_HEADERS /usr/include/nlohmann CACHE PATH
    "The build machine's nlohmann-json headers, for a cross build")
if(NOT EXISTS ${FLOX_NLOHMANN_JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "no nlohmann/json.hpp in ${FLOX_NLOHMANN_JSON_HEADERS} (install nlohmann-json3-dev)")
endif()
file(COPY ${FLOX_NLOHMANN_JSON_HEADERS} DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-headers)
