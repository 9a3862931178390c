#!/usr/bin/env bash
# End to end through a real sound server: a private PulseAudio daemon with a pipe for a
# microphone and a null sink for a speaker. A 1 kHz tone fed into the pipe must reach the game's
# capture ring, a tone the game plays must be recorded from the sink's monitor, and spoken words
# fed to the running game must come back from the sink as the cat's repeat.
# Usage: pulse_capture.sh PATH/TO/mimicat_mic_probe PATH/TO/mimicat
set -euo pipefail

probe="$1"
game="$2"
fail() {
  echo "pulse_capture: FAILED: $*" >&2
  exit 1
}

for tool in pulseaudio pactl parec espeak-ng sox; do
  command -v "$tool" >/dev/null ||
    fail "'$tool' is missing; test.sh installs it (E2E_PACKAGES in scripts/deps.sh)"
done

dir="$(mktemp -d /tmp/mimicat-pulse.XXXXXX)"
pulse_pid=""
parec_pid=""
cleanup() {
  # Stopped by the ids started here, nothing else.
  [ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null && wait "$parec_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# A daemon of our own, away from any user's session: root needs --system=false and a home and
# runtime folder it may write.
export HOME="$dir" PULSE_RUNTIME_PATH="$dir/runtime" XDG_RUNTIME_DIR="$dir/xdg" PULSE_STATE_PATH="$dir/state"
mkdir -p "$PULSE_RUNTIME_PATH" "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH"
chmod 700 "$PULSE_RUNTIME_PATH" "$XDG_RUNTIME_DIR"
# The pipe source makes its FIFO itself.
pulseaudio --system=false --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
  --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  --load="module-null-sink sink_name=out" \
  --load="module-pipe-source source_name=mic file=$dir/mic.fifo format=s16le rate=44100 channels=1" \
  >"$dir/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$dir/native"

for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse_pid" 2>/dev/null || break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  cat "$dir/pulse.log" >&2
  fail "pulseaudio did not start"
fi
pactl list short sources | grep -q "^[0-9]*[[:space:]]mic[[:space:]]" || {
  cat "$dir/pulse.log" >&2
  fail "pulseaudio has no 'mic' source"
}
pactl set-default-source mic
pactl set-default-sink out

# Until something records from the source named $1: what is fed or played before then is lost.
# Polled; the minute is only there to stop a test that hangs.
wait_for_recorder() {
  local source
  source="$(pactl list short sources | awk -v name="$1" '$2 == name { print $1 }')"
  for _ in $(seq 600); do
    pactl list short source-outputs | awk -v s="$source" '$2 == s { found = 1 } END { exit !found }' && return 0
    kill -0 "${2:-$$}" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

export ALSOFT_DRIVERS=pulse
"$probe" capture "$dir/mic.fifo" || fail "the tone fed to the microphone did not reach the capture ring"

parec -d out.monitor --format=s16le --rate=44100 --channels=1 --raw >"$dir/rec.raw" &
parec_pid=$!
wait_for_recorder out.monitor "$parec_pid" || fail "parec did not start recording the sink"
"$probe" play 2 || fail "the game could not play on the sound server"
# The tone reaches the recording a little after it has played: until it is there (a minute at most).
for _ in $(seq 600); do
  "$probe" analyse "$dir/rec.raw" 440 >/dev/null 2>&1 && break
  sleep 0.1
done
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=""
"$probe" analyse "$dir/rec.raw" 440 || fail "the played tone was not recorded from the sink"

# The whole road through the game: words spoken now, fed to the microphone at real-time pace
# once the game records from it (its frames keep real time, so the 600 frames outlast the words
# and the repeat whatever the load), and the cat's repeat recorded from the speaker.
espeak-ng -w "$dir/said.wav" "hello little kitty, what a lovely day"
sox "$dir/said.wav" -r 44100 -c 1 -b 16 -e signed-integer -t raw "$dir/said.raw" pad 1.5 3
parec -d out.monitor --format=s16le --rate=44100 --channels=1 --raw >"$dir/repeat.raw" &
parec_pid=$!
"$game" --headless --real-audio --frames 600 --data-dir "$dir/data" --dump "$dir/voice.json" \
  2>"$dir/game.log" &
game_pid=$!
wait_for_recorder out.monitor "$parec_pid" || fail "parec did not start recording the sink"
wait_for_recorder mic "$game_pid" || { cat "$dir/game.log" >&2; fail "the game never listened to the microphone"; }
"$probe" feed "$dir/mic.fifo" "$dir/said.raw" || fail "could not feed the microphone"
wait "$game_pid" || { cat "$dir/game.log" >&2; fail "the game failed"; }
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=""
"$probe" voice "$dir/said.raw" "$dir/repeat.raw" 1.6 || fail "the cat did not repeat the words"
echo "pulse_capture: passed"
