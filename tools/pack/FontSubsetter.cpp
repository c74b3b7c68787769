/*
 * Turns a font's bytes and a set of code points into the bytes of a smaller font. Each HarfBuzz
 * object sits in a unique_ptr with its own destroy function, so a throw at any step releases what
 * was made before it.
 */
#include "tools/pack/FontSubsetter.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

namespace {
template <class T, void (*Destroy)(T*)>
struct HbDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;
}  // namespace

std::string FontSubsetter::Subset(std::string_view font, const std::set<uint32_t>& characters,
                                  const std::string& displayPath) {
  // READONLY mode makes no copy: the caller's bytes must stay alive until the blob is gone, which
  // is when this call ends.
  Blob blob(hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  Face face(hb_face_create(blob.get(), 0));
  // hb_face_create does not return null for bad data but an empty face, so the glyph count is the
  // test.
  if (hb_face_get_glyph_count(face.get()) == 0) throw PackError(displayPath + ": not a font HarfBuzz can read");
  Input input(hb_subset_input_create_or_fail());
  if (!input) throw PackError(displayPath + ": HarfBuzz cannot start subsetting");
  // The set belongs to the input and must not be destroyed here.
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (uint32_t c : characters) hb_set_add(unicodes, c);
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
  Face subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) throw PackError(displayPath + ": HarfBuzz cannot subset the font");
  Blob bytes(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(bytes.get(), &length);
  if (!data || length == 0) throw PackError(displayPath + ": HarfBuzz cannot subset the font");
  // Copied because the data dies with the blob.
  return std::string(data, length);
}

}  // namespace Vestan::Pack
