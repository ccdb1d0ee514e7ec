#pragma once
#include <QImage>
#include <QSize>

// Pictures of screen size, made often and kept (every grab), on memory that is mapped in at
// once and in large pages where the kernel allows: touched page by page, a fresh 1920 x 1080
// picture costs some two thousand page faults, more than the grab itself.
namespace PictureMemory {
// A new picture of that size and format, its pixels undefined. The memory of the last pictures
// that went is reused before new memory is mapped. Small pictures, and any failure
// to map, give an ordinary QImage. Null when the size is empty or too large.
QImage NewPicture(const QSize& size, QImage::Format format);
}  // namespace PictureMemory
