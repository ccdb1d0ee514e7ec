#pragma once
#include "shell/Rect.h"

#include <QImage>

class QPainter;

// Fitting a picture or a rectangle into an area while keeping its aspect ratio.
namespace PicTools {
// Fills the painter's whole device white and draws the picture centred in it, shrunk to fit and
// never enlarged. The painter's pen and brush are left white. A null picture draws only the fill.
void DrawThumbnail(const QImage& picture, QPainter& g);
// The rectangle of inner's size (its left and top are ignored) scaled up or down to fit centred in
// outer. An inner rectangle without area gives an empty rectangle at outer's centre.
Rect FitRect(const Rect& inner, const Rect& outer);
}  // namespace PicTools
