/*
 * Turns float samples into a complete Ogg Vorbis stream held in memory. Samples go into the Vorbis
 * analysis state, come out as blocks, become packets and are gathered into Ogg pages, which the
 * flush lambda appends to the result. The three header packets must go in before the audio.
 */
#include "tools/media/OggVorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace Tools {

std::string OggVorbisWriter::Encode(const std::vector<std::vector<float>>& channels, int rate, float quality) {
  if (channels.empty()) return {};
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, static_cast<long>(channels.size()), rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  std::string out;
  ogg_page og;
  // Whole pages only, except at the headers and the end, where everything pending is written.
  auto flush = [&](bool all) {
    while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.append(reinterpret_cast<char*>(og.header), og.header_len);
      out.append(reinterpret_cast<char*>(og.body), og.body_len);
    }
  };
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  // Forces the headers out now, so that the first audio packet starts on a fresh page, as the Ogg
  // Vorbis mapping requires.
  flush(true);
  // The first channel sets the length; samples beyond it in other channels are dropped.
  const int frames = static_cast<int>(channels.front().size());
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (size_t c = 0; c < channels.size(); ++c)
    std::copy_n(channels[c].begin(), std::min<size_t>(frames, channels[c].size()), buffer[c]);
  vorbis_analysis_wrote(&vd, frames);
  // A count of zero marks the end of the input. Without it the encoder would hold back its last
  // blocks and the final packet would lack the end-of-stream flag.
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet op;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      flush(false);
    }
  }
  flush(true);
  // The block and the analysis state refer to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace Tools
