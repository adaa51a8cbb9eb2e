#!/bin/sh
# Makes the manual's labelled picture of the window, docs/manual/window-labelled.png, from
# docs/window.png: numbered badges (and a frame around the groups of controls they stand for)
# drawn in SVG over the screenshot, then rendered with rsvg-convert (librsvg2-bin). The numbers
# are those of the table under the picture in manual.md. Run it again after a new
# docs/window.png, and commit the result.
#   sh docs/manual/label_window.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
window="$here/../window.png"
out="$here/window-labelled.png"
svg=$(mktemp --suffix=.svg)
trap 'rm -f "$svg"' EXIT

# The screenshot is 964 x 528 (the menu bar, then the client area from y 19); a margin of 16
# around it leaves room for the badges on the window's edges.
margin=16
width=$((964 + 2 * margin))
height=$((528 + 2 * margin))

badge() { # number x y, in the screenshot's coordinates
    x=$(($2 + margin)) y=$(($3 + margin))
    printf '<circle cx="%d" cy="%d" r="12" class="badge"/>' "$x" "$y"
    printf '<text x="%d" y="%d" class="number">%s</text>\n' "$x" $((y + 5)) "$1"
}
frame() { # x y width height, in the screenshot's coordinates
    printf '<rect x="%d" y="%d" width="%d" height="%d" class="frame"/>\n' \
        $(($1 + margin)) $(($2 + margin)) "$3" "$4"
}

{
    cat <<EOF
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="$width" height="$height" viewBox="0 0 $width $height">
<style>
  .badge { fill: #d40000; stroke: #ffffff; stroke-width: 2; }
  .number { fill: #ffffff; font-family: 'Liberation Sans', 'DejaVu Sans', sans-serif;
            font-size: 14px; font-weight: bold; text-anchor: middle; }
  .frame { fill: none; stroke: #d40000; stroke-width: 2; stroke-dasharray: 6 3; }
</style>
<rect width="$width" height="$height" fill="#ffffff"/>
<image x="$margin" y="$margin" width="964" height="528"
       xlink:href="data:image/png;base64,$(base64 -w 0 "$window")"/>
EOF
    frame 12 159 193 129  # the board's sequences
    frame 554 79 213 250  # the + and - buttons
    frame 554 335 221 32  # the level boxes
    frame 244 391 281 113 # the preset buttons
    badge 1 8 27          # Seleccionar COM de Arduino
    badge 2 8 67          # Resetear
    badge 3 104 67        # Activar
    badge 4 236 87        # the connection lamp
    badge 5 16 131        # Secuencia PC1 and its lamp
    badge 6 12 159        # Secuencia1 ... Secuencia 4
    badge 7 392 200       # Color Resultante
    badge 8 554 79        # + and -
    badge 9 787 351       # the level boxes
    badge 10 530 470      # Colores Predeterminados
    badge 11 560 395      # Audio Ritmo
    badge 12 954 100      # Seleccion de Canal
    badge 13 860 521      # the credit label
    badge 14 318 9        # the menu bar
    echo '</svg>'
} >"$svg"

rsvg-convert --format png --output "$out" "$svg"
echo "$out"
