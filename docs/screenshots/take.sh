#!/bin/bash
# Retakes every screenshot in this folder from the desktop build under Xvfb:
# each state of the game at four window sizes, the five faces of a lost
# potion, and frame sequences (every 50 ms over 2 s) as contact sheets.
#   docs/screenshots/take.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qwel=$(cd "$here/../.." && pwd)/${1:-build}/bin/qwel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'wait 100\n' > "$work/start.txt"
printf 'wait 1300\npress\nwait 2000\n' > "$work/pour.txt"
printf 'wait 1300\npress\nwait 800\nrelease\nwait 2000\n' > "$work/between.txt"
printf 'win 1\nwait 3000\n' > "$work/win.txt"
printf 'record 1\nwin 2\nwait 3000\n' > "$work/best.txt"
printf 'wait 1300\npress\nwait 2000\nrelease\nwait 3000\n' > "$work/lost.txt"
printf 'miss\nwait 1500\npress cmdNuovo\nwait 400\nrelease cmdNuovo\nwait 2000\n' > "$work/press.txt"

# shot SIZE SEED SCRIPT MS FILE: one run per picture, so that writing a
# picture never holds the game clock up for the next one.
# xvfb-run -a can lose the race for a display number to a sibling: try again.
shot() {
  for _ in 1 2 3 4; do
    xvfb-run -a -s "-screen 0 1400x1400x24" "$qwel" --size "$1" --mute --seed "$2" --script "$work/$3" \
      --screenshot "$5@$4" --quit-after $(($4 + 50)) > /dev/null 2>&1 && [[ -f $5 ]] && return 0
    sleep 0.$((RANDOM % 9 + 1))
  done
  echo "take.sh: could not take $5" >&2
  return 1
}
export -f shot
export qwel work

jobs=()
for size in 640x960 640x1136 768x1024 1280x720; do
  dir="$here/$size"
  mkdir -p "$dir"
  jobs+=("$size 5 start.txt 700 $dir/1-arriving.png"
         "$size 5 start.txt 1250 $dir/2-ready-tutorial.png"
         "$size 5 pour.txt 2250 $dir/3-pouring.png"
         "$size 2 between.txt 2600 $dir/4-between.png"
         "$size 2 win.txt 3250 $dir/5-completed-new-best.png"
         "$size 3 lost.txt 4900 $dir/6-gameover.png")
done
# The five faces of a lost potion (the seeds reach each on the first potion).
for face in "3 lost-tilt" "5 lost-dismayed" "14 lost-tilt-dismayed" "23 lost-sweat" "8 lost-nod"; do
  set -- $face
  jobs+=("640x960 $1 lost.txt 4900 $here/faces/$2.png")
done
mkdir -p "$here/faces" "$work/frames"
# Frame sequences: NAME SEED SCRIPT START.
sequences=("press 3 press.txt 2500" "pour 5 pour.txt 1200" "band-hit 2 win.txt 1900"
           "completed 2 win.txt 2950" "lost 3 lost.txt 3200" "new-best 2 best.txt 6000")
for s in "${sequences[@]}"; do
  set -- $s
  for k in $(seq -w 0 39); do
    jobs+=("320x480 $2 $3 $(($4 + 50 * 10#$k)) $work/frames/$1-$k.png")
  done
done
printf '%s\n' "${jobs[@]}" | xargs -P "$(( $(nproc) / 2 + 1 ))" -L 1 bash -c 'shot "$@"' _

mkdir -p "$here/sequences"
for s in "${sequences[@]}"; do
  set -- $s
  python3 "$here/contact_sheet.py" "$here/sequences/$1.png" "$work"/frames/"$1"-*.png
done
