/*
 * Runs texture downloads against a loopback server and a local file, and checks that each one ends
 * with either a decoded picture or an error text that explains its absence. Finish drives the
 * requests by polling, and Png makes real encoded pictures of a chosen size, so width and height
 * show which answer was decoded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Error.h"
#include "engine/net/TextureDownload.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

using Engine::TextureDownload;

namespace {

bool Finish(const TextureDownload& download) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!download.IsDone() && std::chrono::steady_clock::now() < deadline) {
    // Without polling the loop would only wait for its deadline.
    Engine::WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return download.IsDone();
}

std::string Png(int width, int height) {
  Engine::Texture2D texture(width, height);
  texture.SetPixel(0, 0, Engine::Color{1, 0, 0, 1});
  auto png = texture.EncodeToPNG();
  return {png.begin(), png.end()};
}

TEST(TextureDownload, DecodesThePictureOrSaysWhyNot) {
  Testing::LoopbackHttpServer server;
  server.Start();
  server.Answer("/face.png", 200, Png(5, 7));
  server.Answer("/page", 200, "<html></html>");
  // The body is a valid picture, so a null texture here must come from the status and not from the
  // decoder.
  server.Answer("/gone.png", 404, Png(1, 1));
  Testing::TempDir dir;
  auto file = dir.Write("face.png", Png(2, 3));

  TextureDownload web(server.Url("/face.png")), path(file.string()), page(server.Url("/page")),
      gone(server.Url("/gone.png"));
  EXPECT_FALSE(web.IsDone());
  EXPECT_EQ(web.GetTexture(), nullptr);
  for (auto* d : {&web, &path, &page, &gone}) {
    d->Send();
    ASSERT_TRUE(Finish(*d));
  }

  EXPECT_EQ(web.GetError(), "");
  ASSERT_NE(web.GetTexture(), nullptr);
  EXPECT_EQ(web.GetTexture()->width(), 5);
  EXPECT_EQ(web.GetTexture()->height(), 7);
  EXPECT_EQ(web.GetTexture()->GetName(), server.Url("/face.png"));
  EXPECT_EQ(web.GetTexture(), web.GetTexture());  // decoded once
  EXPECT_FLOAT_EQ(web.GetTexture()->GetPixel(0, 0).r, 1.0f);

  ASSERT_NE(path.GetTexture(), nullptr);
  EXPECT_EQ(path.GetTexture()->width(), 2);
  // rfind from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(path.GetUrl().rfind("file://", 0), 0u);

  EXPECT_EQ(page.GetTexture(), nullptr);
  EXPECT_EQ(page.GetError().rfind("cannot decode the picture from " + server.Url("/page") + ": not a PNG or JPEG", 0),
            0u)
      << page.GetError();

  EXPECT_EQ(gone.GetTexture(), nullptr);  // an error page is never decoded, picture or not
  EXPECT_EQ(gone.GetError(), "HTTP/1.1 404 Not Found");

  EXPECT_THROW(web.Send(), Engine::Error);
}

}  // namespace
