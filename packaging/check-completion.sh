#!/usr/bin/env bash
# Checks that the bash completion of varo-cli offers exactly the commands and long options
# that `varo-cli --help` and `varo-cli COMMAND --help` list.
# Usage: check-completion.sh VARO_CLI COMPLETION_FILE
set -euo pipefail
cli=$1
completion=$2
helpers=/usr/share/bash-completion/bash_completion
[[ -f $helpers ]] || { echo "bash-completion is not installed" >&2; exit 77; }
# shellcheck disable=SC1090
source "$helpers"
# shellcheck disable=SC1090
source "$completion"

# What the completion offers for the command line "$@" (the last word is the one completed).
offered() {
  COMP_WORDS=(varo-cli "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _varo_cli varo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed_options() {
  "$cli" "$@" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | sed 's/.*--/--/' | sort
}

listed_commands() {
  "$cli" --help | sed -n '/^Commands:/,$p' | awk 'NR > 1 && NF { print $1 }' | sort
}

failed=0
expect_same() {
  local what=$1 listed=$2 completed=$3
  if [[ $listed != "$completed" ]]; then
    echo "completion of $what differs from --help:" >&2
    diff <(echo "$listed") <(echo "$completed") >&2 || true
    failed=1
  fi
}

commands=$(listed_commands)
[[ -n $commands ]] || { echo "no commands in varo-cli --help" >&2; exit 1; }
expect_same "commands" "$commands" "$(offered '')"
expect_same "global options" "$(listed_options)" "$(offered -)"
expect_same "options after a global option" "$commands" "$(offered --ca-file ca.pem '')"
for command in $commands; do
  expect_same "$command options" "$(listed_options "$command")" "$(offered --json "$command" -)"
done
expect_same "browser names" $'Chrome\nFireFox\nSafari' "$(offered deploy --browser '')"
exit "$failed"
