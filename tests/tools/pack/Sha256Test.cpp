#include "tools/pack/Sha256.h"

#include <gtest/gtest.h>

using Vestan::Pack::Sha256;

namespace {

TEST(Sha256, GivesTheStandardDigestInPiecesOrWhole) {
  EXPECT_EQ(Sha256::Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 pieces;
  pieces.Update("a");
  pieces.Update("bc");
  EXPECT_EQ(pieces.Finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
