// Ogg Vorbis encoding of the generator's clips (Debian's libvorbisenc): the game ships its sounds
// compressed and decodes them at load.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace trickshot::soundgen {

// The Ogg Vorbis bytes of 16-bit PCM (interleaved when stereo), variable bit rate at `quality`
// (-0.1 .. 1; 0.4 is transparent for these synthesised sounds). The same input gives the same
// bytes (the stream's serial number comes from `serial`). Empty on an encoder failure.
std::vector<uint8_t> EncodeOgg(int sampleRate, int channels, std::span<const int16_t> interleaved, float quality,
                               int serial);

}  // namespace trickshot::soundgen
