// The window's decorative background: a JPEG resource decoded once with the
// Windows Imaging Component into a bitmap, drawn stretched (not cropped)
// over whatever rectangle it is asked to fill.
#pragma once

#include <windows.h>

#include "app/win32/win32_support.h"

namespace velmora {

class BackgroundPicture {
 public:
  // Decodes the RCDATA resource `resource_id` of `instance`. Needs COM on
  // the calling thread. False when it cannot: the picture then draws the
  // button-face colour instead.
  bool Load(HINSTANCE instance, int resource_id);

  // Fills `target` of `dc` with the whole picture, stretched.
  void Draw(HDC dc, const RECT& target) const;

 private:
  UniqueBitmap bitmap_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace velmora
