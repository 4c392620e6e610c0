# Shell functions shared by the scripts: sourced, not run.
#   build_jobs                      parallel build jobs: VELMORA_JOBS, else
#                                   the number of processors
#   ensure_zh_cn_locale             makes the zh_CN.UTF-8 glibc locale when it
#                                   is missing (that needs root)
#   use_wine_prefix PREFIX          exports what every Wine process of a run
#                                   needs: a Chinese Windows in PREFIX; Wine
#                                   quiet, or checking its heap when
#                                   VELMORA_HEAP_CHECK=1 (see below)
#   wine_checked PROGRAM ARGS...    wine PROGRAM ARGS...; with heap checking
#                                   on, it fails too when Wine's heap checker
#                                   reports a fault (its lines are shown)
#   start_wineserver                one persistent server for the prefix, so
#                                   each Wine process starts fast
#   stop_wineserver                 stops it and waits until it has gone
#   prepare_wine_prefix PREFIX LOG  the prefix the tests and the window need
#                                   (made when missing, fonts, SimSun, Wine's
#                                   own caption), each step only when missing;
#                                   needs use_wine_prefix and a running server
#   windows_path PATH               PATH on Wine's Z: drive
#   start_xvfb SCREEN FOLDER        Xvfb on a display it picks itself; sets
#                                   DISPLAY and xvfb_pid
#   stop_xvfb                       stops that Xvfb by its PID

build_jobs() {
  printf '%s' "${VELMORA_JOBS:-$(nproc)}"
}

# Without this glibc locale Wine garbles Chinese file names such as
# 股软位置.ini, although LC_ALL=zh_CN.UTF-8 still gives code page 936.
ensure_zh_cn_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
  fi
}

# The Windows code has no sanitizer. With Wine's heap checking every freed
# heap block is filled (a freed std::u16string reads back as 0xFEEE units)
# and kept from reuse a while, so a read of freed memory fails a test every
# time rather than passing by luck; and a Win32 heap block found overwritten
# after its free, or freed twice, is reported as err:heap or warn:heap (Wine
# 8.0 only fills the C runtime's blocks, of malloc and new). The test scripts
# turn it on (VELMORA_HEAP_CHECK=1); it costs little (README, "Memory faults
# in the Windows code").
wine_heap_checking=-all,err+heap,warn+heap

use_wine_prefix() {
  export WINEPREFIX=$1
  export LC_ALL=zh_CN.UTF-8  # ANSI code page 936, short dates yyyy/M/d
  if [ "${VELMORA_HEAP_CHECK:-0}" = 1 ]; then
    export WINEDEBUG=$wine_heap_checking
  else
    export WINEDEBUG=-all
  fi
  # No Mono or Gecko installer: nothing here needs them, and they would ask.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

start_wineserver() {
  wineserver -p
}

stop_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

prepare_wine_prefix() {
  local prefix=$1 log=$2
  if [ ! -f "$prefix/system.reg" ]; then
    # Its start-up chatter goes to the log, shown only when it fails.
    if ! wineboot -i >"$log" 2>&1; then
      cat "$log" >&2
      return 1
    fi
  fi
  local fonts="$prefix/drive_c/windows/Fonts"
  if [ ! -f "$fonts/tahoma.ttf" ]; then
    # Debian's Wine does not load its own fonts (Tahoma; Marlett for the
    # caption's close glyph) unless they lie in the prefix.
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
  fi
  # Chinese text in the SimSun font, else it shows as empty boxes.
  if ! grep -q '"SimSun"="WenQuanYi Micro Hei"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f >/dev/null
  fi
  # With no window manager, Wine draws the Windows caption itself.
  if ! grep -q '"Decorated"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
  fi
  # ... and, unmanaged, it does not wait a second for every window it hides
  # (each message box, each closed window) to be withdrawn.
  if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
  fi
}

windows_path() {
  local p="Z:$1"
  printf '%s' "${p//\//\\}"
}

xvfb_pid=""
start_xvfb() {
  local screen=$1 folder=$2
  local fifo="$folder/xvfb-display.$$"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  local display
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

# Wine's messages go to a file, not a pipe: the desktop process a window
# starts inherits them and outlives the program.
wine_checked() {
  if [ "${VELMORA_HEAP_CHECK:-0}" != 1 ]; then
    wine "$@"
    return
  fi
  local messages status=0
  messages="$(mktemp "${TMPDIR:-/tmp}/velmora-wine-messages.XXXXXX")"
  wine "$@" 2>"$messages" || status=$?
  grep -v ':heap:' "$messages" >&2 || true
  if grep -q ':heap:' "$messages"; then
    echo "Wine's heap checker reported a fault while $1 ran:" >&2
    grep ':heap:' "$messages" | head -n 20 >&2
    [ "$status" -ne 0 ] || status=1
  fi
  rm -f "$messages"
  return "$status"
}
