#!/usr/bin/env bash
# Checks that every arrow of the source tree points down: each file under src/ includes only
# its own folder and the folders below it, and each library under src/ links only libraries
# of the folders below it. Prints every arrow that points up or sideways; exits 1 if any.
#   tools/check-layers.sh [ROOT]     (ROOT holds src/; default the repository)
set -euo pipefail
export LC_ALL=C  # one order of files wherever it runs
root=${1:-$(dirname "$0")/..}
cd "$root"

# What each folder may use besides itself, lowest layers last. The game sees the machine
# only through the services; the backends never see the game; only the programs see both.
# Every program that writes a file (the window's replay, the runner's outputs) does it through
# present's output files, below all of them.
declare -A below=(
  [services]=""
  [machine]="services"
  [present]="machine services"
  [picture]="services"
  [battle]="picture services"
  [scenes]="battle picture services"
  [game]="scenes battle picture services"
  [backends/headless]="present machine services"
  [backends/sdl]="present machine services"
  [backends/web]="present machine services"
  [programs/laia]="game scenes battle picture backends/sdl present machine services"
  [programs/laia-run]="game scenes battle picture backends/headless present machine services"
  [programs/web]="game scenes battle picture backends/web present machine services"
)

# The layer a path under src/ (or an include path) belongs to: its longest folder of the table.
layer_of() {
  local path=$1 best="" folder
  for folder in "${!below[@]}"; do
    if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  printf '%s' "$best"
}

may_use() {  # may_use FROM TO
  [[ $1 == "$2" ]] && return 0
  local allowed=" ${below[$1]} "
  [[ $allowed == *" $2 "* ]]
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# ---- Includes ------------------------------------------------------------------------------
while IFS= read -r -d '' file; do
  path=${file#src/}
  from=$(layer_of "$path")
  if [[ -z $from ]]; then
    fail "$file: in no layer of tools/check-layers.sh"
    continue
  fi
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    included=${BASH_REMATCH[1]}
    to=$(layer_of "$included")
    if [[ -z $to ]]; then
      fail "$file:$line: includes \"$included\", which names no layer"
    elif ! may_use "$from" "$to"; then
      fail "$file:$line: $from includes $to (\"$included\"), which is not below it"
    fi
  done <"$file"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

# ---- Links ---------------------------------------------------------------------------------
# The folder of every target made under src/, then every target_link_libraries of them.
declare -A home=()
lists=$(find src -name CMakeLists.txt | sort)
for list in $lists; do
  folder=$(layer_of "$(dirname "${list#src/}")/x")
  for target in $(sed 's/#.*//' "$list" | tr '\n' ' ' |
                  grep -oE 'add_(library|executable)\([[:space:]]*[A-Za-z0-9_-]+' |
                  sed -E 's/.*\([[:space:]]*//'); do
    home[$target]=$folder
  done
done
for list in $lists; do
  while IFS= read -r call; do
    read -r -a words <<<"$(sed -E 's/target_link_libraries\(//; s/\)$//; s/\$<LINK_ONLY:([^>]*)>/\1/g' <<<"$call")"
    target=${words[0]}
    from=${home[$target]:-}
    [[ -n $from ]] || continue
    for library in "${words[@]:1}"; do
      [[ $library == laia_* ]] || continue
      to=${home[$library]:-}
      if [[ -z $to ]]; then
        fail "$list: $target links $library, which is made in no layer"
      elif [[ $to == machine ]] && may_use "$from" services; then
        :  # the services a layer calls are the machine's: linked, never included
      elif ! may_use "$from" "$to"; then
        fail "$list: $target ($from) links $library ($to), which is not below it"
      fi
    done
  done < <(sed 's/#.*//' "$list" | tr '\n' ' ' | grep -oE 'target_link_libraries\([^)]*\)' || true)
done

if ((failures > 0)); then
  echo "$failures arrows point up or sideways (the layers are listed in tools/check-layers.sh)" >&2
  exit 1
fi
echo "every include and every link under src/ points down"
