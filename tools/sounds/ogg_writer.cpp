/*
 * Encodes 16-bit samples into an Ogg Vorbis stream held in memory. Samples go into the Vorbis
 * analysis state, come out as blocks, become packets and are gathered into Ogg pages, whose bytes
 * are appended to the result. The three header packets must come first, and the end of the input
 * must be signalled so that the encoder hands over what it still holds.
 */
#include "tools/sounds/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace trickshot::soundgen {

std::vector<uint8_t> EncodeOgg(int sampleRate, int channels, std::span<const int16_t> interleaved, float quality,
                               int serial) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
    // Nothing but info has been set up yet, so it alone needs clearing.
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  auto append = [&](const ogg_page& page) {
    // The page only points into the stream's own memory, so its bytes are copied before the stream
    // is used again.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append(page);

  // Feed the samples in blocks, then the end of the stream; write every page that fills.
  const size_t frames = interleaved.size() / size_t(channels);
  constexpr size_t kBlock = 4096;
  bool ended = false;
  for (size_t at = 0; !ended;) {
    // 10000 frames go in as 4096, 4096 and 1808, then n is 0. Empty input reaches the end on the
    // first pass and still yields a valid set of headers.
    const size_t n = std::min(kBlock, frames - at);
    if (n == 0) {
      // A count of zero tells the encoder that the input is over.
      vorbis_analysis_wrote(&dsp, 0);
      ended = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = float(interleaved[(at + i) * size_t(channels) + size_t(c)]) / 32768.0f;
      vorbis_analysis_wrote(&dsp, int(n));
      at += n;
    }
    // One write may complete no block or several, so this drains whatever is ready.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) append(page);

  // Cleared in reverse order of set-up, because the block refers to dsp and dsp to info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace trickshot::soundgen
