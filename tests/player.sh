# Sourced by the checks that run the game as a player would: an ordinary user
# with a home of their own and a clean environment. Root runs such commands
# as nobody, since the compositor refuses root and a root game could write
# where no player can; anyone else runs them as themselves.
#
# Sets player_dir, a scratch folder the player may read, holding home/ and
# run/ (XDG_RUNTIME_DIR) of the player's own, and
#   "${as_player[@]}" [VAR=value...] command...
# which runs the command in the player's place. It execs all the way down,
# so after `"${as_player[@]}" ... &` the $! is the command's own process.
# The caller removes player_dir when done.

player_dir=$(mktemp -d)
chmod 0755 "$player_dir"
mkdir -m 0700 "$player_dir/home" "$player_dir/run"
as_player=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$player_dir/home" "$player_dir/run"
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# Sanitizer settings pass through, so that a report still fails the run.
as_player+=(env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
            HOME="$player_dir/home" XDG_RUNTIME_DIR="$player_dir/run")
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -z "${!v:-}" ] || as_player+=("$v=${!v}")
done
