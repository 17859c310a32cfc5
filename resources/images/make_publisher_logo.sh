#!/usr/bin/env bash
# Draws publisher_logo.png (1471 x 818, with alpha): three braided strands over the
# product's name on a purple card. Run once; the picture is committed.
set -euo pipefail
cd "$(dirname "$0")"

strands=$(python3 - <<'PY'
import math
out = []
for k, colour in enumerate(['#f3d9f3', '#ffffff', '#d9a6d9']):
    pts = [(round(180 + i * 1110 / 120),
            round(260 + 110 * math.sin(2 * math.pi * (i / 120) * 1.5 + k * 2 * math.pi / 3)))
           for i in range(121)]
    segs = ' '.join(f"line {a[0]},{a[1]} {b[0]},{b[1]}" for a, b in zip(pts, pts[1:]))
    out.append(f"-stroke '{colour}' -draw \"{segs}\"")
print(' '.join(out))
PY
)
eval convert -size 1471x818 xc:none -fill "'#800080'" -draw "'roundrectangle 20,20 1450,798 120,120'" \
  -fill none -strokewidth 44 -draw "'stroke-linecap round'" "$strands" \
  -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 230 -gravity south \
  -annotate +0+70 Tressel PNG32:publisher_logo.png
