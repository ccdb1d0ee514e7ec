#pragma once

// The ordered list of stored shots, its folder "Image Cache" and its index "picdata.txt".
class ImageCache {
public:
  ImageCache() = default;
};
