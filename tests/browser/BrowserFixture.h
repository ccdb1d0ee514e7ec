#pragma once
#include "capture/StoreFixture.h"

#include "browser/wImageBrowser.h"
#include "browser/wPicProperties.h"

// The pixel at (x, y) in logical pixels of a picture drawn at any device-pixel ratio: the first of
// the device pixels that cover it.
inline QRgb PixelAt(const QImage& picture, int x, int y) {
  const qreal ratio = picture.devicePixelRatio();
  return picture.pixel(int(x * ratio), int(y * ratio));
}

// A store with an image cache; the browser and the properties dialog go with each test.
class BrowserTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    makeCache();
    RawPictureCache::Thumbnails().Clear();
  }
  void TearDown() override {
    delete wImageBrowser();
    delete wPicProperties();
    RawPictureCache::Thumbnails().Clear();
    StoreFixture::TearDown();
  }
  std::shared_ptr<FinalShot> addShot(int seed, int w = 40, int h = 30) { return addShot(picture(seed, w, h)); }
  std::shared_ptr<FinalShot> addShot(const QImage& picture) {
    clock.now += 1;
    auto shot = std::make_shared<FinalShot>(picture, true);
    EXPECT_TRUE(cache().AddItem(shot));
    return shot;
  }
};
