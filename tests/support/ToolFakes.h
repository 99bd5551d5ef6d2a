#pragma once

// Stand-ins for the outside sharpening, noise-reduction and star-removal programs, one per protocol, their
// behaviour chosen by FAKE_MODE: they log their arguments (FAKE_LOG) and working folder (FAKE_PWD), keep a copy of
// the picture they were sent (FAKE_SEEN), report progress and give back the picture they got, its first sample
// moved by the smallest step (a tool that hands back its input untouched has not worked), or FAKE_RESULT.

namespace halvorn::testing {

constexpr const char* FakeRcAstro = R"sh(
# worked IN OUT: OUT is IN with the last bit of its first sample flipped (the data of the pictures the bridges
# write start at the second 2880-byte block, the first sample's last byte three bytes on).
worked() { cp "$1" "$2"; b=$(od -An -tu1 -j2883 -N1 "$2" | tr -d ' ')
  printf "\\$(printf %o $((b ^ 1)))" | dd of="$2" bs=1 seek=2883 conv=notrunc 2>/dev/null; }
if [ "$1" = "--json" ]; then echo '{"products":[]}'; exit 0; fi
for a in "$@"; do echo "$a" >> "$FAKE_LOG"; done
in="$2"; out="$4"; stars=""
for a in "$@"; do [ "$a" = "--stars" ] && stars=1; done
cp "$in" "$FAKE_SEEN"
echo "RC-Astro 2.0 banner"
echo '{"event":"status","phase":"initializing"}'
echo '{"event":"progress","done":150}'
echo '{"event":"progress","done":-5}'
echo '{"event":"progress","done":"half"}'
echo '{"event":"status","phase":"warming"}'
echo '{"event":"status","phase":7}'
echo '{"event":"info","topic":"modelDownload"}'
echo '{"event":"info","topic":"device","device":"cuda:0"}'
echo '{"event":"status","phase":"saving"}'
echo '{"event": broken'
case "$FAKE_MODE" in
  error) echo '{"event":"error","message":"The licence has expired."}'; echo "noise" >&2; exit 3 ;;
  code) exit 3 ;;
  stderr) echo "  first problem  " >&2; echo "second problem" >&2; exit 4 ;;
  sleep) sleep 100 & echo $! > "$FAKE_CHILD"; wait; exit 0 ;;
  linger) echo $$ > "$FAKE_CHILD.tool"; setsid sleep 100 & echo $! > "$FAKE_CHILD"; wait; exit 0 ;;
  nostars) worked "$in" "$out"; exit 0 ;;
  result) cp "$FAKE_RESULT" "$out" ;;
  *) worked "$in" "$out" ;;
esac
if [ -n "$stars" ]; then cp "${FAKE_STARS:-$in}" "$(dirname "$out")/out-stars.fits"; fi
exit 0
)sh";

// StarNet2 and DeepSNR: progress and errors on standard error.
constexpr const char* FakeStarNet = R"sh(
# worked IN OUT: OUT is IN with the last bit of its first sample flipped (the data of the pictures the bridges
# write start at the second 2880-byte block, the first sample's last byte three bytes on).
worked() { cp "$1" "$2"; b=$(od -An -tu1 -j2883 -N1 "$2" | tr -d ' ')
  printf "\\$(printf %o $((b ^ 1)))" | dd of="$2" bs=1 seek=2883 conv=notrunc 2>/dev/null; }
if [ "$1" = "--machine-info" ]; then
  [ "$FAKE_MODE" = "silent" ] && exit 0
  echo '{"version":"2.1.0","build":7}'; exit 0
fi
for a in "$@"; do echo "$a" >> "$FAKE_LOG"; done
pwd > "$FAKE_PWD"
in="$2"; out="$4"
cp "$in" "$FAKE_SEEN"
echo "chatter on standard output"
echo '{"event":"progress","percent":150}' >&2
echo '{"event":"progress","percent":"x"}' >&2
echo '{"event":"progress","percent":42}' >&2
case "$FAKE_MODE" in
  error) printf '%s\n' '{"event":"error","message":"out of memory\nwhile tiling"}' >&2; exit 3 ;;
  plain) echo "first plain line" >&2; echo "second plain line" >&2; exit 2 ;;
  code) exit 5 ;;
  segv) kill -SEGV $$ ;;
  same) cp "$in" "$out"; exit 0 ;;
  none) exit 0 ;;
  text) echo "no picture here" > "$out"; exit 0 ;;
  sleep) sleep 100 & echo $! > "$FAKE_CHILD"; wait; exit 0 ;;
  result) cp "$FAKE_RESULT" "$out"; exit 0 ;;
esac
worked "$in" "$out"
)sh";

} // namespace halvorn::testing
