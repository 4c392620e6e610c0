# Shell functions shared by scripts/test-gui.sh and scripts/run-demo.sh for
# running Velmora.exe under Wine on a display: sourced, not run.
#   prepare_gui_prefix PREFIX LOG  the prefix as scripts/test-windows.sh sets
#                                   it up (fonts, SimSun, Wine's own caption),
#                                   each step only when missing; needs
#                                   WINEPREFIX=PREFIX and a running server
#   windows_path PATH               PATH on Wine's Z: drive
#   start_xvfb SCREEN FOLDER        Xvfb on a display it picks itself; sets
#                                   DISPLAY and xvfb_pid
#   stop_xvfb                       stops that Xvfb by its PID

windows_path() {
  local p="Z:$1"
  printf '%s' "${p//\//\\}"
}

prepare_gui_prefix() {
  local prefix=$1 log=$2
  if [ ! -f "$prefix/system.reg" ]; then
    if ! wineboot -i >"$log" 2>&1; then
      cat "$log" >&2
      return 1
    fi
  fi
  local fonts="$prefix/drive_c/windows/Fonts"
  if [ ! -f "$fonts/tahoma.ttf" ]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"  # Tahoma; Marlett for the close glyph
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
