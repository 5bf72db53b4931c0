// tinygltf's implementation for the browser build (Debian compiles it into libtinygltf). Its
// images go through stb_image and stb_image_write, whose implementations are the engine's own
// (engine/render/texture.cpp).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
