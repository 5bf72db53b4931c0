# The browser build's libraries: the same targets Dependencies.cmake makes on the desktop, over
# the WebAssembly builds that tools/web_libs.sh leaves in TRICKSHOT_WEB_DEPS (include/, lib/),
# plus what Emscripten itself provides (WebGL 2 through the GLES 3.0 headers, OpenAL, the file
# systems). Nothing here reads the host's /usr/include or /usr/lib.
set(TRICKSHOT_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where tools/web_libs.sh installed the WebAssembly libraries")
set(web_include ${TRICKSHOT_WEB_DEPS}/include)
set(web_lib ${TRICKSHOT_WEB_DEPS}/lib)
foreach(file SDL2/SDL.h bullet/btBulletDynamicsCommon.h box2d/box2d.h sqlite3.h glm/glm.hpp nlohmann/json.hpp
             stb/stb_image.h tiny_gltf.h spdlog/spdlog.h fmt/format.h)
  if(NOT EXISTS ${web_include}/${file})
    message(FATAL_ERROR "${web_include}/${file} is missing: run 'bash tools/setup.sh web' (it builds the "
                        "WebAssembly libraries into ${TRICKSHOT_WEB_DEPS})")
  endif()
endforeach()

# C++ exceptions stay on: the data loaders catch a bad file's JSON errors and go on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Emscripten's libc++ 13 has the coroutine types only under experimental/ (engine/core/routine.h),
# which clang 14 still takes, with a warning that later versions will not.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A routine that awaits another hands over to it by a tail call (symmetric transfer), which
# WebAssembly has as a feature of its own: the page needs a browser with tail calls.
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# Clang 14 crashes splitting some routines into their resume parts when the optimiser has inlined
# ordinary functions into them; functions declared inline (in-class methods, templates) still are.
add_compile_options(-fno-inline-functions)

# The page has no shared memory, so nothing runs on a second thread; std::mutex still links.
add_library(Threads::Threads INTERFACE IMPORTED)

function(web_headers target)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARGN}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

function(web_static target library)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${web_lib}/${library}
                                             INTERFACE_INCLUDE_DIRECTORIES "${ARGN}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

web_headers(glm::glm ${web_include})
web_headers(nlohmann_json::nlohmann_json ${web_include})
# spdlog and fmt header-only: their compiled parts come from the headers' own implementation files.
web_headers(fmt::fmt ${web_include})
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
web_headers(spdlog::spdlog ${web_include})
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL"
                                                INTERFACE_LINK_LIBRARIES fmt::fmt)

web_static(SQLite::SQLite3 libsqlite3.a ${web_include})
web_static(SDL2::SDL2 libSDL2.a ${web_include}/SDL2)
web_static(box2d::box2d libbox2d.a ${web_include})

# Bullet: the three libraries the engine uses, in link order.
web_static(bullet_linear_math libLinearMath.a ${web_include}/bullet)
web_static(bullet_collision libBulletCollision.a ${web_include}/bullet)
web_static(PkgConfig::BULLET libBulletDynamics.a ${web_include}/bullet)
set_target_properties(bullet_collision PROPERTIES INTERFACE_LINK_LIBRARIES bullet_linear_math)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_LINK_LIBRARIES bullet_collision)

# GL functions come straight from Emscripten's GLES 3 headers and its WebGL library.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
# Emscripten's OpenAL over Web Audio.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_OPTIONS "-lopenal")

# stb and tinygltf are compiled into the libraries on Debian; here their implementations are
# compiled once from the headers (stb_image and stb_image_write are the engine's own, in
# engine/render/texture.cpp).
add_library(trickshot_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/web/stb_vorbis_impl.c)
target_include_directories(trickshot_web_stb SYSTEM PUBLIC ${web_include}/stb)
add_library(PkgConfig::STB ALIAS trickshot_web_stb)
add_library(trickshot_web_tinygltf STATIC ${CMAKE_CURRENT_LIST_DIR}/web/tinygltf_impl.cpp)
target_include_directories(trickshot_web_tinygltf SYSTEM PUBLIC ${web_include} ${web_include}/stb)
add_library(PkgConfig::TINYGLTF ALIAS trickshot_web_tinygltf)
# Crash reports in the browser give the reason only: there are no signals and no native frames to
# walk, so the stack-trace library has nothing to link.
add_library(Backward::Backward INTERFACE IMPORTED)
