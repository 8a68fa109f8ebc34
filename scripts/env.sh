# Sourced by the scripts: the environment Wine runs in.
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-sfats}"
export ALSA_CONFIG_PATH="$HOME/.config/sfats/asound-null.conf"
# Wine names files on disk in the locale's character set; without a UTF-8 locale
# (no LANG at all on a fresh machine) names outside ASCII cannot be created.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then export LC_ALL=C.UTF-8; fi
