/*
 * Keeps a picture in memory as one packed byte array, bottom row first, and reads, writes, samples
 * and encodes it. A new size is charged to the memory account before the pixels are allocated,
 * then Assign swaps in size, format and bytes together. Reset adds a draw-change note to that when
 * the size differs. Pixel access relies on the array matching size and format, and treats an empty
 * array as a picture with nothing to read.
 */
#include "engine/assets/Texture2D.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/PictureDecoder.h"
#include "engine/core/DrawChanges.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
using Picture = PictureDecoder::Picture;

// Keeps the first bytes of each RGBA pixel, so 10, 20, 30, 255 becomes 10, 20, 30 in RGB24 and
// just 10 in R8.
std::vector<uint8_t> Convert(const std::vector<uint8_t>& rgba, TextureFormat format) {
  int bpp = BytesPerPixel(format);
  size_t count = rgba.size() / 4;
  std::vector<uint8_t> out(count * bpp);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < bpp; ++c) out[i * bpp + c] = rgba[i * 4 + c];
  return out;
}

// Appends rather than assigns, so output handed over in several pieces still joins up in order.
void WriteToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture2D(width, height, format, mipChain, nullptr) {}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, std::shared_ptr<MemoryAccount> account)
    : format_(format), mipChain_(mipChain), charge_(std::move(account)) {
  // A negative side must become 0 here: cast to size_t below, it would turn into an enormous
  // allocation.
  width = std::max(width, 0);
  height = std::max(height, 0);
  ChargeFor(width, height, format);
  Assign(width, height, format, std::vector<uint8_t>(static_cast<size_t>(width) * height * BytesPerPixel(format), 0));
}

void Texture2D::ChargeFor(int width, int height, TextureFormat format) {
  if (!charge_.Counts()) return;
  charge_.Resize(static_cast<size_t>(width) * height * BytesPerPixel(format),
                 Log::Format("a {0} x {1} texture", width, height));
}

// The new charge is taken in full before it replaces the old one, so the pixels are not left
// uncounted in between.
void Texture2D::ChargeTo(std::shared_ptr<MemoryAccount> account) {
  MemoryCharge charge(std::move(account));
  charge.Resize(data_.size(), Log::Format("a {0} x {1} texture", width_, height_));
  charge_ = std::move(charge);
}

// The size comparison has to come before Assign, which overwrites the old width and height.
void Texture2D::Reset(int width, int height, TextureFormat format, std::vector<uint8_t> data) {
  // What is drawn from a picture of another size takes other texture coordinates.
  if (width != width_ || height != height_) DrawChanges::Note();
  Assign(width, height, format, std::move(data));
}

void Texture2D::Assign(int width, int height, TextureFormat format, std::vector<uint8_t> data) {
  width_ = width;
  height_ = height;
  format_ = format;
  data_ = std::move(data);
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string name, std::span<const uint8_t> bytes, std::string& error) {
  Picture picture;
  if (!PictureDecoder::Decode(bytes, picture, error)) return nullptr;
  // Grey with alpha (2 channels) lands in RGBA32 along with 4 channels, since R8 would drop its
  // alpha.
  TextureFormat format = picture.channels == 1   ? TextureFormat::R8
                         : picture.channels == 3 ? TextureFormat::RGB24
                                                 : TextureFormat::RGBA32;
  auto texture = std::make_shared<Texture2D>(0, 0, format);
  texture->SetName(std::move(name));
  // New: nothing draws from it yet, so its size is no change to note.
  texture->Assign(picture.width, picture.height, format, Convert(picture.rgba, format));
  return texture;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
  Picture picture;
  std::string error;
  // A failed decode leaves the present pixels and size untouched; the reason is dropped.
  if (!PictureDecoder::Decode(bytes, picture, error)) return false;
  // The texture keeps its own format whatever the file holds: a colour picture loaded into an R8
  // texture retains only red.
  ChargeFor(picture.width, picture.height, format_);
  Reset(picture.width, picture.height, format_, Convert(picture.rgba, format_));
  Apply();
  return true;
}

void Texture2D::Reinitialize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  ChargeFor(width, height, format_);
  Reset(width, height, format_, std::vector<uint8_t>(static_cast<size_t>(width) * height * BytesPerPixel(format_), 0));
}

