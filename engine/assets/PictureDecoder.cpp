#include "engine/assets/PictureDecoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "engine/core/Log.h"

namespace Engine {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Everything libpng's callbacks and the jump back need; no C++ object lives in the frame that
// calls setjmp, so the jump skips no destructor.
struct PngJob {
  std::span<const uint8_t> bytes;
  // Read position, never past the end of bytes, so the subtraction in PngRead cannot wrap.
  size_t at = 0;
  std::string message;
  bool headerRead = false;
  PictureDecoder::Picture* out = nullptr;
  std::vector<png_bytep> rows;
  std::string limitError;
};

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // png_error does not return: it goes through PngError and jumps back to RunPng, so the copy
  // below runs only when enough bytes remain.
  if (length > job->bytes.size() - job->at) png_error(png, "the file ends early");
  std::memcpy(data, job->bytes.data() + job->at, length);
  job->at += length;
}

void PngError(png_structp png, png_const_charp message) {
  // The text is copied before the jump, since libpng may have built it in a stack frame the jump
  // abandons.
  static_cast<PngJob*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// Warnings are dropped, so decoding goes on past whatever libpng can recover from.
void PngWarning(png_structp, png_const_charp) {}

// Reads the header, checks the limits, then the pixels; false on any error or refusal.
bool RunPng(png_structp png, png_infop info, PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &job, PngRead);
  png_set_user_limits(png, PictureDecoder::kMaxSize, PictureDecoder::kMaxSize);
  png_set_chunk_cache_max(png, 128);
  png_set_chunk_malloc_max(png, 1 << 20);
  // Text, colour profiles and unknown chunks are never used: skipped unread.
  static const png_byte kSkipped[] = "iCCP\0tEXt\0zTXt\0iTXt\0sPLT\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  png_read_info(png, info);
  job.headerRead = true;

  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  int type = png_get_color_type(png, info);
  bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  int64_t raw = static_cast<int64_t>(height) * (static_cast<int64_t>(png_get_rowbytes(png, info)) + 1);
  int64_t pixels = static_cast<int64_t>(width) * height;
  if (pixels > PictureDecoder::kMaxPixels) {
    job.limitError =
        Log::Format("picture size {0}x{1} is more than {2} pixels", width, height, PictureDecoder::kMaxPixels);
    return false;
  }
  if (raw > PictureDecoder::kMaxPngExpansion * static_cast<int64_t>(job.bytes.size())) {
    job.limitError = Log::Format("picture size {0}x{1} needs more data than the {2} bytes of the file hold", width,
                                 height, job.bytes.size());
    return false;
  }

  int channels = 4;
  switch (type) {
    case PNG_COLOR_TYPE_GRAY:
      channels = transparent ? 2 : 1;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      channels = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
      channels = transparent ? 4 : 3;
      break;
    default:
      channels = 4;
      break;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");

  PictureDecoder::Picture& out = *job.out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.channels = channels;
  out.rgba.assign(static_cast<size_t>(pixels) * 4, 0);
  job.rows.resize(height);
  size_t stride = static_cast<size_t>(width) * 4;
  for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = out.rgba.data() + stride * (height - 1 - y);
  png_read_image(png, job.rows.data());
  return true;
}

bool DecodePng(std::span<const uint8_t> bytes, PictureDecoder::Picture& out, std::string& error) {
  PngJob job;
  job.bytes = bytes;
  job.out = &out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // Also reached when png itself is null, which libpng accepts here.
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "cannot set up the PNG reader";
    return false;
  }
  bool ok = RunPng(png, info, job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (ok) return true;
  // A refusal by our own limits comes without a libpng message, so it is looked at first.
  if (!job.limitError.empty()) {
    error = job.limitError;
  } else if (!job.headerRead) {
    error = Log::Format("not a PNG or JPEG picture ({0})", job.message);
  } else {
    error = Log::Format("the picture does not decode ({0})", job.message);
  }
  // Drops half-filled pixels; width, height and channels may stay set, so callers must go by the
  // return value.
  out.rgba.clear();
  return false;
}

// What the size limit needs from a JPEG's frame header (SOFn): its coding and, per component,
// the sampling factors (1-4 each).
struct JpegFrame {
  bool arithmetic = false;
  std::vector<std::pair<int, int>> sampling;  // horizontal, vertical
};

// Walks the marker segments from the start to the frame header; false when they do not lead to
// one (TurboJPEG reads past stray bytes with a warning, which the pixel decode refuses anyway).
bool FindJpegFrame(std::span<const uint8_t> b, JpegFrame& frame) {
  size_t at = 2;  // past SOI
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length follows these
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // a scan or the end before any frame
    size_t length = (b[at + 2] << 8) | b[at + 3];
    if (length < 2 || length > b.size() - at - 2) return false;
    const uint8_t* segment = b.data() + at + 4;
    bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isFrame) {
      if (length < 8) return false;
      size_t components = segment[5];
      if (components == 0 || length < 8 + 3 * components) return false;
      frame.arithmetic = marker >= 0xC9;
      for (size_t i = 0; i < components; ++i) {
        int factors = segment[6 + 3 * i + 1];
        int horizontal = factors >> 4, vertical = factors & 15;
        if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4) return false;
        frame.sampling.emplace_back(horizontal, vertical);
      }
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// The 8x8 blocks of the component with the fewest, as the decoder lays them out.
int64_t FewestJpegBlocks(const JpegFrame& frame, int width, int height) {
  int maxHorizontal = 1, maxVertical = 1;
  for (auto [h, v] : frame.sampling) {
    maxHorizontal = std::max(maxHorizontal, h);
    maxVertical = std::max(maxVertical, v);
  }
  auto blocks = [](int64_t pixels, int factor, int maxFactor) {
    int64_t span = int64_t{8} * maxFactor;
    return (pixels * factor + span - 1) / span;
  };
  int64_t fewest = INT64_MAX;
  for (auto [h, v] : frame.sampling)
    fewest = std::min(fewest, blocks(width, h, maxHorizontal) * blocks(height, v, maxVertical));
  return fewest;
}

// A Huffman-coded JPEG spends at least one bit on each block of every component it decodes: a
// sequential scan codes each block's DC difference and then its AC coefficients (an EOB at the
// least), a progressive one starts each component with a DC scan that codes a difference per
// block; a Huffman code is one bit or more. At least one component must be scanned, so the file
// holds at least one bit per block of the component with the fewest. Arithmetic coding spends a
// tiny fraction of a bit on a block of zeros, so nothing in its bytes bounds its size: refused.
bool CheckJpegData(std::span<const uint8_t> bytes, int width, int height, std::string& error) {
  JpegFrame frame;
  if (!FindJpegFrame(bytes, frame)) {
    error = "not a PNG or JPEG picture (the JPEG markers do not lead to its frame header)";
    return false;
  }
  if (frame.arithmetic) {
    error = "arithmetic-coded JPEG pictures are not supported";
    return false;
  }
  if (FewestJpegBlocks(frame, width, height) > static_cast<int64_t>(bytes.size()) * 8) {
    error = Log::Format("picture size {0}x{1} needs more data than the {2} bytes of the file hold", width, height,
                        bytes.size());
    return false;
  }
  return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, PictureDecoder::Picture& out, std::string& error) {
  if (bytes.size() > static_cast<size_t>(UINT32_MAX)) {
    error = "picture larger than 4 GiB";
    return false;
  }
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    error = "cannot set up the JPEG reader";
    return false;
  }
  auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  bool ok = false;
  if (tjDecompressHeader3(tj, bytes.data(), size, &width, &height, &subsampling, &colorspace) != 0) {
    error = Log::Format("not a PNG or JPEG picture ({0})", tjGetErrorStr2(tj));
  } else if (width <= 0 || height <= 0 || width > PictureDecoder::kMaxSize || height > PictureDecoder::kMaxSize) {
    error = Log::Format("picture size {0}x{1} is outside 1-{2}", width, height, PictureDecoder::kMaxSize);
  } else if (static_cast<int64_t>(width) * height > PictureDecoder::kMaxPixels) {
    error = Log::Format("picture size {0}x{1} is more than {2} pixels", width, height, PictureDecoder::kMaxPixels);
  } else if (CheckJpegData(bytes, width, height, error)) {
    out.width = width;
    out.height = height;
    out.channels = colorspace == TJCS_GRAY ? 1 : 3;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // Damaged data is an error rather than a grey patch; a progressive picture has at most 500 scans.
    int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(tj, bytes.data(), size, out.rgba.data(), width, width * 4, height, TJPF_RGBA, flags) != 0) {
      error = Log::Format("the picture does not decode ({0})", tjGetErrorStr2(tj));
      out.rgba.clear();
    } else {
      ok = true;
    }
  }
  tjDestroy(tj);
  return ok;
}

}  // namespace

bool PictureDecoder::Decode(std::span<const uint8_t> bytes, Picture& out, std::string& error) {
  if (bytes.empty()) {
    error = "no picture bytes";
    return false;
  }
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
    return DecodePng(bytes, out, error);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return DecodeJpeg(bytes, out, error);
  error = "not a PNG or JPEG picture (neither signature)";
  return false;
}

}  // namespace Engine
