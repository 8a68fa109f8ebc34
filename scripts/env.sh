# Sourced by the scripts: the environment Wine runs in, the job limit and --help.
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-sfats}"
export ALSA_CONFIG_PATH="$HOME/.config/sfats/asound-null.conf"
# Wine names files on disk in the locale's character set; without a UTF-8 locale
# (no LANG at all on a fresh machine) names outside ASCII cannot be created.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then export LC_ALL=C.UTF-8; fi
# Parallel jobs for builds and tests: SFATS_JOBS, else every core.
export SFATS_JOBS="${SFATS_JOBS:-$(nproc)}"

# sfats_help SCRIPT ARGUMENTS...: on --help or -h, prints the comment at the top
# of scripts/SCRIPT (what it does and how it is called) and exits.
sfats_help() {
  local script=$1 argument
  shift
  for argument in "$@"; do
    if [ "$argument" = --help ] || [ "$argument" = -h ]; then
      sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "scripts/$script"
      exit 0
    fi
  done
}