std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
  static std::shared_ptr<Texture2D> white;
  // Being static, this registers the reset once; after a reset the next call builds a fresh
  // texture.
  static bool registered = ResetRegistry::Add("Texture2D.whiteTexture", [] { white.reset(); });
  (void)registered;
  if (!white) {
    white = std::make_shared<Texture2D>(4, 4);
    white->SetName("white");
    white->hideFlags = HideFlags::DontUnloadUnusedAsset;
    std::fill(white->data_.begin(), white->data_.end(), uint8_t{255});
    white->Apply();
  }
  return white;
}

int Texture2D::WrapX(int x) const {
  if (wrapMode == TextureWrapMode::Clamp) return std::clamp(x, 0, width_ - 1);
  // The remainder takes the sign of x: at width 4, x = -1 gives -1, then 3. The width must not be
  // 0, which GetPixel checks first.
  int m = x % width_;
  return m < 0 ? m + width_ : m;
}

int Texture2D::WrapY(int y) const {
  if (wrapMode == TextureWrapMode::Clamp) return std::clamp(y, 0, height_ - 1);
  int m = y % height_;
  return m < 0 ? m + height_ : m;
}

Color Texture2D::GetPixel(int x, int y) const {
  // The size survives ReleaseData, so the empty array needs its own test.
  if (width_ == 0 || height_ == 0 || data_.empty()) return Color::clear();
  int bpp = BytesPerPixel(format_);
  const uint8_t* p = &data_[(static_cast<size_t>(WrapY(y)) * width_ + WrapX(x)) * bpp];
  switch (format_) {
    case TextureFormat::RGBA32:
      return Color::FromBytes(p[0], p[1], p[2], p[3]);
    case TextureFormat::RGB24:
      return Color::FromBytes(p[0], p[1], p[2]);
    case TextureFormat::R8:
      return Color::FromBytes(p[0], 0, 0);
  }
  return Color::clear();
}

void Texture2D::SetPixel(int x, int y, Color c) {
  // Unlike GetPixel, coordinates outside the picture are ignored, not wrapped or clamped.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || data_.empty()) return;
  int bpp = BytesPerPixel(format_);
  uint8_t* p = &data_[(static_cast<size_t>(y) * width_ + x) * bpp];
  uint8_t channels[4] = {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
  std::memcpy(p, channels, bpp);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (width_ == 0 || height_ == 0 || data_.empty()) return Color::clear();
  // Pixel centres lie at half steps: at width 4, u = 0.5 gives x = 1.5, an even blend of columns 1
  // and 2.
  float x = u * width_ - 0.5f;
  float y = v * height_ - 0.5f;
  // Converting an infinity or NaN to int is undefined, so such coordinates stop here.
  if (!std::isfinite(x) || !std::isfinite(y)) return Color::clear();
  float fx = std::floor(x), fy = std::floor(y);
  float tx = x - fx, ty = y - fy;
  // Bring far-off coordinates near the texture before converting to int; the wrap mode does
  // the rest.
  auto near = [this](float f, int size) {
    if (wrapMode == TextureWrapMode::Repeat) return static_cast<int>(f - size * std::floor(f / size));
    // The range -1 to size is enough: at either end both neighbours clamp to the same edge pixel.
    return static_cast<int>(std::clamp(f, -1.0f, static_cast<float>(size)));
  };
  int x0 = near(fx, width_), y0 = near(fy, height_);
  Color bottom = Color::Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
  Color top = Color::Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
  return Color::Lerp(bottom, top, ty);
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> png;
  if (width_ == 0 || height_ == 0 || data_.empty()) return png;
  int bpp = BytesPerPixel(format_);
  size_t stride = static_cast<size_t>(width_) * bpp;
  // PNG rows run top-down.
  std::vector<uint8_t> rows(data_.size());
  // With 3 rows, stored row 0 goes to row 2 and row 2 to row 0.
  for (int y = 0; y < height_; ++y)
    std::memcpy(rows.data() + stride * (height_ - 1 - y), data_.data() + stride * y, stride);
  stbi_write_png_to_func(WriteToVector, &png, width_, height_, bpp, rows.data(), static_cast<int>(stride));
  return png;
}

void Texture2D::ReleaseData() {
  DrawChanges::Note();
  data_.clear();
  // Clearing alone keeps the capacity, so the memory is asked back before the charge is dropped.
  data_.shrink_to_fit();
  charge_.Reset();
}

}  // namespace Engine
