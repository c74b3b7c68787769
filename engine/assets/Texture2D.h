#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/PictureDecoder.h"
#include "engine/assets/TextureFormat.h"
#include "engine/assets/TextureSettings.h"
#include "engine/core/MemoryAccount.h"
#include "engine/core/MemoryCharge.h"
#include "engine/math/Color.h"

namespace Engine {

// A picture in memory. Pixel (0, 0) is the bottom-left corner; rows run upwards, as in the
// renderer (decoding and PNG encoding flip the file's top-down rows).
class Texture2D : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Texture2D;
  // The largest side a decoded picture may have.
  static constexpr int kMaxSize = PictureDecoder::kMaxSize;

  // A texture of the given size filled with transparent black. Negative sizes count as 0.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  // The same with its pixels counted against the account (the script's cap) while they live;
  // MemoryLimitError, with nothing allocated, when they do not fit.
  Texture2D(int width, int height, TextureFormat format, bool mipChain, std::shared_ptr<MemoryAccount> account);
  AssetKind Kind() const override { return kKind; }

  // Decodes PNG or JPEG bytes into a new texture whose format follows the picture's channels
  // (RGBA32 with alpha, RGB24 without, R8 for grey). None with the reason in error.
  static std::shared_ptr<Texture2D> Decode(std::string name, std::span<const uint8_t> bytes, std::string& error);
  // Decodes PNG or JPEG bytes into this texture, taking the picture's size and keeping this
  // texture's format. False (texture unchanged) when the bytes do not decode; MemoryLimitError
  // (texture unchanged) when a charged texture's new pixels do not fit.
  bool LoadImage(std::span<const uint8_t> bytes);
  // Gives the texture a new size in the same format, every pixel transparent black (a video
  // player keeps one texture whatever size its clips are). MemoryLimitError as LoadImage.
  void Reinitialize(int width, int height);
  // Counts the pixels against the account from now on, and every later size of them; a texture
  // made by the engine and handed to the script. MemoryLimitError (the texture uncharged) when
  // they do not fit.
  void ChargeTo(std::shared_ptr<MemoryAccount> account);
  // The bytes counted against an account (0 when uncharged).
  size_t ChargedBytes() const { return charge_.Bytes(); }
  // The engine's 4 by 4 white texture, shared and never unloaded.
  static std::shared_ptr<Texture2D> whiteTexture();

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureSettings{}.wrap;

  // Coordinates outside the texture wrap or clamp by wrapMode. R8 reads as (r, 0, 0, 1).
  Color GetPixel(int x, int y) const;
  // Pixels outside the texture are ignored.
  void SetPixel(int x, int y, Color color);
  // Bilinear sample at normalised coordinates; texel centres sit at (i + 0.5) / size.
  Color GetPixelBilinear(float u, float v) const;
  // Marks the pixels as changed; the renderer picks the texture up again when the count moves.
  void Apply() { ++applyCount_; }
  uint64_t applyCount() const { return applyCount_; }

  // Rows bottom-up, BytesPerPixel(format) bytes per pixel, no padding.
  std::span<const uint8_t> GetRawTextureData() const { return data_; }
  std::span<uint8_t> GetRawTextureData() { return data_; }

  // The pixels as a PNG file (empty for a texture of no pixels).
  std::vector<uint8_t> EncodeToPNG() const;

 protected:
  void ReleaseData() override;

 private:
  int WrapX(int x) const;
  int WrapY(int y) const;
  void Reset(int width, int height, TextureFormat format, std::vector<uint8_t> data);
  // The same for a new texture, which nothing draws from yet.
  void Assign(int width, int height, TextureFormat format, std::vector<uint8_t> data);
  // Charges the bytes of a width x height picture before they are allocated.
  void ChargeFor(int width, int height, TextureFormat format);

  int width_ = 0, height_ = 0;
  TextureFormat format_;
  bool mipChain_;
  uint64_t applyCount_ = 0;
  MemoryCharge charge_;
  std::vector<uint8_t> data_;
};

}  // namespace Engine
