// The Ogg Vorbis decoder's implementation for the browser build (Debian compiles it into libstb;
// engine/audio/audio_clip.cpp includes the declarations only).
#include <stb_vorbis.h>
