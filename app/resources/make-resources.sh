#!/usr/bin/env bash
# Makes the window's background picture (background.jpg, 448 x 281) and the
# program icon (velmora.ico, 128 px with the usual smaller sizes) with
# ImageMagick. Fixed parameters and -strip keep the output byte-identical from
# run to run, so the committed files can be checked by running this again.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert  # ImageMagick itself, not any wrapper earlier on PATH

# "x1,y1 x2,y2 ..." -> one -draw line per segment, with round joints. (This
# ImageMagick draws thick polylines with stray edges, so segments it is.)
segments() {
  local -a points=($1)
  local i
  for ((i = 1; i < ${#points[@]}; i++)); do
    printf '%s\n' -draw "stroke-linecap round line ${points[i - 1]} ${points[i]}"
  done
}

mapfile -t price_line < <(segments '0,214 32,200 64,206 96,180 128,188 160,158 192,166 224,132 256,142 288,110 320,122 352,94 384,104 416,78 448,70')
mapfile -t average_line < <(segments '0,240 40,232 80,236 120,222 160,226 200,210 240,214 280,198 320,204 360,188 400,192 448,176')
mapfile -t icon_line < <(segments '18,80 46,58 72,66 108,30')

# A calm blue-grey gradient with a faint grid and two faint chart lines.
"$convert" -size 448x281 gradient:'#e8eef5-#bccfe2' \
  -fill none -stroke '#b3c6da' -strokewidth 1 \
  -draw 'line 0,70 448,70' -draw 'line 0,140 448,140' -draw 'line 0,210 448,210' \
  -draw 'line 112,0 112,281' -draw 'line 224,0 224,281' -draw 'line 336,0 336,281' \
  -stroke '#9db4cd' -strokewidth 3 "${price_line[@]}" \
  -stroke '#c4d3e3' -strokewidth 2 "${average_line[@]}" \
  -strip -quality 90 -sampling-factor 2x2 -define jpeg:dct-method=islow background.jpg

# The icon: a dark blue tile with rising bars and a white price line.
"$convert" -size 128x128 xc:none \
  -fill '#1f4e79' -stroke '#16395a' -strokewidth 2 -draw 'roundrectangle 4,4 123,123 18,18' \
  -fill '#3f7fbf' -stroke none \
  -draw 'rectangle 20,84 36,108' -draw 'rectangle 44,70 60,108' \
  -draw 'rectangle 68,76 84,108' -draw 'rectangle 92,50 108,108' \
  -fill none -stroke white -strokewidth 8 "${icon_line[@]}" \
  -fill '#e03c31' -stroke none -draw 'circle 108,30 108,39' \
  -strip -define icon:auto-resize=128,64,48,32,24,16 velmora.ico
