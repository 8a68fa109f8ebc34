# Sourced by the scripts: the environment Wine runs in.
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-sfats}"
export ALSA_CONFIG_PATH="$HOME/.config/sfats/asound-null.conf"
