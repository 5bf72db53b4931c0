# Every third-party library, from Debian's packages (tools/setup.sh installs them).
if(EMSCRIPTEN)
  # The browser build: the same targets over WebAssembly builds of the same packages.
  include(WebDependencies)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SDL2 REQUIRED)
find_package(box2d REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(TINYGLTF REQUIRED IMPORTED_TARGET tinygltf)
pkg_check_modules(IMGUI IMPORTED_TARGET imgui)
# Symbolised stack traces for crash reports (backward-cpp, with libdw for file and line).
find_package(Backward REQUIRED CONFIG PATHS /usr/lib/backward)

if(TRICKSHOT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TRICKSHOT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Third-party headers are SYSTEM so our -Werror never trips on them.
foreach(target PkgConfig::BULLET PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::STB PkgConfig::TINYGLTF)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
  endif()
endforeach()
