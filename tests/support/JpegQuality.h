#pragma once
#include <QByteArray>
#include <QMap>
#include <QVector>

#include <algorithm>

// Reads back the quality a JPEG file was written at, from its quantisation tables alone, without
// decoding it: libjpeg-style writers scale the example tables of the JPEG standard (Annex K) by the
// quality, so the quality whose scaled tables equal the file's is the one it was written at.
namespace JpegQuality {

// The 8-bit quantisation tables of the file by table id, each in row order (the file stores them
// in zig-zag order). Empty when the bytes are not a JPEG or a table is cut off.
inline QMap<int, QVector<int>> QuantTables(const QByteArray& jpeg) {
  QMap<int, QVector<int>> tables;
  const auto byte = [&](qsizetype i) { return int(static_cast<unsigned char>(jpeg.at(i))); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {};
  // Row-order index of each zig-zag position: the anti-diagonals of the 8 x 8 block, walked up and
  // to the right on even diagonals, down and to the left on odd ones.
  int zigzag[64];
  int k = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal)
    for (int step = 0; step < 8; ++step) {
      const int row = diagonal % 2 == 0 ? std::min(diagonal, 7) - step : std::max(0, diagonal - 7) + step;
      const int column = diagonal - row;
      if (row < 0 || row > 7 || column < 0 || column > 7) continue;
      zigzag[k++] = row * 8 + column;
    }
  qsizetype at = 2;
  while (at + 4 <= jpeg.size()) {
    if (byte(at) != 0xFF) return {};
    const int marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    // Tables come before the first scan; what follows is entropy-coded data.
    if (marker == 0xDA || marker == 0xD9) break;
    const qsizetype length = (byte(at + 2) << 8) | byte(at + 3);
    if (length < 2 || at + 2 + length > jpeg.size()) return {};
    if (marker == 0xDB) {
      qsizetype p = at + 4;
      const qsizetype end = at + 2 + length;
      while (p < end) {
        const int precision = byte(p) >> 4;  // 0: 8-bit entries, 1: 16-bit entries
        const int id = byte(p) & 0x0F;
        const int size = precision == 0 ? 1 : 2;
        if (p + 1 + 64 * size > end) return {};
        QVector<int> table(64);
        for (int i = 0; i < 64; ++i) {
          const qsizetype e = p + 1 + qsizetype(i) * size;
          table[zigzag[i]] = size == 1 ? byte(e) : (byte(e) << 8) | byte(e + 1);
        }
        tables.insert(id, table);
        p += 1 + 64 * size;
      }
    }
    at += 2 + length;
  }
  return tables;
}

// The luminance and chrominance tables of Annex K, row order, scaled to a quality of 1 to 100 the
// way the Independent JPEG Group's library does for baseline files.
inline QVector<int> ScaledTable(bool chrominance, int quality) {
  static const int luminance[64] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static const int chroma[64] = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  QVector<int> table(64);
  for (int i = 0; i < 64; ++i)
    table[i] = std::clamp(((chrominance ? chroma : luminance)[i] * scale + 50) / 100, 1, 255);
  return table;
}

// The quality of 1 to 100 whose scaled tables are the file's (table 0 luminance, table 1
// chrominance where the file has colour); 0 when none is, as for a file with tables of its own.
// No two qualities give the same luminance table, so the answer is unique.
inline int Estimate(const QByteArray& jpeg) {
  const QMap<int, QVector<int>> tables = QuantTables(jpeg);
  if (!tables.contains(0)) return 0;
  for (int quality = 1; quality <= 100; ++quality) {
    if (tables.value(0) != ScaledTable(false, quality)) continue;
    if (tables.contains(1) && tables.value(1) != ScaledTable(true, quality)) continue;
    return quality;
  }
  return 0;
}
}  // namespace JpegQuality
